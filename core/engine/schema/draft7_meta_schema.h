#pragma once

// The draft-07 meta-schema every schema is checked against, as text. It is embedded when the
// library is built, from the file of the Debian package python3-jsonschema (see CMakeLists.txt),
// so checking a schema reads no file.

#include <string_view>

namespace qel::engine::schema {

std::string_view draft7_meta_schema_text() noexcept;

}  // namespace qel::engine::schema

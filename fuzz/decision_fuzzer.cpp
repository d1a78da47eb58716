// Decision documents from bytes, through both readers. Whatever the bytes, each reader gives a
// document or an error (positioned when read from text, without a position when read from a
// held value); a document that reads writes canonical text that reads to an equal document and
// writes the same bytes again; and what the text reader accepts, the value reader accepts alike.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/types/decision/decision_reader.h"
#include "core/types/decision/decision_writer.h"
#include "core/types/json/json_reader.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

using types::DecisionContent;
using types::DecisionContentRead;

void check_round_trip(const DecisionContent& content) {
  const std::string written = types::write_decision_content_json(content);
  const DecisionContentRead again = types::read_decision_content_json(written);
  if (!again) {
    fail("a written document reads", written + ": " + again.error().display());
  }
  if (!(**again == content)) {
    fail("a written document reads to an equal document", written);
  }
  if (types::write_decision_content_json(**again) != written) {
    fail("a written document writes the same text again", written);
  }
}

DecisionContentRead read_as_value(std::string_view text) {
  auto value = types::read_json_document(text);
  if (!value) {
    return std::unexpected(value.error());
  }
  DecisionContentRead read = types::read_decision_content_value(std::move(*value));
  if (read) {
    check_round_trip(**read);
  } else {
    require(!read.error().has_position(), "a held value's errors have no position");
    require(!read.error().message.empty(), "an error has a message");
  }
  return read;
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qel::fuzz;
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const DecisionContentRead read = qel::types::read_decision_content_json(bytes);
  const DecisionContentRead from_text = qel::types::read_decision_content_json(text);
  if (read.has_value() != from_text.has_value() ||
      (read ? !(**read == **from_text) : !(read.error() == from_text.error()))) {
    fail("bytes and text read alike");
  }
  if (read) {
    check_round_trip(**read);
  } else {
    require(read.error().has_position(), "an error read from text has a position");
    require(!read.error().message.empty(), "an error has a message");
  }

  // The value reader meets a document that the text reader accepted without any repeated key
  // it would refuse, so it must accept it and see the same document.
  const DecisionContentRead from_value = read_as_value(text);
  if (read && (!from_value || !(**from_value == **read))) {
    fail("what reads from text reads alike as a held value",
         from_value ? qel::types::write_decision_content_json(**from_value)
                    : from_value.error().display());
  }
  return 0;
}

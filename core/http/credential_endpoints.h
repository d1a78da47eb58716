#pragma once

// The two rules for the endpoints of credential sources. A token exchange sends a credential, so
// its endpoint must speak TLS; a metadata or container service hands credentials out over plain
// http, so it is believed only where no one else can stand: on this machine or on the link-local
// network, where those services answer.

#include <expected>
#include <string_view>

#include "core/http/credential_provider.h"
#include "core/http/url.h"

namespace qel::http {

// https, or any scheme on a loopback host (a local emulator); else "<what> must be an https URL".
std::expected<Url, ProviderError> credential_endpoint(std::string_view text, std::string_view what);

// https, or plain http on a loopback or link-local host; else "<what> over plain http needs a
// loopback or link-local host". An unparsable text is "invalid <what>".
std::expected<Url, ProviderError> local_metadata_endpoint(std::string_view text, std::string_view what);

}  // namespace qel::http

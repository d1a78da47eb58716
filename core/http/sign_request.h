#pragma once

// Signs one request with the credentials of its cloud. Asking the provider may read files and
// call credential endpoints, so this blocks the calling thread: run it off the evaluation's
// worker and hand the outcome back.

#include <expected>
#include <string>

#include "core/http/http_config.h"
#include "core/http/http_request.h"

namespace qel::http {

// The signed request, or "Failed to sign request body" (no credential, a provider error, a
// request that is neither https nor to a loopback host). AWS requests first get
// "x-amz-content-sha256", the SHA-256 of the body, in place of any value the script gave.
std::expected<HttpRequest, std::string> sign_request(const HttpConfigAuth& auth, HttpRequest request);

}  // namespace qel::http

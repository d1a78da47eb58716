#pragma once

// The Google and Azure Storage request signers.

#include <expected>
#include <string>

#include "core/http/credentials.h"
#include "core/http/http_request.h"

namespace qel::http {

// The Storage service version the Azure signer speaks, unless the request names one.
inline constexpr const char* azure_storage_version = "2021-08-06";

// Adds "authorization: Bearer <token>".
void sign_google(HttpRequest& request, const GoogleToken& token);

// Shared key: x-ms-date, x-ms-version and "authorization: SharedKey account:signature". SAS: the
// token joins the query. Bearer: x-ms-version and the token. A shared key that is not base64
// fails with that text (never quoting the key).
std::expected<void, std::string> sign_azure(HttpRequest& request, const AzureCredential& credential,
                                            Clock::time_point time);

// The string a shared key signs, for the account.
std::string azure_string_to_sign(const HttpRequest& request, std::string_view account);

// "Sun, 30 Aug 2015 12:36:00 GMT".
std::string http_date(Clock::time_point time);

}  // namespace qel::http

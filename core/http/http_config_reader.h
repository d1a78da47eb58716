#pragma once

// Reads the configuration argument of a request function into an HttpConfig. Each failure stops
// the reading; its text is the message of the Error the script gets.

#include <quickjs.h>

#include <expected>

#include "core/http/http_config.h"
#include "core/http/js_content.h"

namespace qel::http {

// `value` is borrowed; JavaScript it triggers (getters, toJSON) runs in `context`, and no
// exception is left pending when the reading fails.
std::expected<HttpConfig, ConfigReadError> read_http_config(JSContext* context, JSValue value);

// The auth record from its content (the value of the configuration's "auth").
std::expected<HttpConfigAuth, ConfigReadError> read_http_config_auth(Content content);

}  // namespace qel::http

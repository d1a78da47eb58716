#pragma once

// QelDecisionContent: one decision document, read once from JSON bytes or a plain object and
// then shared by every decision made from it, and written back out by toBuffer.

#include <node_api.h>

#include <expected>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"
#include "bindings/nodejs/src/binding/module_records.h"
#include "bindings/nodejs/src/binding/wrapped_object.h"
#include "core/types/decision/decision_content.h"

namespace qel::bindings {

// What a QelDecisionContent instance holds. The document is never changed after it is read, and
// its count is atomic: decisions evaluating on worker threads hold references of their own.
struct DecisionContentNative {
  static constexpr std::string_view class_name = "QelDecisionContent";
  static constexpr napi_type_tag type_tag = {0x71656c2d64656369, 0x73696f6e2d636e74};

  std::shared_ptr<const types::DecisionContent> content;
  // The document's memory, for V8's collector. Decisions made from the document share it and
  // report nothing of their own for it.
  ExternalMemory external_memory;
};

// The two records of the class: the type itself, then its constructor and toBuffer.
void record_decision_content_type(ModuleRecords& records);
void record_decision_content_members(ModuleRecords& records);

using DocumentRead = std::expected<std::shared_ptr<const types::DecisionContent>, ErrorValue>;

// A document given as a Buffer (its JSON text, read in place before the call returns) or as any
// other object (converted and read as a JSON value); reader failures give InvalidArg and the
// reader's text. Anything else is refused with the either-kind message over `accepted_kinds`.
DocumentRead read_document_argument(napi_env env, napi_value content,
                                    std::initializer_list<std::string_view> accepted_kinds);

// Succeeds when the value is a QelDecisionContent of this environment, by instanceof.
std::expected<void, ErrorValue> check_decision_content_instance(napi_env env, napi_value value);

// The native object behind an instance, from which the caller takes its own reference to the
// document; InvalidArg when the value holds none.
std::expected<const DecisionContentNative*, ErrorValue> unwrap_decision_content(napi_env env,
                                                                               napi_value value);

}  // namespace qel::bindings

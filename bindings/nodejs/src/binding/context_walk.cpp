/*
 * Turns a JavaScript value into context text by calling the walker function kept with the module
 * instance and decoding its answer. A string answer is the finished text. Any other answer is read
 * by index: element 0 holds a ContextWalkAnswer, which decides what else is read. Shared brings
 * the text and its list of repeats, while the other kinds become an error through refusal.
 */
#include "bindings/nodejs/src/binding/context_walk.h"

#include <array>
#include <string>
#include <utility>

#include "bindings/nodejs/src/binding/builtins_script.h"
#include "bindings/nodejs/src/binding/conversion_refusals.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/number_text.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

// A missing element reads as undefined, which napi_get_value_uint32 rejects, so a malformed answer
// gives an error and not the number 0.
std::expected<std::uint32_t, ErrorValue> element_number(napi_env env, napi_value array,
                                                        std::uint32_t index) {
  napi_value element = nullptr;
  std::uint32_t number = 0;
  QEL_TRY(check(napi_get_element(env, array, index, &element), "Failed to read the context"));
  QEL_TRY(check(napi_get_value_uint32(env, element, &number), "Failed to read the context"));
  return number;
}

// `detail` matters to LoneSurrogate alone; callers pass 0 for the other kinds.
ErrorValue refusal(ContextWalkAnswer kind, std::uint32_t detail) {
  switch (kind) {
    case ContextWalkAnswer::Undefined: return refused_value("undefined");
    case ContextWalkAnswer::Symbol: return refused_value("a symbol");
    case ContextWalkAnswer::Function: return refused_value("a function");
    case ContextWalkAnswer::BigInt: return refused_value("a bigint");
    case ContextWalkAnswer::External: return refused_value("an external value");
    case ContextWalkAnswer::NotANumber:
      return refused_value(number_refusal_text(NumberRefusal::NotANumber));
    case ContextWalkAnswer::PositiveInfinity:
      return refused_value(number_refusal_text(NumberRefusal::PositiveInfinity));
    case ContextWalkAnswer::NegativeInfinity:
      return refused_value(number_refusal_text(NumberRefusal::NegativeInfinity));
    case ContextWalkAnswer::Cycle: return refused_cycle();
    case ContextWalkAnswer::TooDeep: return refused_depth();
    case ContextWalkAnswer::TooMany: return refused_size();
    case ContextWalkAnswer::LoneSurrogate: return refused_lone_surrogate(detail);
    // Shared is an answer with a text, not a refusal, so it ends at the same error as a number
    // that matches no case.
    case ContextWalkAnswer::Shared: break;
  }
  return own_error("The context walker gave an unknown answer");
}

}  // namespace

std::expected<ContextText, ErrorValue> write_context_text(napi_env env, napi_value value) {
  const ModuleInstance* instance = module_instance(env);
  if (instance == nullptr) return std::unexpected(own_error("The module is not initialised"));
  const JsBuiltins& kept = instance->builtins();
  // The second slot is filled below with is_external, which the walker gets as its second
  // argument.
  std::array<napi_value, 2> arguments{value, nullptr};
  napi_value walker = nullptr;
  napi_value nothing = nullptr;
  napi_value answer = nullptr;
  QEL_TRY(check(napi_get_reference_value(env, kept.walk_context, &walker),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_get_reference_value(env, kept.is_external, &arguments[1]),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_get_undefined(env, &nothing), "Failed to read a value"));
  // A getter or a proxy trap that throws leaves its exception pending: it is the error.
  QEL_TRY(check(napi_call_function(env, nothing, walker, arguments.size(), arguments.data(),
                                   &answer),
                "Failed to read the context"));
  napi_valuetype type = napi_undefined;
  QEL_TRY(check(napi_typeof(env, answer, &type), "Failed to read the context"));
  // A bare string means that no container repeats. The empty list then lets context_variable read
  // the text without building a graph.
  if (type == napi_string) {
    QEL_ASSIGN_OR_RETURN(std::string text, string_text(env, answer));
    return ContextText{std::move(text), {}};
  }
  QEL_ASSIGN_OR_RETURN(const std::uint32_t kind, element_number(env, answer, 0));
  // The kind is settled before elements 1 and 2 are read as text, since for LoneSurrogate element
  // 1 is a number.
  if (static_cast<ContextWalkAnswer>(kind) != ContextWalkAnswer::Shared) {
    std::uint32_t detail = 0;
    if (static_cast<ContextWalkAnswer>(kind) == ContextWalkAnswer::LoneSurrogate) {
      QEL_ASSIGN_OR_RETURN(detail, element_number(env, answer, 1));
    }
    return std::unexpected(refusal(static_cast<ContextWalkAnswer>(kind), detail));
  }
  napi_value text = nullptr;
  napi_value listed = nullptr;
  QEL_TRY(check(napi_get_element(env, answer, 1, &text), "Failed to read the context"));
  QEL_TRY(check(napi_get_element(env, answer, 2, &listed), "Failed to read the context"));
  QEL_ASSIGN_OR_RETURN(std::string context, string_text(env, text));
  QEL_ASSIGN_OR_RETURN(std::string repeats, string_text(env, listed));
  // For {a: s, b: s} with s = {x: 1}, the text is {"a":{"x":1},"b":null} and the list is "3,0,":
  // the root, s and 1 come before the null, and s is container 0.
  return ContextText{std::move(context), read_context_repeats(repeats)};
}

}  // namespace qel::bindings

#pragma once

// Error plumbing for functions that return std::expected: propagate a failure to the caller in
// one line, and visit variants with a set of lambdas.
//
//   QEL_TRY(expr);                    // expr is an expected<void or T, E>; on failure returns it
//   QEL_ASSIGN_OR_RETURN(auto x, expr);  // binds the value, or returns the failure
//
// The failure is returned as std::unexpected(std::move(error)), so the enclosing function's
// error type only has to be constructible from E. The coroutine forms (QEL_CO_TRY,
// QEL_CO_ASSIGN_OR_RETURN) do the same with co_return.

#include <expected>
#include <utility>

namespace qel::support {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace qel::support

#define QEL_EXPECTED_CONCAT_INNER(a, b) a##b
#define QEL_EXPECTED_CONCAT(a, b) QEL_EXPECTED_CONCAT_INNER(a, b)
#define QEL_EXPECTED_TEMP QEL_EXPECTED_CONCAT(qel_expected_, __LINE__)

#define QEL_TRY(expression)                                   \
  do {                                                        \
    if (auto&& qel_try_result = (expression); !qel_try_result) \
      return std::unexpected(std::move(qel_try_result).error()); \
  } while (false)

#define QEL_ASSIGN_OR_RETURN_IMPL(temp, declaration, expression) \
  auto&& temp = (expression);                                    \
  if (!temp) return std::unexpected(std::move(temp).error());    \
  declaration = std::move(temp).value()

#define QEL_ASSIGN_OR_RETURN(declaration, expression) \
  QEL_ASSIGN_OR_RETURN_IMPL(QEL_EXPECTED_TEMP, declaration, expression)

#define QEL_CO_TRY(expression)                                      \
  do {                                                              \
    if (auto&& qel_try_result = (expression); !qel_try_result)       \
      co_return std::unexpected(std::move(qel_try_result).error()); \
  } while (false)

#define QEL_CO_ASSIGN_OR_RETURN_IMPL(temp, declaration, expression) \
  auto&& temp = (expression);                                       \
  if (!temp) co_return std::unexpected(std::move(temp).error());    \
  declaration = std::move(temp).value()

#define QEL_CO_ASSIGN_OR_RETURN(declaration, expression) \
  QEL_CO_ASSIGN_OR_RETURN_IMPL(QEL_EXPECTED_TEMP, declaration, expression)

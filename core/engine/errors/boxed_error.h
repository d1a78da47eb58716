#pragma once

// BoxedError: an owned error value of any type that has a display text, for the places that
// carry "some error" without knowing its type: a node error's source, the cause of a loader
// failure. The display text is the message callers see; the debug text names the structure; a
// cause, when the error reports one, is the error it wraps.
//
// A type becomes boxable by having `display()` (a text). It may also have `debug()` (otherwise
// the debug text is the display text, quoted) and `cause()` (a `const BoxedError*`).

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qel::engine {

class BoxedError;

template <class E>
concept DisplayableError = requires(const E& error) {
  { error.display() } -> std::convertible_to<std::string_view>;
};

// The debug form of a bare text: the text quoted and escaped ("Loader is no-op").
std::string quoted_debug_text(std::string_view text);

class BoxedError {
 public:
  template <DisplayableError E>
    requires(!std::same_as<std::remove_cvref_t<E>, BoxedError>)
  BoxedError(E error)  // NOLINT: any displayable error boxes implicitly, as errors propagate
      : held_(std::make_unique<Model<E>>(std::move(error))) {}

  // An error whose display text is the message itself.
  static BoxedError message(std::string text);

  BoxedError(BoxedError&&) noexcept = default;
  BoxedError& operator=(BoxedError&&) noexcept = default;

  std::string display() const { return held_->display(); }
  std::string debug() const { return held_->debug(); }
  const BoxedError* cause() const { return held_->cause(); }

  // The boxed value when it is an E.
  template <class E>
  const E* as() const noexcept {
    const auto* model = dynamic_cast<const Model<E>*>(held_.get());
    return model != nullptr ? &model->error : nullptr;
  }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual std::string display() const = 0;
    virtual std::string debug() const = 0;
    virtual const BoxedError* cause() const = 0;
  };

  template <class E>
  struct Model final : Concept {
    explicit Model(E value) : error(std::move(value)) {}
    std::string display() const override { return std::string(error.display()); }
    std::string debug() const override {
      if constexpr (requires { error.debug(); }) {
        return std::string(error.debug());
      } else {
        return quoted_debug_text(display());
      }
    }
    const BoxedError* cause() const override {
      if constexpr (requires { error.cause(); }) {
        return error.cause();
      } else {
        return nullptr;
      }
    }
    E error;
  };

  std::unique_ptr<const Concept> held_;
};

// The error of BoxedError::message: nothing but its text.
struct MessageError {
  std::string text;
  const std::string& display() const noexcept { return text; }
};

inline BoxedError BoxedError::message(std::string text) {
  return BoxedError(MessageError{std::move(text)});
}

}  // namespace qel::engine

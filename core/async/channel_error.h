#pragma once

// What a receiver of a one-shot channel gets instead of a value.

#include <cstdint>
#include <string_view>

namespace qel::async {

enum class ChannelError : std::uint8_t {
  // The sender was dropped without sending: whoever was to answer gave up or was torn down.
  Closed,
};

// "channel closed".
std::string_view channel_error_text(ChannelError error) noexcept;

}  // namespace qel::async

#include "core/async/channel_error.h"

namespace qel::async {

std::string_view channel_error_text(ChannelError error) noexcept {
  switch (error) {
    case ChannelError::Closed:
      break;
  }
  return "channel closed";
}

}  // namespace qel::async

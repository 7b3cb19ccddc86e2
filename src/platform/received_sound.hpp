// The sound the receive line heard lately, kept so that what a capture covered can be saved or
// played back as sound. Only sound sources (card, file, simulated station) have it; the port's
// DSR line has none.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.hpp"

namespace vela::platform {

class ReceivedSound {
 public:
  virtual ~ReceivedSound() = default;
  // Samples a second of the kept sound (mono).
  virtual uint32_t rate() const = 0;
  // Replaces `samples` with the kept sound heard from `from` to `to` (monotonic times), clipped
  // to what is still kept, and returns the time of its first sample (`to` when none is kept).
  // Callable from any thread.
  virtual Nanos copy(Nanos from, Nanos to, std::vector<float>& samples) const = 0;
};

}  // namespace vela::platform

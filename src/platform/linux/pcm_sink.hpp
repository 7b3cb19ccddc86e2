// Where the speaker's samples go: a sound device, or a memory buffer in tests. Mono, signed
// 16-bit samples at the sink's rate.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vela::platform::linux_dev {

class PcmSink {
 public:
  virtual ~PcmSink() = default;
  virtual uint32_t rate() const = 0;
  // Queues the samples for playing, blocking while the device's buffer is full. False when the
  // device failed for good; failure() then holds the reason.
  virtual bool write(std::span<const int16_t> samples) = 0;
  virtual std::string failure() const = 0;
};

}  // namespace vela::platform::linux_dev

// Where the receiver's audio comes from: a sound card, a sound file or a simulated station,
// delivered in blocks of mono samples, each stamped with the monotonic time of its first sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace vela::platform {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual uint32_t rate() const = 0;
  // Waits for the next block and replaces `samples` with it (mono, full scale +-1.0);
  // `first_sample_time` is when its first sample was heard. Consecutive blocks are consecutive
  // samples. False at the end of the source, after a failure (status() says which), or after
  // stop().
  virtual bool read(std::vector<float>& samples, Nanos& first_sample_time) = 0;
  // How much sound a block holds: a sample is handed over at most this long after it was heard
  // (for a source paced on the clock), which is what the live echo must wait for.
  virtual Nanos block_length() const = 0;
  // Makes a waiting or later read() return false; callable from any thread.
  virtual void stop() = 0;
  // One sentence for the operator when the source ended or failed; empty while all is well.
  virtual std::string status() const = 0;

  // A recording can be looked at before it is played: read_ahead() hands over its next block
  // at once, rewind() goes back to its first sample (played from time 0 again). Live sources
  // cannot, and say so.
  virtual bool read_ahead(std::vector<float>& /*samples*/) { return false; }
  virtual bool rewind() { return false; }
};

}  // namespace vela::platform

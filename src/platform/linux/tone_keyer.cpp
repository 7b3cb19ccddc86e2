// The tone keyer: forwarding to the port, the edges handed to the renderer, and the render
// thread that feeds the sound device a little behind the clock.
#include "platform/linux/tone_keyer.hpp"

#include <algorithm>
#include <chrono>

#include "platform/linux/alsa_pcm.hpp"

namespace vela::platform::linux_dev {

using namespace std::chrono_literals;

std::unique_ptr<ToneKeyer> ToneKeyer::open(ModemControl& port, Clock& clock,
                                           const std::string& device, std::string& sentence,
                                           KeyedToneSettings tone, ToneKeyerTiming timing) {
  std::string reason;
  // The device is opened at the tone's sample rate with the requested latency; on failure `reason`
  // carries the device's own explanation into the sentence.
  auto pcm = AlsaPcm::open(device, tone.rate, timing.device_latency_us, reason);
  if (!pcm) {
    sentence = "carte son « " + device + " » introuvable pour la tonalité d'émission (" + reason +
               ") : vérifier le nom donné à --tx (par exemple --tx alsa:hw:1).";
    return nullptr;
  }
  return std::make_unique<ToneKeyer>(port, clock, std::move(pcm), tone, timing, true);
}

// The renderer's origin is the clock minus render_delay, clamped at zero: at 4 ms with a 10 ms
// delay it starts at 0, so the first render begins where the lagged window starts.
ToneKeyer::ToneKeyer(ModemControl& port, Clock& clock, std::unique_ptr<PcmSink> sink,
                     KeyedToneSettings tone, ToneKeyerTiming timing, bool render_thread)
    : port_(port),
      clock_(clock),
      sink_(std::move(sink)),
      timing_(timing),
      renderer_(tone, std::max(Nanos{0}, clock.now() - timing.render_delay)) {
  // Without a sink there is nothing to feed, so no thread; tests pass false and call render_due
  // themselves.
  if (sink_ && render_thread) thread_ = std::thread([this] { render_loop(); });
}

ToneKeyer::~ToneKeyer() {
  {
    std::lock_guard lock(mutex_);
    // A key still down is released at destruction time, so the final render(true) ends the tone on
    // a fall.
    if (down_) {
      last_edge_ = clock_.now();
      renderer_.key(last_edge_, false);
    }
    // stopping_ is set under the lock before the notify, so render_loop's wait predicate cannot
    // miss it; the join then waits for the closing render.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ToneKeyer::write_mcr(uint8_t value) {
  // The time is taken before the port write, so the edge carries the moment of the write, not of
  // its return.
  const Nanos when = clock_.now();
  const bool down = (value & 0x01) != 0;
  try {
    port_.write_mcr(value);
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (down_) renderer_.key(when, false);
    if (down_) last_edge_ = when;
    down_ = false;
    throw;
  }
  std::lock_guard lock(mutex_);
  // Only a change of DTR is an edge: 0x08 then 0x0A both leave DTR off and key nothing.
  if (down != down_) {
    renderer_.key(when, down);
    last_edge_ = when;
  }
  down_ = down;
}

void ToneKeyer::render_due() {
  render(false);
}

void ToneKeyer::render(bool to_the_end) {
  if (!sink_) return;
  samples_.clear();
  {
    std::lock_guard lock(mutex_);
    // After a sink failure rendering stops for good while keying goes on.
    if (!status_.empty()) return;
    Nanos until = clock_.now() - timing_.render_delay;
    // At the end, through the last fall, so that the tone stops without a click.
    if (to_the_end) until = std::max(until, last_edge_ + renderer_.settings().ramp + 1ms);
    renderer_.render_until(until, samples_);
  }
  if (samples_.empty()) return;
  // The write happens outside the lock, so write_mcr never waits on the sound device.
  if (!sink_->write(samples_)) {
    std::lock_guard lock(mutex_);
    status_ = "Carte son perdue pour la tonalit\x82 d'\x82mission (" + sink_->failure() +
              ") : la manipulation continue sur DTR";
  }
}

std::string ToneKeyer::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void ToneKeyer::render_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    render_due();
    lock.lock();
    wake_.wait_for(lock, timing_.tick, [this] { return stopping_; });
  }
  lock.unlock();
  // After stopping, one last render runs past the last fall.
  render(true);
}

}  // namespace vela::platform::linux_dev

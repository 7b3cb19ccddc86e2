// The audio receive lines for start-up: capture, file or simulated station behind the
// comparator.
#include "platform/linux/radio_devices.hpp"

#include <random>

#include "platform/linux/alsa_capture_source.hpp"
#include "platform/linux/sound_file_source.hpp"
#include "platform/sim/sim_meteor_station.hpp"

namespace vela::platform::linux_dev {

// Turns the parsed --rx choice into an audio source and wraps it in a receive line. Any case that
// leaves the source null returns null, so the caller learns of a failure only from the null result
// and `sentence`.
std::unique_ptr<AudioReceiveLine> open_audio_receive_line(const RxChoice& choice, Clock& clock,
                                                          std::string& sentence) {
  std::unique_ptr<AudioSource> source;
  switch (choice.kind) {
    case RxChoice::Kind::kAlsa:
      source = AlsaCaptureSource::open(choice.name, clock, sentence);
      break;
    case RxChoice::Kind::kFile:
      source = SoundFileSource::open(choice.name, &clock, sentence);
      break;
    case RxChoice::Kind::kDefault:
    case RxChoice::Kind::kSim: {
      sim::MeteorScript script;
      // A different sky at every run.
      script.seed = std::random_device{}();
      source = std::make_unique<sim::SimMeteorStation>(&clock, script);
      break;
    }
    // The serial line is not audio: no source is built, so the sentence pointing to --port comes
    // back with a null result.
    case RxChoice::Kind::kSerial:
      sentence = "la réception sur DSR passe par le port série (--port).";
      break;
  }
  // Reached with a null source after a failed open or in the serial case.
  if (!source) return nullptr;
  return std::make_unique<AudioReceiveLine>(std::move(source));
}

}  // namespace vela::platform::linux_dev

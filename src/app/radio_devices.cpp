// The audio receive lines for start-up: capture, file or simulated station behind the
// comparator.
#include "app/radio_devices.hpp"

#include <random>

#include "morse/morse_marks.hpp"
#include "platform/linux/alsa_capture_source.hpp"
#include "platform/linux/sound_file_source.hpp"

namespace vela::app {

platform::sim::MeteorScript simulated_sky(uint32_t seed) {
  platform::sim::MeteorScript script;
  script.marks = morse_marks("QQ1QQ QQ0QQ 26 26", script.dot);
  script.seed = seed;
  return script;
}

std::unique_ptr<platform::AudioReceiveLine> open_audio_receive_line(const RxChoice& choice,
                                                                    platform::Clock& clock,
                                                                    std::string& sentence) {
  using platform::linux_dev::AlsaCaptureSource;
  using platform::linux_dev::SoundFileSource;
  std::unique_ptr<platform::AudioSource> source;
  switch (choice.kind) {
    case RxChoice::Kind::kAlsa:
      source = AlsaCaptureSource::open(choice.name, clock, sentence);
      break;
    case RxChoice::Kind::kFile:
      source = SoundFileSource::open(choice.name, &clock, sentence, choice.channel);
      break;
    case RxChoice::Kind::kDefault:
    case RxChoice::Kind::kSim: {
      // A different sky at every run.
      source = std::make_unique<platform::sim::SimMeteorStation>(
          &clock, simulated_sky(std::random_device{}()));
      break;
    }
    case RxChoice::Kind::kSerial:
      sentence = "la réception sur DSR passe par le port série (--port).";
      break;
  }
  if (!source) return nullptr;
  // A file waits for the station to be ready: played before, its start would be lost.
  const bool recording = choice.kind == RxChoice::Kind::kFile;
  return std::make_unique<platform::AudioReceiveLine>(std::move(source),
                                                      platform::ComparatorSettings{}, recording);
}

}  // namespace vela::app

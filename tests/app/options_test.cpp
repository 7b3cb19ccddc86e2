// Tests of the command line: the GNU forms of the options, the refused ones with their
// sentence, and each form of the --rx and --tx values.
#include "app/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vela::app {
namespace {

// getopt_long permutes argv: each parse gets its own copy.
Options parse(std::vector<std::string> args, const char* env_port = nullptr) {
  // `args` is taken by value, so each call owns the strings argv points into. `env_port` is the
  // port used when the command line names none.
  args.insert(args.begin(), "vela");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(args.size()), argv.data(), env_port);
}

TEST(Options, GnuFormsOfTheOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* env_port;
    std::string port;
  };
  // The cases cover a unique prefix ("--po"), the environment port when there is no --port, the
  // command line winning over it, and --sim emptying the port whichever side named one.
  for (const Case& c : {Case{{"--port", "/dev/ttyUSB0"}, nullptr, "/dev/ttyUSB0"},
                        Case{{"--port=/dev/ttyS1"}, nullptr, "/dev/ttyS1"},
                        Case{{"--po", "/dev/ttyS2"}, nullptr, "/dev/ttyS2"},
                        Case{{}, "/dev/ttyACM0", "/dev/ttyACM0"},
                        Case{{"--port", "/dev/ttyS3"}, "/dev/ttyACM0", "/dev/ttyS3"},
                        Case{{"--sim"}, "/dev/ttyACM0", ""},
                        Case{{"--port", "/dev/ttyS3", "--sim"}, nullptr, ""}}) {
    const Options o = parse(c.args, c.env_port);
    // Streams the argument count so that a failing case can be told apart.
    EXPECT_EQ(o.error, "") << c.args.size();
    EXPECT_EQ(o.port, c.port) << (c.args.empty() ? "" : c.args[0]);
  }
  // Short forms and abbreviations ("--vers") reach the same flags.
  EXPECT_TRUE(parse({"-h"}).help);
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"-V"}).version);
  EXPECT_TRUE(parse({"--vers"}).version);
  // "--rx=wav:..." selects a file source; "--tx audio" turns on the tone.
  const Options o = parse({"--rx=wav:ping.wav", "--tx", "audio", "--trace-keying", "t.log"});
  EXPECT_EQ(o.rx.kind, RxChoice::Kind::kFile);
  EXPECT_EQ(o.rx.name, "ping.wav");
  EXPECT_TRUE(o.tx.tone);
  EXPECT_EQ(o.trace_keying, "t.log");
  EXPECT_EQ(parse({"--analyse", "x.wav"}).analyse, "x.wav");
  // A trailing channel name is split off the --analyse value, while the inner colon of "a:b.wav"
  // stays in the name.
  const Options tsv = parse({"--analyse", "a:b.wav:right", "--format=tsv"});
  EXPECT_EQ(tsv.analyse, "a:b.wav");
  EXPECT_EQ(tsv.analyse_channel, platform::linux_dev::ChannelUse::kRight);
  EXPECT_EQ(tsv.format, app::AnalysisFormat::kTsv);
  // The text format is the default when --format is absent.
  EXPECT_EQ(parse({"--analyse", "x.wav"}).format, app::AnalysisFormat::kText);
}

TEST(Options, RefusedCommandLinesSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // "--" ends the options, so a "--port" after it is a stray argument. "--analyse=" with an empty
  // value is refused just like a missing one.
  for (const Case& c : {Case{{"--port"}, "--port demande le nom du port"},
                        Case{{"--trace-keying"}, "--trace-keying demande"},
                        Case{{"--analyse"}, "--analyse demande un fichier son"},
                        Case{{"--analyse="}, "--analyse demande un fichier son"},
                        Case{{"--bogus"}, "argument inconnu « --bogus »"},
                        Case{{"extra"}, "argument inconnu « extra »"},
                        Case{{"--", "--port"}, "argument inconnu « --port »"},
                        Case{{"--rx", "nowhere"}, "--rx « nowhere » inconnu"},
                        Case{{"--rx", "serial"}, "--rx serial demande le port série"},
                        Case{{"--format", "csv"}, "--format « csv » inconnu"},
                        Case{{"--format"}, "--format demande text ou tsv"},
                        Case{{"--record", "sometimes"}, "record « sometimes » inconnu"},
                        Case{{"--recordings_max_mb=-5"}, "de 1 à 1000000"},
                        Case{{"--recording_format", "ogg"}, "flac ou wav"},
                        Case{{"--plot", "p.png"}, "--plot va avec --analyse"},
                        Case{{"--analyse", "x.wav", "--plot"}, "--plot demande le nom"}}) {
    const Options o = parse(c.args);
    // Every case has at least one argument, so args[0] exists for the failure message.
    EXPECT_NE(o.error.find(c.says), std::string::npos) << c.args[0] << ": " << o.error;
  }
}

TEST(Options, PlaybackSetting) {
  struct Case {
    std::vector<std::string> args;
    Relecture relecture;
    const char* says;  // the refusal, or null
  };
  // The last --playback wins ("audio" then "square" gives carree). Values are the English words,
  // so "son" is refused. An empty value is refused with the hint "playback = audio".
  for (const Case& c :
       {Case{{}, Relecture::carree, nullptr},
        Case{{"--playback", "square"}, Relecture::carree, nullptr},
        Case{{"--playback=audio"}, Relecture::son, nullptr},
        Case{{"--playb", "audio"}, Relecture::son, nullptr},
        Case{{"--playback", "audio", "--playback", "square"}, Relecture::carree, nullptr},
        Case{{"--playback", "son"}, Relecture::carree, "playback « son » inconnu"},
        Case{{"--playback", ""}, Relecture::carree, "playback = audio"},
        Case{{"--playback"}, Relecture::carree, "demande une valeur"}}) {
    const Options o = parse(c.args);
    const std::string line = c.args.empty() ? "" : c.args.back();
    // For a refusal only the sentence is checked, not relecture.
    if (c.says == nullptr) {
      EXPECT_EQ(o.error, "") << line;
      EXPECT_EQ(o.station.relecture, c.relecture) << line;
    } else {
      EXPECT_NE(o.error.find(c.says), std::string::npos) << line << ": " << o.error;
    }
  }
}

TEST(RadioOptions, ReceiveSources) {
  using Kind = RxChoice::Kind;
  using platform::linux_dev::ChannelUse;
  struct Case {
    const char* value;
    Kind kind;
    const char* name;
    ChannelUse channel = ChannelUse::kMix;
  };
  for (const Case& c :
       {Case{"audio", Kind::kAlsa, "default"}, Case{"alsa:hw:1,0", Kind::kAlsa, "hw:1,0"},
        Case{"wav:/tmp/a b.wav", Kind::kFile, "/tmp/a b.wav"},
        Case{"wav:ping.flac", Kind::kFile, "ping.flac"},
        Case{"wav:ping.wav:left", Kind::kFile, "ping.wav", ChannelUse::kLeft},
        Case{"wav:ping.wav:right", Kind::kFile, "ping.wav", ChannelUse::kRight},
        Case{"wav:ping.wav:mix", Kind::kFile, "ping.wav"},
        // Only a channel's name after the last colon is one.
        Case{"wav:c:/ping.wav", Kind::kFile, "c:/ping.wav"}, Case{"serial", Kind::kSerial, ""},
        Case{"sim", Kind::kSim, ""}}) {
    RxChoice rx;
    std::string error;
    ASSERT_TRUE(parse_rx(c.value, rx, error)) << c.value;
    EXPECT_EQ(rx.kind, c.kind) << c.value;
    EXPECT_EQ(rx.name, c.name) << c.value;
    EXPECT_EQ(rx.channel, c.channel) << c.value;
  }
  // An empty name, an unknown prefix and the wrong case ("Audio") are refused, each echoed between
  // « » quotes.
  for (const char* bad : {"", "wav:", "alsa:", "file:x.wav", "Audio"}) {
    RxChoice rx;
    std::string error;
    EXPECT_FALSE(parse_rx(bad, rx, error)) << bad;
    EXPECT_NE(error.find(std::string("« ") + bad + " »"), std::string::npos) << error;
  }
}

TEST(RadioOptions, TransmitTone) {
  struct Case {
    const char* value;
    bool ok;
    const char* device;
  };
  // Only an ALSA output carries the tone: a wav target and an empty value are refused.
  for (const Case& c : {Case{"audio", true, "default"}, Case{"alsa:plughw:1", true, "plughw:1"},
                        Case{"wav:x.wav", false, ""}, Case{"", false, ""}}) {
    TxChoice tx;
    std::string error;
    EXPECT_EQ(parse_tx(c.value, tx, error), c.ok) << c.value;
    // The tone flag follows success, the device stays empty on refusal, and the error is empty
    // exactly when the value was accepted.
    EXPECT_EQ(tx.tone, c.ok) << c.value;
    EXPECT_EQ(tx.device, c.device) << c.value;
    EXPECT_EQ(error.empty(), c.ok) << c.value;
  }
}

}  // namespace
}  // namespace vela::app

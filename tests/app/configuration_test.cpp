// The configuration file: every setting through the long options' own path, the command line
// over the file, where the file is looked for, and one sentence with file, line and key for
// each fault.
#include "app/configuration.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.hpp"

namespace vela::app {
namespace {

using namespace std::chrono_literals;

// A configuration file in a fresh temporary folder, removed with the object.
struct ConfFile {
  // mkdtemp fills in the Xs of the local buffer, and `folder` copies it before the buffer goes out
  // of scope. The temporary ofstream closes at the end of the statement, so the file is complete
  // before any parse reads it.
  explicit ConfFile(const std::string& text) {
    char dir[] = "/tmp/vela_conf_XXXXXX";
    folder = mkdtemp(dir);
    path = folder + "/vela.conf";
    std::ofstream(path) << text;
  }
  // The file goes first because rmdir removes only an empty folder.
  ~ConfFile() {
    std::remove(path.c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
  std::string path;
};

// Puts the program name first and ends argv with nullptr, as main receives it. The char pointers
// point into `args`, which lives until parse_options returns. No port comes from the environment,
// and `default_config` is the file read when no --config is given.
Options parse(std::vector<std::string> args, const char* default_config = nullptr) {
  args.insert(args.begin(), "vela");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(args.size()), argv.data(), nullptr, default_config);
}

// Covers both the underscore and the hyphen spellings of keys, and the "#" and ";" inline
// comments. Call, square and locator are upper-cased, and "qra =" stands as an empty value.
TEST(Configuration, EverySettingFromTheFile) {
  const ConfFile f(
      "# station\n"
      "call = f6abc     # the station\n"
      "square = jn\n"
      "qra =\n"
      "locator = jn18du\n"
      "\n"
      "port = /dev/ttyUSB1\n"
      "rx = audio\n"
      "tx = alsa:hw:2\n"
      "trace_keying = /tmp/k.log\n"
      "ptt = rts   ; inline comment\n"
      "ptt_lead_ms = 120\n"
      "ptt-tail-ms = 0\n"
      "key = dtr\n"
      "tone_hz = 750\n"
      "tone_level_db = -20\n"
      "speaker = plughw:1\n"
      "clock = utc\n"
      "record = periods\n"
      "recordings_dir = /srv/rec\n"
      "recordings-max-mb = 250\n"
      "recording_format = wav\n"
      "message_e = QRV {call} {locator}\n");
  // With no arguments, the file is found through the default path alone.
  const Options o = parse({}, f.path.c_str());
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.config, f.path);
  EXPECT_EQ(o.station.identite.call, "F6ABC");
  EXPECT_EQ(o.station.identite.square, "JN");
  EXPECT_EQ(o.station.identite.qra, "");
  EXPECT_EQ(o.station.identite.locator, "JN18DU");
  EXPECT_EQ(o.port, "/dev/ttyUSB1");
  // "audio" selects the ALSA kind, with the device name "default".
  EXPECT_EQ(o.rx.kind, RxChoice::Kind::kAlsa);
  EXPECT_EQ(o.tx.device, "hw:2");
  EXPECT_EQ(o.trace_keying, "/tmp/k.log");
  EXPECT_EQ(o.ptt, platform::PortLine::rts);
  // Naming a PTT line also turns on the station's PTT framing.
  EXPECT_TRUE(o.station.ptt);
  EXPECT_EQ(o.station.ptt_avance, 120ms);
  EXPECT_EQ(o.station.ptt_retard, 0ms);
  EXPECT_EQ(o.key, platform::PortLine::dtr);
  EXPECT_EQ(o.tx.tone_hz, 750);
  EXPECT_EQ(o.tx.level_db, -20);
  EXPECT_EQ(o.speaker, "plughw:1");
  EXPECT_TRUE(o.clock_utc);
  EXPECT_EQ(o.recording.mode, RecordMode::periods);
  EXPECT_EQ(o.recording.folder, "/srv/rec");
  EXPECT_EQ(o.recording.max_mb, 250);
  EXPECT_EQ(o.recording.format, RecordingFormat::wav);
  // message_e replaces the 'E' template before it is expanded with the identity.
  EXPECT_EQ(o.station.message('E'), "QRV F6ABC JN18DU");
  // The empty qra takes the "/" before {locator} along, so the result reads "IN JN18DU", not "IN
  // /JN18DU".
  EXPECT_EQ(o.station.message('B'), "F6ABC BEACON F6ABC BEACON IN JN18DU EEEEEE");
}

TEST(Configuration, CommandLineWinsAndDefaultsStand) {
  const ConfFile f("call = F6ABC\nptt = rts\nclock = utc\nsim = oui\n");
  const Options o =
      parse({"--config", f.path, "--call", "DL1ABC", "--clock=local", "--port", "/dev/ttyS0"});
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.station.identite.call, "DL1ABC");
  EXPECT_FALSE(o.clock_utc);
  EXPECT_EQ(o.ptt, platform::PortLine::rts);
  // The file's settings are applied before the command line. On the command line (see the options
  // test) --sim empties the port, but here the later --port sets it again.
  EXPECT_EQ(o.port, "/dev/ttyS0");  // the file's sim = oui came before --port

  // Without any file: the placeholders, DTR keying, no PTT, local time, the 1000 Hz tone.
  const Options d = parse({}, "/nonexistent/vela.conf");
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.config, "");
  // The placeholder call QQ0QQ is filled into "CQ{call}".
  EXPECT_EQ(d.station.message('M'), "CQQQ0QQ");
  EXPECT_EQ(d.key, platform::PortLine::dtr);
  EXPECT_EQ(d.ptt, platform::PortLine::none);
  EXPECT_FALSE(d.station.ptt);
  EXPECT_FALSE(d.clock_utc);
  EXPECT_EQ(d.tx.tone_hz, 1000);
  // Every '&' freeze saved, in the data folder, FLAC, up to 1000 MB.
  EXPECT_EQ(d.recording.mode, RecordMode::freezes);
  EXPECT_EQ(d.recording.folder, "");
  EXPECT_EQ(d.recording.max_mb, 1000);
  EXPECT_EQ(d.recording.format, RecordingFormat::flac);
}

// Each case pairs a file's text with the fragments its error sentence must contain.
TEST(Configuration, EachFaultIsOneSentenceWithFileLineAndKey) {
  struct Case {
    const char* text;
    std::vector<const char*> says;
  };
  // The last case shows the limit. Each of the three "CQ DX {call} {call}/{square} " runs is
  // 6+5+1+5+3+1 = 21 characters with QQ0QQ, so 63 + 5 for "+DX K" = 68. With the 13-character call
  // it is 6+13+1+13+3+1 = 37, times 3 = 111, above 99.
  const Case cases[] = {
      {"call = F6ABC\ncalll = F6ABC\n", {", ligne 2, clé « calll »", "pas un réglage connu"}},
      {"# x\ncall = Q/\n", {", ligne 2, clé « call »", "« Q/ »", "call = F6ABC"}},
      {"call = F6ABC/P/QRP/X\n", {"ligne 1", "au plus deux parties"}},
      {"locator = JN18\n", {"ligne 1, clé « locator »", "locator = JN18DU"}},
      {"locator = SS18DU\n", {"ligne 1, clé « locator »"}},
      {"square = J\n", {"clé « square »", "deux lettres"}},
      {"qra = 12ABC\n", {"clé « qra »", "qra = ZZ00A"}},
      {"ptt = usb\n", {"clé « ptt »", "none, dtr ou rts"}},
      {"ptt_lead_ms = 2000\n", {"clé « ptt_lead_ms »", "de 0 à 1000"}},
      {"ptt_tail_ms = -1\n", {"clé « ptt_tail_ms »", "de 0 à 1000"}},
      {"tone_hz = 100\n", {"clé « tone_hz »", "de 300 à 3000"}},
      {"tone_level_db = 3\n", {"clé « tone_level_db »", "de -40 à 0"}},
      {"clock = gmt\n", {"clé « clock »", "clock = utc"}},
      {"playback = mp3\n", {"clé « playback »", "« mp3 » inconnu", "playback = audio"}},
      {"playback = Audio\n", {"clé « playback »", "square", "audio"}},
      {"rx = nowhere\n", {"clé « rx »", "« nowhere » inconnu"}},
      {"record = always\n", {"clé « record »", "freezes", "periods", "off"}},
      {"recordings_max_mb = 0\n", {"clé « recordings_max_mb »", "de 1 à 1000000"}},
      {"recordings_max_mb = lots\n", {"clé « recordings_max_mb »", "nombre entier"}},
      {"recording_format = mp3\n", {"clé « recording_format »", "flac ou wav"}},
      {"sim = peut-être\n", {"clé « sim »", "oui ou non"}},
      {"help = oui\n", {"clé « help »", "ligne de commande"}},
      {"call = F6ABC\ncall F6ABC\n", {", ligne 2 :", "clé = valeur"}},
      {"[station]\ncall = F6ABC\n", {", ligne 2 :", "sections"}},
      {"key = rts\nptt = rts\n", {", ligne 2 :", "même ligne"}},
      {"message_m = CQ {indicatif}\n", {", ligne 1 :", "message M", "{indicatif}"}},
      // Fine with the placeholder, too long with this call: the sentence points at the call.
      {"# x\ncall = F/DL1ABCD/QRP\n", {", ligne 2 :", "message D", "au plus 99"}},
  };
  // A fault is one sentence: it starts with the file's path, holds every fragment, and has no line
  // break.
  for (const Case& c : cases) {
    const ConfFile f(c.text);
    const Options o = parse({"--config", f.path});
    // rfind from position 0 can only match at 0, so this checks that the error starts with the
    // path.
    EXPECT_EQ(o.error.rfind(f.path, 0), 0u) << c.text << o.error;
    for (const char* part : c.says) {
      EXPECT_NE(o.error.find(part), std::string::npos) << c.text << "-> " << o.error;
    }
    EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
  }
  // An explicit --config that does not exist is refused, naming the path.
  const Options missing = parse({"--config", "/nonexistent/vela.conf"});
  EXPECT_NE(missing.error.find("/nonexistent/vela.conf n'existe pas"), std::string::npos)
      << missing.error;
}

// XDG_CONFIG_HOME comes first, then HOME/.config. With neither set the path is empty and no file
// is looked for.
TEST(Configuration, WhereTheFileIsLookedFor) {
  EXPECT_EQ(default_configuration_path("/x/cfg", "/home/op"), "/x/cfg/vela/vela.conf");
  EXPECT_EQ(default_configuration_path(nullptr, "/home/op"), "/home/op/.config/vela/vela.conf");
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  EXPECT_EQ(default_configuration_path("cfg", "/home/op"), "/home/op/.config/vela/vela.conf");
  EXPECT_EQ(default_configuration_path(nullptr, nullptr), "");
}

}  // namespace
}  // namespace vela::app

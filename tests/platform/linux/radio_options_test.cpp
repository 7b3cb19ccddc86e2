// Tests of the --rx and --tx values: each form and the refused ones.
#include "platform/linux/radio_options.hpp"

#include <gtest/gtest.h>

namespace vela::platform::linux_dev {
namespace {

// Each accepted value maps to a kind and a name: "audio" alone gives the ALSA device "default", a
// "wav:" prefix keeps the rest, spaces included, as the file name, and serial and sim carry an
// empty name.
TEST(RadioOptions, ReceiveSources) {
  using Kind = RxChoice::Kind;
  struct Case {
    const char* value;
    Kind kind;
    const char* name;
  };
  for (const Case& c :
       {Case{"audio", Kind::kAlsa, "default"}, Case{"alsa:hw:1,0", Kind::kAlsa, "hw:1,0"},
        Case{"wav:/tmp/a b.wav", Kind::kFile, "/tmp/a b.wav"},
        Case{"wav:ping.flac", Kind::kFile, "ping.flac"}, Case{"serial", Kind::kSerial, ""},
        Case{"sim", Kind::kSim, ""}}) {
    RxChoice rx;
    std::string error;
    ASSERT_TRUE(parse_rx(c.value, rx, error)) << c.value;
    EXPECT_EQ(rx.kind, c.kind) << c.value;
    EXPECT_EQ(rx.name, c.name) << c.value;
  }
  // An empty value, a prefix with nothing after it, an unknown prefix or a different case is
  // refused, and the error quotes the value between « and ».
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
  // Only audio forms give a tone; a file or empty value leaves tone false, device empty and an
  // error.
  for (const Case& c : {Case{"audio", true, "default"}, Case{"alsa:plughw:1", true, "plughw:1"},
                        Case{"wav:x.wav", false, ""}, Case{"", false, ""}}) {
    TxChoice tx;
    std::string error;
    EXPECT_EQ(parse_tx(c.value, tx, error), c.ok) << c.value;
    EXPECT_EQ(tx.tone, c.ok) << c.value;
    EXPECT_EQ(tx.device, c.device) << c.value;
    EXPECT_EQ(error.empty(), c.ok) << c.value;
  }
}

}  // namespace
}  // namespace vela::platform::linux_dev

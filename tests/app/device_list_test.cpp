// The text of vela --list: each device as the value to give, the dialout fix for a port this
// user may not open, and the latency timer of a slow USB adapter with how to set it.
#include "app/device_list.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vela::app {
namespace {

using platform::linux_dev::PcmInfo;
using platform::linux_dev::SerialPortInfo;

TEST(DeviceList, EachDeviceAsTheValueToGiveWithWhatToFix) {
  const std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
  const std::string timer = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer";
  const std::string text =
      device_list_text({SerialPortInfo{by_id, "/dev/ttyUSB0", false, 16, timer},
                        SerialPortInfo{"/dev/ttyACM0", "/dev/ttyACM0", true, 1, "/sys/x"},
                        SerialPortInfo{"/dev/ttyS0", "/dev/ttyS0", true, std::nullopt, ""}},
                       {PcmInfo{"hw:CARD=PCH,DEV=0", "HDA Intel PCH", true, true},
                        PcmInfo{"hdmi:CARD=HDMI,DEV=0", "HDMI", false, true}});
  EXPECT_NE(text.find("--port " + by_id + "  (/dev/ttyUSB0)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("--port /dev/ttyACM0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("--port /dev/ttyS0\n"), std::string::npos) << text;
  // Only the port this user may not open gets the dialout fix, only the slow one its timer.
  EXPECT_EQ(text.find("usermod -aG dialout"), text.rfind("usermod -aG dialout"));
  EXPECT_LT(text.find("usermod -aG dialout"), text.find("/dev/ttyACM0"));
  EXPECT_NE(text.find("latency_timer 16 ms"), std::string::npos) << text;
  EXPECT_NE(text.find("echo 1 | sudo tee " + timer), std::string::npos) << text;
  EXPECT_NE(text.find("ATTR{latency_timer}=\"1\""), std::string::npos) << text;
  EXPECT_EQ(text.find("latency_timer 1 ms"), std::string::npos) << text;
  // Capture devices for --rx, playback devices for --tx.
  EXPECT_NE(text.find("--rx alsa:hw:CARD=PCH,DEV=0  HDA Intel PCH"), std::string::npos) << text;
  EXPECT_NE(text.find("--tx alsa:hw:CARD=PCH,DEV=0"), std::string::npos) << text;
  EXPECT_NE(text.find("--tx alsa:hdmi:CARD=HDMI,DEV=0"), std::string::npos) << text;
  EXPECT_EQ(text.find("--rx alsa:hdmi"), std::string::npos) << text;

  const std::string nothing = device_list_text({}, {});
  EXPECT_NE(nothing.find("aucun port série"), std::string::npos) << nothing;
  EXPECT_NE(nothing.find("(--rx) :\n  aucune carte son"), std::string::npos) << nothing;
  EXPECT_NE(nothing.find("speaker) :\n  aucune carte son"), std::string::npos) << nothing;
}

}  // namespace
}  // namespace vela::app

// The station state: every working variable of the station, with its exact width and start
// value. One instance lives in Station; arithmetic wraps in each variable's own width.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/receive_line.hpp"
#include "platform/types.hpp"

namespace vela {

inline constexpr uint16_t kCaptureEntries = 10000;

struct StationState {
  // Message and transmit settings.
  char string[100] = {};   // the message, NUL-terminated, at most 99 characters
  char strang[1000] = {};  // element string: '1' dot, '2' dash, ' ' gap
  uint32_t fact = 0;       // calibration factor: normal-speed dot in keyer iterations
  uint32_t pt = 0;         // dot length in keyer iterations
  uint32_t repet = 0;      // 1: send again and again
  uint32_t pause = 0;      // seconds between sendings
  int16_t dpdt = 0;        // 1: the next transmit attempt sends

  // Schedule.
  uint16_t perio = 0;  // 1: a period length is chosen
  uint16_t hdebu = 0;  // 1: a start time has been entered
  char e = 0;          // period choice '0'..'6', NUL before the first
  platform::TimeOfDay dep{};    // start of the transmit window
  platform::TimeOfDay fff{};    // end of the transmit window
  platform::TimeOfDay maint{};  // scratch: time of day
  platform::Date auj{};         // scratch: today's date

  // Capture. The handler runs on another thread; the entries, the write index and the wrap
  // flag are read by the main thread without the capture lock, so each is an atomic 16-bit
  // value (one access, never torn).
  std::array<std::atomic<uint16_t>, kCaptureEntries> delta_t{};
  std::atomic<uint16_t> delta_ecr = 0;
  std::atomic<uint16_t> mx = 0;
  uint16_t enregistre = 0;         // 1: capture frozen
  platform::LineHandler sVecRS;    // the serial vector's handler at start-up
  uint16_t oldcpt = 0;             // timer count at the previous change (handler only)

  // Playback and statistics.
  uint16_t ee = 0;
  uint16_t min = 0;
  uint16_t max = 0;
  uint32_t moy = 0;
  uint16_t lisse = 0;
  uint16_t dee = 0;
  uint16_t dec = 0;
};

}  // namespace vela

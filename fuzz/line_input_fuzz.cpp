// Fuzz target: typed lines through the line input. The input is a short list of reads (gets,
// word or number reads with various buffer sizes, discards), then the keys typed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/console.hpp"
#include "platform/line_input.hpp"
#include "platform/sim/sim_keyboard.hpp"
#include "platform/sim/virtual_clock.hpp"
#include "platform/station_exit.hpp"

namespace {

using namespace vela::platform;

// A read into a buffer of exactly `capacity` bytes (on the heap, so that the address sanitizer
// sees one byte too many), then the checks every read must pass.
void check_text(const std::vector<char>& buf, size_t capacity, bool word) {
  if (capacity == 0) return;
  const size_t length = strnlen(buf.data(), capacity);
  if (length >= capacity) std::abort();  // not terminated inside its buffer
  for (size_t i = 0; i < length; ++i) {
    const char c = buf[i];
    if (c == '\n') std::abort();  // the line end is never stored
    if (word && (c == ' ' || c == '\t' || c == '\r')) std::abort();
  }
}

void check_console(const Console& console) {
  if (console.cursor_column() < 1 || console.cursor_column() > kScreenWidth) std::abort();
  if (console.cursor_row() < 1 || console.cursor_row() > kScreenHeight) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<uint8_t> reads = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(1, 12));
  const std::vector<uint8_t> keys = in.ConsumeRemainingBytes<uint8_t>();

  sim::VirtualClock clock;
  Console console;
  sim::SimKeyboard keyboard(clock);
  for (uint8_t k : keys) keyboard.press(k);
  LineInput input(keyboard, console);

  try {
    for (uint8_t r : reads) {
      const size_t capacity = r >> 2;  // 0 to 63 bytes
      std::vector<char> buf(capacity == 0 ? 1 : capacity, 'x');
      switch (r & 3) {
        case 0:
          input.gets(capacity == 0 ? nullptr : buf.data(), capacity);
          check_text(buf, capacity, false);
          break;
        case 1:
          input.scanf_word(capacity == 0 ? nullptr : buf.data(), capacity);
          check_text(buf, capacity, true);
          break;
        case 2: {
          uint16_t value = 0xBEEF;
          if (!input.scanf_int(value) && value != 0xBEEF) std::abort();
          break;
        }
        default:
          input.discard_unread();
          break;
      }
      check_console(console);
    }
  } catch (const StationExit&) {
    // The typed keys ran out: the end of input, as a closed terminal.
  }
  check_console(console);
  return 0;
}

// The stop request set by signal handlers and checked by the waits of the Linux devices.
#include "platform/linux/stop_request.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/station_exit.hpp"

namespace vela::platform::linux_dev {

namespace {
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace

void request_stop(int signal_number) {
  g_stop_signal.store(signal_number);
}

void clear_stop_request() {
  g_stop_signal.store(0);
}

int stop_requested() {
  return g_stop_signal.load();
}

void throw_if_stop_requested() {
  const int sig = stop_requested();
  if (sig == 0) return;
  const char* name = sigabbrev_np(sig);
  throw StationExit{kExitSignalBase + sig, std::string("arrêt demandé par le signal SIG") +
                                               (name ? name : "?") + " : émetteur relâché"};
}

}  // namespace vela::platform::linux_dev

// Fuzz target: terminal bytes through the key decoder. The keys must not depend on how the
// bytes were split into reads, and every key must follow the 0-then-scan-code convention.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/key_decoder.hpp"

namespace {

using vela::platform::linux_dev::DecodedKey;
using vela::platform::linux_dev::KeyDecoder;

std::vector<DecodedKey> decode_whole(const std::string& bytes) {
  KeyDecoder d;
  d.feed(bytes);
  d.flush();
  return d.take();
}

void check_key(const DecodedKey& key) {
  // A paste mark is only a mark; every other key has one or two codes.
  if (key.paste != DecodedKey::Paste::kNone) {
    if (!key.codes.empty() || key.arrow != DecodedKey::Arrow::kNone) std::abort();
    return;
  }
  if (key.codes.empty() || key.codes.size() > 2) std::abort();
  for (int c : key.codes) {
    if (c < 0 || c > 255) std::abort();
  }
  // A 0 is always followed by its scan code, which is never 0 itself.
  if (key.codes[0] == 0 && (key.codes.size() != 2 || key.codes[1] == 0)) std::abort();
  if (key.codes.size() == 2 && key.codes[0] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<uint8_t> cuts = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 8));
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  const std::vector<DecodedKey> whole = decode_whole(bytes);
  for (const DecodedKey& key : whole) check_key(key);

  // The same bytes in reads of the sizes the input chose, keys taken between reads.
  KeyDecoder split;
  std::vector<DecodedKey> keys;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t n = cuts.empty() ? 1 : 1 + cuts[i % cuts.size()] % 16;
    split.feed(std::string_view(bytes).substr(at, n));
    at += n;
    for (DecodedKey& k : split.take()) keys.push_back(std::move(k));
  }
  split.flush();
  for (DecodedKey& k : split.take()) keys.push_back(std::move(k));
  if (keys != whole) std::abort();
  return 0;
}

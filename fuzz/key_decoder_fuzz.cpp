// The terminal key decoder on any bytes: the keys do not depend on how the bytes were
// cut into reads, as long as no gap between reads is longer than the escape delay;
// every key is one the machine has.
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int delay = data[0] % 4 == 0 ? 0 : 50;  // 0 (the same millisecond only) or 50 ms
  const std::uint8_t cuts = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::vector<pc::Key> whole = pc::term::DecodeKeys({{bytes, 1000}}, 100000, delay);

  // The same bytes in reads of 1 to 8 bytes, each at most `delay` ms after the last.
  std::vector<pc::term::TimedBytes> reads;
  std::uint64_t t = 1000;
  for (std::size_t i = 0, k = 0; i < bytes.size(); ++k) {
    const std::size_t n = 1 + ((cuts >> (k % 8)) & 7);
    reads.push_back({bytes.substr(i, n), t});
    i += n;
    t += static_cast<std::uint64_t>(delay == 0 ? 0 : (k * 17) % (delay + 1));
  }
  const std::vector<pc::Key> chunked = pc::term::DecodeKeys(reads, t + 100000, delay);
  FUZZ_CHECK(chunked == whole);
  for (const pc::Key& k : whole) FUZZ_CHECK(k.ascii != 0 || k.scan != 0);
  return 0;
}

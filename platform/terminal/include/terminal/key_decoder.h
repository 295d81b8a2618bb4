// Turning the bytes a terminal sends into the machine's keys.
//
// Terminals send most keys as one byte and the others (arrows, function keys, Alt
// combinations) as escape sequences starting with ESC. A lone Esc press is the same
// ESC byte with nothing after it, so the decoder tells the two apart by time: bytes
// that follow an ESC within the escape delay belong to its sequence. The decoder does
// no I/O and reads no clock; the caller says when bytes arrived and what time it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace pc::term {

// Short enough that Esc feels immediate, long enough for a sequence split over a
// slow link. The ESCDELAY environment variable (milliseconds) overrides it.
constexpr int kDefaultEscapeDelayMs = 50;

class KeyDecoder {
 public:
  explicit KeyDecoder(int escapeDelayMs = kDefaultEscapeDelayMs);

  // Bytes that were read at `nowMs`; finished keys are appended to `out`. A sequence
  // left pending longer than the escape delay before these bytes is resolved first.
  void Feed(std::string_view bytes, std::uint64_t nowMs, std::vector<Key>& out);
  // No input has arrived up to `nowMs`: a sequence pending longer than the escape
  // delay is resolved (a lone ESC becomes Esc, ESC O becomes Alt+O).
  void Expire(std::uint64_t nowMs, std::vector<Key>& out);
  // The time at which the pending sequence will be resolved if nothing more arrives
  // (the first millisecond after the delay); nullopt when nothing is pending.
  std::optional<std::uint64_t> Deadline() const;

  int EscapeDelayMs() const { return escapeDelayMs_; }

 private:
  enum class State { Ground, Esc, Csi, Ss3, LinuxFn, Utf8 };
  void Byte(std::uint8_t b, std::vector<Key>& out);
  void Resolve(std::vector<Key>& out);
  void FinishCsi(char final, std::vector<Key>& out);
  void FinishSs3(char final, std::vector<Key>& out);

  int escapeDelayMs_;
  State state_ = State::Ground;
  std::string params_;        // parameter bytes of a CSI or SS3 sequence
  char32_t codePoint_ = 0;    // UTF-8 character being assembled
  int utf8Left_ = 0;          // continuation bytes still expected
  std::uint64_t lastByteMs_ = 0;
};

// Bytes as they were read, with the time they arrived.
struct TimedBytes {
  std::string bytes;
  std::uint64_t atMs = 0;
};

// Decodes a whole input history: each chunk fed at its time, then whatever is still
// pending resolved as of `endMs`.
std::vector<Key> DecodeKeys(const std::vector<TimedBytes>& input, std::uint64_t endMs,
                            int escapeDelayMs = kDefaultEscapeDelayMs);

// The escape delay to use: ESCDELAY from the environment when it holds a number of
// milliseconds (0..2000), else the default.
int EscapeDelayFromEnvironment();

}  // namespace pc::term

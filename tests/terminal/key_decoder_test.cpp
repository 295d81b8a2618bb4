#include "terminal/key_decoder.h"

#include <cctype>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using pc::Key;
using pc::term::DecodeKeys;
using pc::term::TimedBytes;
namespace scan = pc::scan;

constexpr int kDelay = 50;  // escape delay of these cases, ms

Key C(std::uint8_t c) { return Key::Char(c); }
Key X(std::uint8_t s) { return Key::Extended(s); }
Key F(int n) { return Key::Extended(pc::FunctionScanCode(n)); }
Key Alt(char letter) { return Key::Extended(*pc::AltScanCode(letter)); }

std::string Show(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) {
    s += k.ascii ? 'C' : 'X';
    s += std::to_string(k.ascii ? k.ascii : k.scan);
    s += ' ';
  }
  return s;
}

struct Case {
  const char* name;
  std::vector<TimedBytes> input;
  std::uint64_t endMs;  // time at which the rest is resolved
  std::vector<Key> keys;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeySequences : public ::testing::TestWithParam<Case> {};

TEST_P(KeySequences, DecodeToMachineKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(Show(DecodeKeys(c.input, c.endMs, kDelay)), Show(c.keys)) << c.name;
}

// One chunk read at time 0, resolved long after.
std::vector<TimedBytes> At0(std::string bytes) { return {{std::move(bytes), 0}}; }

INSTANTIATE_TEST_SUITE_P(
    Table, KeySequences,
    ::testing::Values(
        // Characters and the keys with a character code.
        Case{"printable", At0("aZ~ 1"), 1000, {C('a'), C('Z'), C('~'), C(' '), C('1')}},
        Case{"Enter", At0("\r"), 1000, {C(13)}},
        Case{"Ctrl+J stays 10", At0("\n"), 1000, {C(10)}},
        Case{"Backspace as DEL", At0("\x7f"), 1000, {C(8)}},
        Case{"Backspace as Ctrl+H", At0("\b"), 1000, {C(8)}},
        Case{"Tab", At0("\t"), 1000, {C(9)}},
        Case{"Ctrl+Q and Ctrl+S", At0("\x11\x13"), 1000, {C(17), C(19)}},
        Case{"Ctrl+Space has no key", At0(std::string("a\0b", 3)), 1000, {C('a'), C('b')}},
        // Esc and its timing.
        Case{"lone Esc once the delay is over", At0("\x1b"), kDelay + 1, {C(27)}},
        Case{"lone Esc pending for exactly the delay", At0("\x1b"), kDelay, {}},
        Case{"lone Esc still pending", At0("\x1b"), kDelay - 1, {}},
        Case{"Esc, then a letter after the delay", {{"\x1b", 0}, {"x", 200}}, 1000, {C(27), C('x')}},
        Case{"Esc and a letter within the delay is Alt", {{"\x1b", 0}, {"x", kDelay - 1}}, 1000, {Alt('X')}},
        Case{"a sequence split within the delay", {{"\x1b[", 0}, {"A", 10}}, 1000, {X(scan::kUp)}},
        Case{"a sequence split by a long gap is not one", {{"\x1b", 0}, {"[A", 500}}, 1000,
             {C(27), C('['), C('A')}},
        Case{"Esc twice", At0("\x1b\x1b"), 1000, {C(27), C(27)}},
        Case{"Esc before a sequence", At0("\x1b\x1b[B"), 1000, {C(27), X(scan::kDown)}},
        Case{"Esc with a key that has no Alt code", At0("\x1b" "1"), 1000, {C(27), C('1')}},
        // Cursor and editing keys, as xterm, tmux, rxvt and the Linux console send them.
        Case{"arrows, normal mode", At0("\x1b[A\x1b[B\x1b[C\x1b[D"), 1000,
             {X(scan::kUp), X(scan::kDown), X(scan::kRight), X(scan::kLeft)}},
        Case{"arrows, application mode", At0("\x1bOA\x1bOB\x1bOC\x1bOD"), 1000,
             {X(scan::kUp), X(scan::kDown), X(scan::kRight), X(scan::kLeft)}},
        Case{"arrow with Ctrl", At0("\x1b[1;5C"), 1000, {X(scan::kRight)}},
        Case{"Home and End, letter forms", At0("\x1b[H\x1b[F\x1bOH\x1bOF"), 1000,
             {X(scan::kHome), X(scan::kEnd), X(scan::kHome), X(scan::kEnd)}},
        Case{"Home and End, tilde forms", At0("\x1b[1~\x1b[4~\x1b[7~\x1b[8~"), 1000,
             {X(scan::kHome), X(scan::kEnd), X(scan::kHome), X(scan::kEnd)}},
        Case{"Ins Del PgUp PgDn", At0("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"), 1000,
             {X(scan::kIns), X(scan::kDel), X(scan::kPgUp), X(scan::kPgDn)}},
        Case{"F1..F4, SS3", At0("\x1bOP\x1bOQ\x1bOR\x1bOS"), 1000, {F(1), F(2), F(3), F(4)}},
        Case{"F1..F4, tilde", At0("\x1b[11~\x1b[12~\x1b[13~\x1b[14~"), 1000, {F(1), F(2), F(3), F(4)}},
        Case{"F5..F10", At0("\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"), 1000,
             {F(5), F(6), F(7), F(8), F(9), F(10)}},
        Case{"F1..F5, Linux console", At0("\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"), 1000,
             {F(1), F(2), F(3), F(4), F(5)}},
        Case{"Shift+Tab", At0("\x1b[Z"), 1000, {X(15)}},
        Case{"keypad Enter", At0("\x1bOM"), 1000, {C(13)}},
        Case{"keys the machine lacks are dropped", At0("\x1b[24~\x1b[I\x1b[200~a"), 1000, {C('a')}},
        Case{"ESC O alone is Alt+O", At0("\x1bO"), 1000, {Alt('O')}},
        Case{"ESC O and a letter is SS3", {{"\x1bO", 0}, {"P", 5}}, 1000, {F(1)}},
        Case{"several keys in one read", At0("a\x1b[Ab\r"), 1000, {C('a'), X(scan::kUp), C('b'), C(13)}},
        // Typed characters beyond ASCII, as the code page has them.
        Case{"UTF-8 in the code page", At0("\xc3\xa9\xc2\xb5\xc2\xb0"), 1000, {C(130), C(230), C(248)}},
        Case{"UTF-8 outside the code page", At0("\xe2\x82\xac" "a"), 1000, {C('a')}},
        Case{"broken UTF-8", At0("\xc3" "a\x80"), 1000, {C('a')}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(KeyDecoder, EveryCtrlLetterIsItsCode) {
  for (int code = 1; code <= 26; ++code) {
    std::string byte(1, static_cast<char>(code));
    auto keys = DecodeKeys(At0(byte), 1000, kDelay);
    ASSERT_EQ(keys.size(), 1u) << code;
    EXPECT_EQ(keys[0], C(static_cast<std::uint8_t>(code)));
  }
}

TEST(KeyDecoder, EveryAltLetterInEitherCase) {
  const std::string expectedScans = "30 48 46 32 18 33 34 35 23 36 37 38 50 49 24 25 16 19 31 20 22 47 17 45 21 44 ";
  for (char base : {'a', 'A'}) {
    std::string scans;
    for (int i = 0; i < 26; ++i) {
      auto keys = DecodeKeys(At0(std::string("\x1b") + static_cast<char>(base + i)), 1000, kDelay);
      ASSERT_EQ(keys.size(), 1u);
      EXPECT_EQ(keys[0].ascii, 0);
      scans += std::to_string(keys[0].scan) + " ";
    }
    EXPECT_EQ(scans, expectedScans) << base;
  }
}

TEST(KeyDecoder, DeadlineFollowsThePendingSequence) {
  pc::term::KeyDecoder decoder(kDelay);
  std::vector<Key> keys;
  EXPECT_FALSE(decoder.Deadline());
  decoder.Feed("\x1b", 100, keys);
  ASSERT_TRUE(decoder.Deadline());
  EXPECT_EQ(*decoder.Deadline(), 100u + kDelay + 1);
  decoder.Expire(100 + kDelay, keys);  // pending for the delay, not longer
  EXPECT_TRUE(keys.empty());
  decoder.Feed("[", 120, keys);  // the delay now counts from the latest byte
  EXPECT_EQ(*decoder.Deadline(), 120u + kDelay + 1);
  decoder.Feed("D", 130, keys);
  EXPECT_FALSE(decoder.Deadline());
  EXPECT_EQ(Show(keys), Show({X(scan::kLeft)}));
}

// With an escape delay of 0, bytes that arrive in the same millisecond still form one
// sequence; a millisecond later the Esc stands alone.
TEST(KeyDecoder, ZeroDelayKeepsASequenceOfTheSameMillisecond) {
  EXPECT_EQ(Show(DecodeKeys({{"\x1b", 7}, {"[", 7}, {"A", 7}}, 7, 0)), Show({X(scan::kUp)}));
  EXPECT_EQ(Show(DecodeKeys({{"\x1b", 7}, {"[A", 8}}, 8, 0)), Show({C(27), C('['), C('A')}));
  EXPECT_EQ(Show(DecodeKeys({{"\x1b", 7}}, 7, 0)), "");
  EXPECT_EQ(Show(DecodeKeys({{"\x1b", 7}}, 8, 0)), Show({C(27)}));
}

TEST(KeyDecoder, EscapeDelayFromEnvironment) {
  const char* old = std::getenv("ESCDELAY");
  std::string saved = old ? old : "";
  struct Row {
    const char* value;
    int expected;
  };
  for (Row row : {Row{"25", 25}, Row{"0", 0}, Row{"abc", pc::term::kDefaultEscapeDelayMs},
                  Row{"-5", pc::term::kDefaultEscapeDelayMs}, Row{"99999", pc::term::kDefaultEscapeDelayMs}}) {
    setenv("ESCDELAY", row.value, 1);
    EXPECT_EQ(pc::term::EscapeDelayFromEnvironment(), row.expected) << row.value;
  }
  unsetenv("ESCDELAY");
  EXPECT_EQ(pc::term::EscapeDelayFromEnvironment(), pc::term::kDefaultEscapeDelayMs);
  if (old) setenv("ESCDELAY", saved.c_str(), 1);
}

}  // namespace

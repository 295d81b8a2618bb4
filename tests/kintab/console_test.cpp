#include "kintab/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct EscapeCase {
  const char* tail;  // the bytes after Esc
  std::deque<std::uint8_t> keys;
};

TEST(DecodeEscape, KeysGiveZeroAndTheirScanCode) {
  const EscapeCase cases[] = {
      {"", {27}},            // Esc alone
      {"[A", {0, 72}},       // up
      {"[B", {0, 80}},       // down
      {"[C", {0, 77}},       // right
      {"[D", {0, 75}},       // left
      {"OA", {0, 72}},       // up in application mode
      {"[H", {0, 71}},       // home
      {"[4~", {0, 79}},      // end
      {"[5~", {0, 73}},      // page up
      {"[6~", {0, 81}},      // page down
      {"[2~", {0, 82}},      // insert
      {"[3~", {0, 83}},      // delete
      {"OP", {0, 59}},       // F1
      {"[[A", {0, 59}},      // F1 on the Linux console
      {"[15~", {0, 63}},     // F5
      {"[21~", {0, 68}},     // F10
      {"[24~", {0, 134}},    // F12
      {"[1;5A", {0, 72}},    // Ctrl+up: the modifier is dropped
      {"x", {0, 45}},        // Alt+X
      {"m", {0, 50}},        // Alt+M
      {"[99~", {0, 0}},      // unknown
      {"1", {27, '1'}},      // Esc, then 1
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(kintab::DecodeEscape(c.tail), c.keys) << "Esc " << c.tail;
  }
}

// Lines and keys from one pipe come in the order written.
TEST(FdInput, LinesAndKeysShareOneStream) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string data = "1 2\r\n3\nPq\n4";
  ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  close(fds[1]);
  kintab::FdInput input(fds[0]);
  EXPECT_FALSE(input.IsTerminal());
  std::string line;
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, "1 2");
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, "3");
  std::uint8_t key = 0;
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, 'P');
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, 'q');
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, '\n');
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, "4");  // a last line without its end
  EXPECT_FALSE(input.NextLine(line));
  EXPECT_FALSE(input.ReadKey(key));
  close(fds[0]);
}

// A line far longer than one read, then short ones: each comes out whole, and the
// rest of the stream is still in order after it.
TEST(FdInput, LongLinesAcrossManyReads) {
  char name[] = "/tmp/kintab-long-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  std::string data(5'000'000, '7');
  data += "\n\nshort\r\n" + std::string(9000, 'x');
  ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  lseek(fd, 0, SEEK_SET);
  kintab::FdInput input(fd);
  std::string line;
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, std::string(5'000'000, '7'));
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, "short");
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, std::string(9000, 'x'));
  EXPECT_FALSE(input.NextLine(line));
  EXPECT_EQ(input.ReadError(), "");
  close(fd);
}

// A printer file takes the place of an older one only once all of it was written.
TEST(Printer, FileIsPutInPlaceAtTheClose) {
  char dir[] = "/tmp/kintab-printer-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/kintab.prn";
  auto read = [&] {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[256];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  };
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs("an older table", f);
    std::fclose(f);
  }
  std::string reason;
  {
    auto printer = kintab::OpenPrinter(path, reason);
    ASSERT_TRUE(printer) << reason;
    ASSERT_TRUE(printer->Write("E1=") && printer->EndLine());
    EXPECT_EQ(read(), "an older table");  // a run that ends here (a failed write) keeps it
  }
  EXPECT_EQ(read(), "an older table");
  auto printer = kintab::OpenPrinter(path, reason);
  ASSERT_TRUE(printer && printer->Write("E1=") && printer->EndLine() && printer->Close());
  EXPECT_EQ(read(), "E1=\r\n");
  std::remove(path.c_str());
  rmdir(dir);
}

// On a terminal: keys are read without waiting for Enter and without echo, escape
// sequences become two codes, and the settings are back after every read.
TEST(FdInput, TerminalKeysAndSettingsRestored) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal available";
  }
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  kintab::FdInput input(slave);
  ASSERT_TRUE(input.IsTerminal());

  auto type = [&](const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  auto same = [&](const struct termios& a, const struct termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
  };
  std::uint8_t key = 0;
  // Keys are typed before the read starts: the terminal holds them until key mode
  // makes them readable one by one.
  type("T");  // no Enter needed
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, 'T');
  type("\x1b[A");  // up
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, 0);
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, 72);
  type("\x1b");  // Esc alone: after a short wait
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, 27);
  struct termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(same(before, after));
  // Lines in the terminal's own line mode.
  type("1 2\n");
  std::string line;
  ASSERT_TRUE(input.NextLine(line));
  EXPECT_EQ(line, "1 2");
  close(slave);
  close(master);
}

}  // namespace

// The batch runner with a handler that echoes each line and its number: every way of
// reading (one thread, a pipe, a regular file cut into ranges) gives the same output, line
// for line in input order, whatever the lines' length against the chunk size.
#include "ravost/batch/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace batch = ravost::batch;

namespace {

batch::Handler Echo() {
  return [](std::string_view line, std::uint64_t number, std::string& out) {
    out += std::to_string(number) + ":" + std::string(line);
    return line != "bad";
  };
}

// What the runner must write for `input`, its lines numbered from `first`.
std::string Expected(const std::string& input, std::uint64_t first = 1) {
  std::string out;
  std::size_t at = 0;
  while (at < input.size()) {
    std::size_t nl = input.find('\n', at);
    if (nl == std::string::npos) nl = input.size();
    std::string line = input.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += std::to_string(first++) + ":" + line + "\n";
    at = nl + 1;
  }
  return out;
}

struct Output {
  std::string text;
  batch::Stats stats;
};

Output RunOn(int fd, unsigned threads, std::size_t chunkBytes, const batch::HandlerFactory& factory = Echo) {
  Output o;
  batch::Options options{.threads = threads, .chunkBytes = chunkBytes};
  o.stats = batch::Run(
      fd,
      [&](std::string_view bytes) {
        o.text += bytes;
        return true;
      },
      factory, options);
  return o;
}

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("ravost-runner-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove(path_); }
  int OpenWith(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    return ::open(path_.c_str(), O_RDONLY);
  }
  fs::path path_;
};

TEST_F(Runner, FilesAndPipesGiveEveryLineOnceInOrder) {
  std::string longLine(1000, 'x');
  std::string many;
  for (int i = 0; i < 500; ++i) many += std::string(static_cast<std::size_t>(i % 23), 'a' + i % 26) + "\n";
  const std::vector<std::string> inputs = {
      "",
      "\n",
      "one",                           // no line end
      "a\nbb\nccc\n",
      "a\nbb\nccc",                    // the last line without its line end
      "a\r\nbb\r\n\r\nbad\r\n",        // CRLF, a blank line, a failed case
      "\n\n\n\n\n\n\n\n\n\n",          // only line ends, on every range boundary
      "0123456\n0123456\n0123456\n",   // lines ending right on a boundary of 8
      "a\n" + longLine + "\nb\n" + longLine,  // lines many ranges long
      many,
  };
  for (const std::string& input : inputs) {
    const std::string expected = Expected(input);
    for (const std::size_t chunk : {1, 7, 8, 9, 64, 65536})
      for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes, chunk " + std::to_string(chunk) + ", " +
                     std::to_string(threads) + " threads");
        const int fd = OpenWith(input);
        ASSERT_GE(fd, 0);
        const Output file = RunOn(fd, threads, chunk);
        ::close(fd);
        EXPECT_EQ(file.text, expected);
        EXPECT_FALSE(file.stats.readError) << file.stats.error;
        EXPECT_EQ(file.stats.lines, static_cast<std::uint64_t>(std::count(expected.begin(), expected.end(), '\n')));
        EXPECT_EQ(file.stats.failed, input.find("bad") != std::string::npos ? 1u : 0u);

        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::thread feed([&] {
          (void)!::write(ends[1], input.data(), input.size());
          ::close(ends[1]);
        });
        const Output pipe = RunOn(ends[0], threads, chunk);
        feed.join();
        ::close(ends[0]);
        EXPECT_EQ(pipe.text, expected);
      }
  }
}

// The input starts where the descriptor stands (the lines before are someone else's).
TEST_F(Runner, AFileIsReadFromWhereItsDescriptorStands) {
  const int fd = OpenWith("skipped\nfirst\nsecond\n");
  ASSERT_EQ(::lseek(fd, 8, SEEK_SET), 8);
  const Output o = RunOn(fd, 4, 4);
  ::close(fd);
  EXPECT_EQ(o.text, "1:first\n2:second\n");
}

// A file that grows or shrinks under the run: no crash, what was read goes out in order,
// numbered without a gap, and the run says the file changed.
TEST_F(Runner, AFileThatChangesWhileReadIsReported) {
  std::string input;
  for (int i = 0; i < 2000; ++i) input += "line " + std::to_string(i) + "\n";
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grows" : "shrinks");
    const int fd = OpenWith(input);
    ASSERT_GE(fd, 0);
    std::atomic<bool> changed = false;
    const fs::path path = path_;
    const Output o = RunOn(fd, 4, 256, [&] {
      return [&, echo = Echo()](std::string_view line, std::uint64_t number, std::string& out) {
        if (!changed.exchange(true)) {
          if (grow)
            std::ofstream(path, std::ios::app) << "more\n";
          else
            fs::resize_file(path, 3000);
        }
        return echo(line, number, out);
      };
    });
    ::close(fd);
    EXPECT_TRUE(o.stats.readError);
    EXPECT_NE(o.stats.error.find("changed while it was read (" + std::to_string(input.size()) + " bytes at the start, " +
                                 std::to_string(grow ? input.size() + 5 : 3000) + " at the end)"),
              std::string::npos)
        << o.stats.error;
    const std::string expected = Expected(input);
    // A prefix of whole lines of what the file held; when it shrank, its last line may be cut.
    const std::size_t lastLine = o.text.rfind('\n', o.text.size() - 2);
    const std::size_t whole = lastLine == std::string::npos ? 0 : lastLine + 1;
    EXPECT_EQ(o.text.substr(0, whole), expected.substr(0, whole));
    EXPECT_GT(o.stats.lines, 0u);
  }
}

}  // namespace

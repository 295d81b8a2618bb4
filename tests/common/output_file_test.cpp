// Output files that never destroy what was there before.
#include "common/output_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nt-output-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
};

TEST_F(OutputFiles, ReplaceAtCommitKeepingTheModeAndAbandonKeepsTheOld) {
  const fs::path p = dir_ / "table.tab";
  std::ofstream(p) << "old";
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  {
    auto out = outfile::OutputFile::Open(p.string(), error);
    ASSERT_TRUE(out) << error;
    EXPECT_FALSE(out->IsDevice());
    ASSERT_TRUE(out->Write("new content"));
    EXPECT_EQ(Read(p), "old");  // nothing changes before the commit
    // Dropped without a commit: the old file stays, the temporary one is gone.
  }
  EXPECT_EQ(Read(p), "old");
  EXPECT_EQ(Entries(), 1u);
  auto out = outfile::OutputFile::Open(p.string(), error);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new content"));
  ASSERT_TRUE(out->Commit()) << out->Error();
  EXPECT_EQ(Read(p), "new content");
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The swap of the new file with an existing one, seen through a stand-in for the system
// call: `before` runs first (it may change the target), then the real swap unless
// `fail` says with which error the file system refuses it.
struct Swaps {
  static inline int calls = 0;
  static inline int fail = 0;  // errno to fail with, 0 for the real call
  static inline int failFrom = 1;  // the first call that fails
  static inline std::function<void()> before;
  static int Call(const char* a, const char* b) {
    ++calls;
    if (calls == 1 && before) before();
    if (fail != 0 && calls >= failFrom) {
      errno = fail;
      return -1;
    }
    return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
  }
  Swaps() { saved = outfile::detail::SetExchangeCall(Call); }
  ~Swaps() {
    outfile::detail::SetExchangeCall(saved);
    calls = fail = 0;
    failFrom = 1;
    before = nullptr;
  }
  outfile::detail::ExchangeCall saved;
};

// An existing file is swapped out in one step; where the file system cannot swap (an
// old kernel, a file system without it) a rename does the same. A new name is renamed.
TEST_F(OutputFiles, AnExistingFileIsSwappedOrRenamedOver) {
  const fs::path p = dir_ / "table.tab";
  for (const int fail : {0, EINVAL, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(fail);
    Swaps swaps;
    Swaps::fail = fail;
    std::ofstream(p) << "old";
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(outfile::WriteWholeFile(p.string(), "new", error)) << error;
    EXPECT_EQ(Swaps::calls, 1);
    EXPECT_EQ(Read(p), "new");
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(p);
  }
  Swaps swaps;
  std::string error;
  ASSERT_TRUE(outfile::WriteWholeFile(p.string(), "fresh", error)) << error;
  EXPECT_EQ(Swaps::calls, 0);
  EXPECT_EQ(Read(p), "fresh");
  EXPECT_EQ(Entries(), 1u);
  // The target removed after Open: the swap finds nothing, the rename makes the file.
  Swaps::before = [&] { fs::remove(p); };
  ASSERT_TRUE(outfile::WriteWholeFile(p.string(), "again", error)) << error;
  EXPECT_EQ(Read(p), "again");
  EXPECT_EQ(Entries(), 1u);
}

// The target replaced between Open and Commit by what is not a regular file: the swap
// is undone and the output refused, and nothing of what is there is lost. Should the
// swap back fail too, that thing stays under the temporary name, never removed.
TEST_F(OutputFiles, ATargetThatChangedKindIsNeitherReplacedNorRemoved) {
  const fs::path p = dir_ / "table.tab";
  std::ofstream(dir_ / "other") << "other";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool(const fs::path&)> is;
  };
  const Case cases[] = {
      {"link", [&] { fs::create_symlink("other", p); },
       [&](const fs::path& at) { return fs::is_symlink(at) && Read(at) == "other"; }},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, [](const fs::path& at) { return fs::is_fifo(at); }},
      {"folder",
       [&] {
         fs::create_directory(p);
         std::ofstream(p / "inside") << "kept";
       },
       [&](const fs::path& at) { return fs::is_directory(at) && Read(at / "inside") == "kept"; }},
  };
  for (const bool backFails : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (backFails ? ", the swap back fails" : ""));
      std::ofstream(p) << "old";
      Swaps swaps;
      Swaps::before = [&] {
        fs::remove(p);
        c.make();
      };
      if (backFails) {
        Swaps::fail = EBUSY;
        Swaps::failFrom = 2;
      }
      std::string error;
      EXPECT_FALSE(outfile::WriteWholeFile(p.string(), "new", error));
      EXPECT_NE(error.find("no longer a regular file"), std::string::npos) << error;
      EXPECT_EQ(Swaps::calls, 2);
      if (!backFails) {
        EXPECT_TRUE(c.is(p));
        EXPECT_EQ(Entries(), 2u);  // no temporary file left
      } else {
        fs::path moved;
        for (const auto& e : fs::directory_iterator(dir_)) {
          if (e.path().filename().string().rfind(".table.tab.part-", 0) == 0) moved = e.path();
        }
        ASSERT_FALSE(moved.empty());
        EXPECT_TRUE(c.is(moved));
        EXPECT_EQ(Read(p), "new");
        fs::remove_all(moved);
      }
      fs::remove_all(p);
    }
  }
}

TEST_F(OutputFiles, AFailedWriteKeepsTheOldFile) {
  // A disk that fills up: writes beyond 100 bytes fail with EFBIG. A short output is
  // buffered and fails at Commit; one larger than the buffer fails at its write.
  for (const std::size_t size : {std::size_t{1000}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    const fs::path p = dir_ / "table.tab";
    std::ofstream(p) << "old";
    std::string error;
    auto out = outfile::OutputFile::Open(p.string(), error);
    ASSERT_TRUE(out);
    rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = out->Write(std::string(size, 'x'));
    const bool committed = out->Commit();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(wrote, size < 65536);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(out->Write("more"));
    EXPECT_NE(out->Error().find("table.tab"), std::string::npos);
    EXPECT_EQ(Read(p), "old");
    EXPECT_EQ(Entries(), 1u);
  }
}

TEST_F(OutputFiles, ALinkIsFollowedAndStays) {
  std::ofstream(dir_ / "target") << "old";
  fs::create_symlink("target", dir_ / "link");
  std::string error;
  ASSERT_TRUE(outfile::WriteWholeFile((dir_ / "link").string(), "new", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Read(dir_ / "target"), "new");
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(OutputFiles, DevicesAreWrittenInPlace) {
  std::string error;
  EXPECT_TRUE(outfile::WriteWholeFile("/dev/null", "text", error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", dir_ / "full");
  EXPECT_FALSE(outfile::WriteWholeFile((dir_ / "full").string(), "text", error));
  EXPECT_NE(error.find("No space"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "full"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// What is neither a regular file nor a character device is refused at once: a FIFO
// without a reader would block the open for ever.
TEST_F(OutputFiles, OtherKindsAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("nowhere", dir_ / "dangling");
  struct Case {
    fs::path path;
    const char* reason;
  };
  for (const Case& c : {Case{dir_ / "fifo", "neither a regular file nor a character device"},
                        Case{dir_ / "folder", "Is a directory"}, Case{dir_ / "missing" / "x", "No such file"},
                        Case{dir_ / "dangling", "link to nothing"}, Case{"", "no file name"}}) {
    std::string error;
    EXPECT_FALSE(outfile::OutputFile::Open(c.path.string(), error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_EQ(Entries(), 3u);
}

}  // namespace

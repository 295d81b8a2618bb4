// Output files that never destroy what was there before.
#include "common/output_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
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

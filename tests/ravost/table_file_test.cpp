// Table files on the real file system.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ravost/table_file.h"

namespace ravost {
namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ravost-table-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
  PosixTableFileSystem files_;
};

TEST_F(PosixFiles, WritesLinesWithCrLfAndTruncates) {
  const fs::path p = dir_ / "He-4.tab";
  {
    std::ofstream(p) << "old content that is longer than the new one\n";
  }
  auto f = files_.Create(p.string());
  ASSERT_TRUE(f);
  f->WriteLine(" He-4 in 2-H;1-O;Solid");
  f->WriteLine("row");
  EXPECT_FALSE(f->CheckError());
  f->Close();
  EXPECT_EQ(Read(p), " He-4 in 2-H;1-O;Solid\r\nrow\r\n");
}

TEST_F(PosixFiles, NameIsNotInterpretedByAShell) {
  const std::string name = "a;b $(touch x) `y`.tab";
  auto f = files_.Create((dir_ / name).string());
  ASSERT_TRUE(f);
  f->Close();
  EXPECT_TRUE(fs::exists(dir_ / name));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PosixFiles, NamesThatCannotBeCreated) {
  EXPECT_EQ(files_.Create((dir_ / "missing" / "x.tab").string()), nullptr);
  EXPECT_EQ(files_.Create(""), nullptr);
  EXPECT_EQ(files_.Create(dir_.string()), nullptr);
  EXPECT_EQ(files_.Create((dir_ / "folder/").string()), nullptr);
}

TEST_F(PosixFiles, FullDiskReportsEveryWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto f = files_.Create("/dev/full");
  ASSERT_TRUE(f);
  for (int i = 0; i < 3; ++i) {
    f->WriteLine("row");
    EXPECT_TRUE(f->CheckError()) << i;
  }
  f->Close();
}

// Typed names are code page 437 (the console's); the file system's names are UTF-8.
TEST_F(PosixFiles, TypedNamesAreOpenedInUtf8) {
  EXPECT_EQ(FileNameToUtf8("\x82.tab"), "\xC3\xA9.tab");        // é
  EXPECT_EQ(FileNameToUtf8("a\xE6\xF8" "b"), "a\xC2\xB5\xC2\xB0" "b");  // µ °
  EXPECT_EQ(FileNameToUtf8("\xB3x"), "\xE2\x94\x82x");          // │
  auto f = files_.Create((dir_ / "\x82.tab").string());
  ASSERT_TRUE(f);
  f->WriteLine("row");
  f->Close();
  EXPECT_TRUE(fs::exists(dir_ / "\xC3\xA9.tab"));
  EXPECT_FALSE(fs::exists(dir_ / "\x82.tab"));
}

// A FIFO given as table name is refused at once (a reader may never come).
TEST_F(PosixFiles, AFifoIsNotATableFile) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(files_.Create((dir_ / "fifo").string()), nullptr);
}

// The table takes the place of the old file at the close, not before.
TEST_F(PosixFiles, TheTableReplacesTheOldFileAtTheClose) {
  const fs::path p = dir_ / "He-4.tab";
  std::ofstream(p) << "old";
  auto f = files_.Create(p.string());
  ASSERT_TRUE(f);
  f->WriteLine("row");
  EXPECT_EQ(Read(p), "old");
  f->Close();
  EXPECT_FALSE(f->CheckError());
  EXPECT_EQ(Read(p), "row\r\n");
}

}  // namespace
}  // namespace ravost

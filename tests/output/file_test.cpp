// Outputs are put in place only when complete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ravost/output/file.h"

namespace ravost::output {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ravost-output-" + std::to_string(::getpid()) + "-" +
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

TEST_F(Files, ReplacesOnlyWhenCommitted) {
  const fs::path p = dir_ / "out.csv";
  std::ofstream(p) << "old";
  std::string error;
  {
    auto out = Destination::Open(p.string(), error);
    ASSERT_TRUE(out) << error;
    ASSERT_TRUE(out->Write("partial"));
    EXPECT_EQ(Read(p), "old");  // meanwhile the old content is still there
  }  // dropped without Commit: an error happened
  EXPECT_EQ(Read(p), "old");
  EXPECT_EQ(Entries(), 1u);
  ASSERT_TRUE(WriteOutput(p.string(), "new", error)) << error;
  EXPECT_EQ(Read(p), "new");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Files, RefusesWhatCannotBeWrittenAndWritesDevicesDirectly) {
  std::string error;
  EXPECT_FALSE(WriteOutput(dir_.string(), "x", error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  EXPECT_FALSE(WriteOutput((dir_ / "missing" / "x.csv").string(), "x", error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_TRUE(WriteOutput("/dev/null", "x", error)) << error;
  // A full device: the write fails and says so.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(WriteOutput("/dev/full", std::string(100000, 'x'), error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  }
  EXPECT_EQ(Entries(), 0u);
}

}  // namespace
}  // namespace ravost::output

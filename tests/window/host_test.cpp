#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/presenters.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WindowHost, WithoutADisplayThereIsNoWindowAndAReason) {
  ScopedEnv x("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr), d("SDL_VIDEODRIVER", nullptr);
  EXPECT_FALSE(pc::DisplayAnnounced());
  std::string error;
  EXPECT_EQ(pc::MakeWindowHost("ravost", error), nullptr);
  EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;
}

TEST(WindowHost, AnUnreachableDisplayIsAnErrorNotAnInvisibleWindow) {
  // SDL on its own would fall back to an invisible offscreen display here.
  ScopedEnv x("DISPLAY", ":4711"), w("WAYLAND_DISPLAY", nullptr), d("SDL_VIDEODRIVER", nullptr);
  EXPECT_TRUE(pc::DisplayAnnounced());
  std::string error;
  EXPECT_EQ(pc::MakeWindowHost("ravost", error), nullptr);
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

}  // namespace

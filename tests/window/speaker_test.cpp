// The speaker through SDL's "disk" audio driver, which writes what would be played to a
// file at the pace of a real device.
#include "window/speaker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pc::window {
namespace {

namespace fs = std::filesystem;

class SpeakerOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::temp_directory_path() /
            ("speaker_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    fs::remove(file_);
  }

  // Waits (bounded) until the tone has been played out, closes the device and returns
  // the samples written.
  std::vector<std::int16_t> Finish(std::unique_ptr<Speaker> speaker) {
    for (int i = 0; i < 500 && speaker->Sounding(); ++i) SDL_Delay(10);
    EXPECT_FALSE(speaker->Sounding());
    SDL_Delay(30);  // one more buffer of silence behind the tone
    speaker.reset();
    std::ifstream in(file_, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
  }

  fs::path file_;
};

struct Wave {
  long sounding = 0;  // samples that are not silence
  long levelsWrong = 0;  // sounding samples of another level than the square's
  long halfPeriods = 0;  // runs of one sign
};

Wave Analyse(const std::vector<std::int16_t>& samples, int amplitude) {
  Wave w;
  int lastSign = 0;
  for (const std::int16_t s : samples) {
    if (s == 0) continue;
    ++w.sounding;
    if (s != amplitude && s != -amplitude) ++w.levelsWrong;
    const int sign = s > 0 ? 1 : -1;
    if (sign != lastSign) ++w.halfPeriods;
    lastSign = sign;
  }
  return w;
}

TEST_F(SpeakerOnDisk, ToneIsASquareWaveOfItsFrequencyAtAModestLevel) {
  auto speaker = std::make_unique<Speaker>();
  ASSERT_TRUE(speaker->HasDevice()) << SDL_GetError();
  const int rate = speaker->Rate();
  speaker->Set(500);
  SDL_Delay(200);
  speaker->Set(0);
  const Wave w = Analyse(Finish(std::move(speaker)), 2500);
  EXPECT_EQ(w.levelsWrong, 0);
  // At least the 200 ms it was on; 500 Hz is two half periods a millisecond.
  ASSERT_GE(w.sounding, rate / 5);
  const double hz = 0.5 * w.halfPeriods * rate / static_cast<double>(w.sounding);
  EXPECT_NEAR(hz, 500.0, 5.0);
}

// The machine's 5 ms beep is shorter than one device buffer; it must still be heard,
// for as long as it was on, and at most one buffer longer.
TEST_F(SpeakerOnDisk, ShortBeepIsPlayedWhole) {
  auto speaker = std::make_unique<Speaker>();
  ASSERT_TRUE(speaker->HasDevice()) << SDL_GetError();
  const int rate = speaker->Rate();
  const long bufferSamples = speaker->Buffer();
  const Uint64 start = SDL_GetTicks64();
  speaker->Set(100);
  SDL_Delay(5);
  speaker->Set(0);
  const Uint64 onMs = SDL_GetTicks64() - start;
  const Wave w = Analyse(Finish(std::move(speaker)), 2500);
  EXPECT_GE(w.sounding, rate * 5 / 1000);
  EXPECT_LE(w.sounding, static_cast<long>(rate * (onMs + 1) / 1000 + bufferSamples));
}

}  // namespace
}  // namespace pc::window

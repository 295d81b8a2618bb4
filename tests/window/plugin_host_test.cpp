// The program's window host on a stand-in for the plugin's table of functions: the keys
// of the events reach the machine in order however many calls they take, a close ends
// the run after the keys before it, and the picture handed to the plugin is the
// machine's, with its palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "window/host.h"
#include "window/plugin.h"

namespace pc::window {
namespace {

// What the stand-in window is to report, one nt_window_events per call, and what it saw.
struct StandIn {
  std::deque<nt_window_events> events;
  int draws = 0;
  int shows = 0;
  std::vector<std::uint8_t> lastPixels;
  std::uint32_t lastArgb[16] = {};
  int speakerHz = -1;
  bool closed = false;
};
StandIn* gStandIn = nullptr;
nt_window* const kWindow = reinterpret_cast<nt_window*>(&gStandIn);

nt_window_functions StandInTable() {
  nt_window_functions f{};
  f.version = NT_WINDOW_API_VERSION;
  f.size = sizeof f;
  f.open = [](const char*, char*, size_t) { return kWindow; };
  f.close = [](nt_window*) { gStandIn->closed = true; };
  f.ticks = []() -> uint64_t { return 1000; };
  f.events = [](nt_window*, uint32_t, nt_window_events* out) {
    *out = nt_window_events{};
    if (gStandIn->events.empty()) return;
    *out = gStandIn->events.front();
    gStandIn->events.pop_front();
  };
  f.output_size = [](nt_window*, int* w, int* h) { *w = 1280, *h = 960; };
  f.draw = [](nt_window*, const uint8_t* pixels, int w, int h, const uint32_t* argb) {
    ++gStandIn->draws;
    gStandIn->lastPixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h);
    std::memcpy(gStandIn->lastArgb, argb, sizeof gStandIn->lastArgb);
  };
  f.read_pixels = [](nt_window*, uint8_t*, int, int) { return 0; };
  f.show = [](nt_window*) { ++gStandIn->shows; };
  f.speaker = [](nt_window*, int hz) { gStandIn->speakerHz = hz; };
  f.speaker_idle = [](nt_window*) {};
  return f;
}

nt_window_events Keys(const std::string& text, bool more = false, bool closed = false) {
  nt_window_events e{};
  for (const char c : text) e.keys[e.key_count++] = nt_window_key{static_cast<std::uint8_t>(c), 0};
  e.more = more;
  e.closed = closed;
  return e;
}

class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override { gStandIn = &standIn_; }
  void TearDown() override { gStandIn = nullptr; }
  StandIn standIn_;
  nt_window_functions table_ = StandInTable();
};

TEST_F(PluginHost, KeysArriveInOrderOverSeveralCallsAndACloseEndsTheRun) {
  const std::string full(NT_WINDOW_MAX_KEYS, 'a');
  standIn_.events = {Keys(full, true), Keys("bc"), Keys("de", false, true)};
  std::string error;
  auto host = MakeHost(table_, "test", error);
  ASSERT_NE(host, nullptr) << error;
  {
    Machine m(*host);
    host->WaitForKey(m);  // the keys of both calls that the first wait took
    ASSERT_EQ(m.QueuedKeys(), full.size() + 2);
    std::string got;
    while (m.QueuedKeys() > 0) got += static_cast<char>(m.ReadKey());
    EXPECT_EQ(got, full + "bc");
    m.Sound(440);
    EXPECT_EQ(standIn_.speakerHz, 440);
    try {
      host->WaitForKey(m);
      ADD_FAILURE() << "the close did not end the run";
    } catch (const RunStopped& stop) {
      EXPECT_EQ(stop.status, 0);
    }
    EXPECT_EQ(m.QueuedKeys(), 2u);     // the keys before the close
    EXPECT_EQ(standIn_.speakerHz, 0);  // silenced at the end
  }
  host.reset();
  EXPECT_TRUE(standIn_.closed);
}

TEST_F(PluginHost, ThePictureHandedOverIsTheMachinesWithItsPalette) {
  standIn_.events = {Keys("", false, false), Keys("x")};
  std::string error;
  auto host = MakeHost(table_, "test", error);
  ASSERT_NE(host, nullptr) << error;
  Machine m(*host);  // (the host outlives it: destroyed in reverse order)
  host->WaitForKey(m);  // waiting with nothing queued: the picture is drawn and shown
  ASSERT_GE(standIn_.draws, 1);
  EXPECT_EQ(standIn_.shows, standIn_.draws);
  const std::size_t n = static_cast<std::size_t>(m.PixelWidth()) * m.PixelHeight();
  ASSERT_EQ(standIn_.lastPixels.size(), n);
  EXPECT_EQ(0, std::memcmp(standIn_.lastPixels.data(), m.Pixels(), n));
  for (int i = 0; i < 16; ++i) {
    const Rgb c = m.Palette()[static_cast<std::size_t>(i)];
    EXPECT_EQ(standIn_.lastArgb[i], 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b) << i;
  }
}

}  // namespace
}  // namespace pc::window

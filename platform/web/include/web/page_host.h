// The web page's host: the machine's screen drawn on the page's <canvas>, the page's keys
// to the machine, the speaker through Web Audio, files the program writes offered as
// downloads. The program's blocking waits give the browser its turn by emscripten's
// asyncify: a wait for a key sleeps in slices until the page has queued one.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/machine.h"

namespace pc::web {

class PageHost : public Host {
 public:
  PageHost();
  ~PageHost() override;
  void WaitForKey(Machine& m) override;
  void PollKeys(Machine& m) override;
  void Sleep(Machine& m, int ms) override;
  void SpeakerChanged(Machine& m, int hz) override;

  // The program has returned with `status`: the last picture, and the page is told.
  void Finish(Machine& m, int status);

  // A key from the page (its keydown, mapped); taken by the program at its next wait.
  void Queue(Key key) { keys_.push_back(key); }

 private:
  void Present(const Machine& m);
  void TakeKeys(Machine& m);
  void Yield(int ms);

  std::deque<Key> keys_;
  std::uint64_t shown_ = ~std::uint64_t{0};  // the picture version on the canvas
  std::vector<std::uint8_t> rgba_;
  double lastYield_ = 0;  // ms, the browser's clock
};

}  // namespace pc::web

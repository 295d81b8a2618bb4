// The machine's speaker through SDL audio: a square wave at a modest volume. Without an
// audio device it stays silent; nothing else depends on it.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace pc::window {

class Speaker {
 public:
  Speaker();  // opens the default output device, or none
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool HasDevice() const { return device_ != 0; }
  int Rate() const { return rate_; }       // samples per second of the open device
  int Buffer() const { return buffer_; }   // samples the device asks for at a time
  // The speaker now plays `hz` (0: silent). A tone switched off is still played for as
  // long as it was on in real time, so a 5 ms beep is heard even when the device's
  // buffer is longer than that; a buffer already filled plays out, so a tone may last
  // up to one buffer longer.
  void Set(int hz);
  // True while a tone is being played, its tail after switching off included.
  bool Sounding();
  // Stop the device while nothing sounds, so an idle program costs no audio wake-ups.
  void PauseIfIdle();

 private:
  static void Callback(void* self, Uint8* stream, int len);
  void Fill(std::int16_t* out, int samples);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;        // samples per second
  int buffer_ = 0;      // samples per callback
  bool paused_ = true;  // the program's thread alone touches this
  // Shared with the audio thread, under SDL_LockAudioDevice:
  int hz_ = 0;
  double phase_ = 0;           // position in the period, 0..1
  std::int64_t played_ = 0;    // samples of the current tone so far
  std::int64_t remaining_ = -1;  // samples left once switched off; -1 while on
  Uint64 startTicks_ = 0;      // when the current tone started (ms)
};

}  // namespace pc::window

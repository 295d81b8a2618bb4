#include "window/speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace pc::window {
namespace {
constexpr std::int16_t kAmplitude = 2500;  // of 32767: audible, not loud
constexpr int kWantedRate = 44100;         // Hz
constexpr Uint16 kBufferSamples = 512;     // about 12 ms at 44.1 kHz
}  // namespace

namespace {

// libasound writes its complaints about a missing sound card to standard error, over
// the terminal the program was started from. Without a card the speaker is silent by
// design, so those lines are held back while the device is opened.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

Speaker::Speaker() {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Speaker::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  rate_ = have.freq > 0 ? have.freq : kWantedRate;
  buffer_ = have.samples;
}

Speaker::~Speaker() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void Speaker::Set(int hz) {
  if (device_ == 0) return;
  const Uint64 now = SDL_GetTicks64();
  SDL_LockAudioDevice(device_);
  if (hz > 0) {
    if (hz != hz_ || remaining_ >= 0) {
      hz_ = hz;
      played_ = 0;
      startTicks_ = now;
    }
    remaining_ = -1;
  } else if (hz_ > 0 && remaining_ < 0) {
    const Uint64 onMs = std::max<Uint64>(now - startTicks_, 1);
    const std::int64_t wanted = static_cast<std::int64_t>(onMs) * rate_ / 1000;
    remaining_ = std::max<std::int64_t>(wanted - played_, 0);
    if (remaining_ == 0) hz_ = 0;
  }
  const bool sounding = hz_ > 0;
  SDL_UnlockAudioDevice(device_);
  if (sounding && paused_) {
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
  }
}

bool Speaker::Sounding() {
  if (device_ == 0) return false;
  SDL_LockAudioDevice(device_);
  const bool sounding = hz_ > 0;
  SDL_UnlockAudioDevice(device_);
  return sounding;
}

void Speaker::PauseIfIdle() {
  if (device_ == 0 || paused_) return;
  if (!Sounding()) {
    SDL_PauseAudioDevice(device_, 1);
    paused_ = true;
  }
}

void Speaker::Callback(void* self, Uint8* stream, int len) {
  static_cast<Speaker*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                    len / static_cast<int>(sizeof(std::int16_t)));
}

void Speaker::Fill(std::int16_t* out, int samples) {
  for (int i = 0; i < samples; ++i) {
    if (hz_ <= 0) {
      out[i] = 0;
      continue;
    }
    out[i] = phase_ < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    phase_ += static_cast<double>(hz_) / rate_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    ++played_;
    if (remaining_ > 0 && --remaining_ == 0) {
      hz_ = 0;
      phase_ = 0;
    }
  }
}

}  // namespace pc::window

// SPDX-License-Identifier: MIT
#include "platform/sdl/sdl_audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace qx {

namespace {

// SDL may try ALSA, which prints its own configuration errors (a handful of
// "ALSA lib ..." lines when there is no sound card) before SDL reports that
// no device opened. Its error handler is replaced by one that says nothing,
// so that the one notice on the terminal is ours.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  static void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;  // not there: nothing to say anything
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(IgnoreAlsaError);
}

}  // namespace

bool SdlAudio::open() {
  QuietenAlsa();
  SDL_AudioSpec want{};
  want.freq = AudioPacer::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBlockSamples;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_)
    std::fprintf(stderr, "quavex: no audio device (%s); running silently\n", SDL_GetError());
  return device_ != 0;
}

void SdlAudio::lay_cushion() {
  // The lag is laid down before the first sound, so the sound starts whole.
  static const int16_t kSilence[1024] = {};
  const size_t cushion = pacer_.cushion_samples();
  for (size_t done = 0; done < cushion; done += std::size(kSilence)) {
    const size_t piece = std::min(cushion - done, std::size(kSilence));
    SDL_QueueAudio(device_, kSilence, uint32_t(piece * sizeof kSilence[0]));
  }
  // Held back until the program first waits for the clock with something
  // to watch (see report); until the host says so, there is nothing.
  playing_ = false;
  pacer_.hurry(true);
}

void SdlAudio::close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlAudio::report(double wall_ms) {
  if (!device_) return;
  if (!playing_) {
    // While the program hurries through its start, everything it renders
    // waits in the queue; the device starts with all of it at the first
    // wait, so no slow stretch of the start can make it run dry.
    if (pacer_.hurrying()) return;
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
    pacer_.started(wall_ms);
    return;
  }
  const uint64_t waiting = SDL_GetQueuedAudioSize(device_) / sizeof(int16_t);
  pacer_.consumed(wall_ms, pacer_.queued_total() - waiting);
  if (pacer_.has_device()) return;
  std::fprintf(stderr, "quavex: the audio device stopped taking sound; running silently\n");
  close();
}

void SdlAudio::give(const int16_t* samples, size_t count, double wall_ms) {
  if (!device_) return;
  SDL_QueueAudio(device_, samples, uint32_t(count * sizeof samples[0]));
  report(wall_ms);
}

}  // namespace qx

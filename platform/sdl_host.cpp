// The machine in a window: the picture at 4:3, the speaker through the
// default audio device, the keyboard as PC scan codes, and the virtual clock
// held to wall time by sleeping.
#include "platform/sdl_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/machine.h"

namespace qx {

namespace {

constexpr int kWidth = kScreenWidth;
constexpr int kHeight = kScreenHeight;
constexpr int kAudioRate = Machine::kAudioRate;
constexpr int kLatencyMs = 40;          // audio queued ahead of the picture
constexpr int kAudioSlackMs = 20;       // a speaker loop may run this far beyond it
constexpr double kLateResetMs = 100.0;  // further behind than this: no rushing to catch up
constexpr uint32_t kMaxSleepSliceMs = 10;
// The program steps time hundreds of times a second; asking the display for
// events at each step would cost more than everything else the window does.
constexpr double kPumpIntervalMs = 4.0;

// PC keyboard scan codes (set 1) of the keys of a PC keyboard. The grey keys
// that a real keyboard sends behind an E0 prefix give their plain code, as
// the system's handler reads them.
uint8_t PcScanCode(SDL_Scancode key) {
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) return uint8_t(2 + key - SDL_SCANCODE_1);
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return uint8_t(59 + key - SDL_SCANCODE_F1);
  switch (key) {
    // clang-format off
    case SDL_SCANCODE_Q: return 16;  case SDL_SCANCODE_W: return 17;
    case SDL_SCANCODE_E: return 18;  case SDL_SCANCODE_R: return 19;
    case SDL_SCANCODE_T: return 20;  case SDL_SCANCODE_Y: return 21;
    case SDL_SCANCODE_U: return 22;  case SDL_SCANCODE_I: return 23;
    case SDL_SCANCODE_O: return 24;  case SDL_SCANCODE_P: return 25;
    case SDL_SCANCODE_A: return 30;  case SDL_SCANCODE_S: return 31;
    case SDL_SCANCODE_D: return 32;  case SDL_SCANCODE_F: return 33;
    case SDL_SCANCODE_G: return 34;  case SDL_SCANCODE_H: return 35;
    case SDL_SCANCODE_J: return 36;  case SDL_SCANCODE_K: return 37;
    case SDL_SCANCODE_L: return 38;  case SDL_SCANCODE_Z: return 44;
    case SDL_SCANCODE_X: return 45;  case SDL_SCANCODE_C: return 46;
    case SDL_SCANCODE_V: return 47;  case SDL_SCANCODE_B: return 48;
    case SDL_SCANCODE_N: return 49;  case SDL_SCANCODE_M: return 50;
    case SDL_SCANCODE_0: return 11;
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_MINUS: return 12;         case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;     case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_LEFTBRACKET: return 26;   case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: return 28;        case SDL_SCANCODE_KP_ENTER: return 28;
    case SDL_SCANCODE_LCTRL: return 29;         case SDL_SCANCODE_RCTRL: return 29;
    case SDL_SCANCODE_SEMICOLON: return 39;     case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;         case SDL_SCANCODE_LSHIFT: return 42;
    case SDL_SCANCODE_BACKSLASH: return 43;     case SDL_SCANCODE_NONUSHASH: return 43;
    case SDL_SCANCODE_COMMA: return 51;         case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;         case SDL_SCANCODE_KP_DIVIDE: return 53;
    case SDL_SCANCODE_RSHIFT: return 54;        case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_PRINTSCREEN: return 55;   case SDL_SCANCODE_LALT: return 56;
    case SDL_SCANCODE_RALT: return 56;          case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_CAPSLOCK: return 58;      case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
    case SDL_SCANCODE_SCROLLLOCK: return 70;
    case SDL_SCANCODE_HOME: return 71;          case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_UP: return 72;            case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_PAGEUP: return 73;        case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_LEFT: return 75;          case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_RIGHT: return 77;         case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_END: return 79;           case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_DOWN: return 80;          case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_PAGEDOWN: return 81;      case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_INSERT: return 82;        case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_DELETE: return 83;        case SDL_SCANCODE_KP_PERIOD: return 83;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    case SDL_SCANCODE_F11: return 87;           case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_LGUI: return 91;          case SDL_SCANCODE_RGUI: return 92;
    case SDL_SCANCODE_APPLICATION: return 93;
    // clang-format on
    default:
      return 0;
  }
}

double WallMs() {
  return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

}  // namespace

// The picture is scaled into the window's own surface by the CPU and only the
// rows that changed are sent to the display: no graphics driver is involved,
// so the window costs little even where OpenGL runs in software.
struct Scaler {
  static constexpr int kMaxSide = 8192;
  int x0 = 0, y0 = 0, w = 0, h = 0;  // the 4:3 picture inside the window
  int16_t source_x[kMaxSide] = {};
  int16_t first_row[kHeight + 1] = {};  // window rows of each picture row: [first, next first)

  void fit(int window_w, int window_h) {
    window_w = window_w < kMaxSide ? window_w : kMaxSide;
    window_h = window_h < kMaxSide ? window_h : kMaxSide;
    w = window_w;
    h = window_w * 3 / 4;
    if (h > window_h) h = window_h, w = window_h * 4 / 3;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    x0 = (window_w - w) / 2;
    y0 = (window_h - h) / 2;
    for (int x = 0; x < w; ++x) source_x[x] = int16_t(x * kWidth / w);
    for (int row = 0; row <= kHeight; ++row)
      first_row[row] = int16_t((row * h + kHeight - 1) / kHeight);
  }
};

struct SdlHost::Impl {
  SDL_Window* window = nullptr;
  SDL_AudioDeviceID audio = 0;
  const Machine* machine = nullptr;  // the one this host serves, once it runs
  bool started = false;
  bool picture_new = false;  // present() gave a picture not yet on screen
  bool redraw = true;        // the whole window needs drawing
  double origin_ms = 0;      // wall time of virtual time 0
  double last_render_ms = -1e9;
  double last_pump_ms = -1e9;  // the display is asked for events at most this often
  double refresh_ms = 1000.0 / 60;
  uint8_t indices[kWidth * kHeight] = {};  // the last picture given
  uint8_t palette[16] = {};
  uint8_t shown[kWidth * kHeight] = {};  // the picture in the window
  uint8_t shown_palette[16] = {};
  Scaler scaler;
  SDL_Rect rects[kHeight] = {};
  int16_t silence[kAudioRate * kLatencyMs / 1000] = {};

  uint32_t queued_ms() const {
    return audio ? SDL_GetQueuedAudioSize(audio) / 2 * 1000 / kAudioRate : 0;
  }
  void pad_audio_to_latency() {
    if (!audio) return;
    const uint32_t queued = queued_ms();
    if (queued >= uint32_t(kLatencyMs)) return;
    SDL_QueueAudio(audio, silence, (kLatencyMs - queued) * (kAudioRate / 1000) * 2);
  }
  void draw_row(SDL_Surface* surface, const uint32_t* colours, int row) {
    const uint8_t* from = indices + row * kWidth;
    for (int y = scaler.first_row[row]; y < scaler.first_row[row + 1]; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                               (scaler.y0 + y) * surface->pitch) +
                   scaler.x0;
      for (int x = 0; x < scaler.w; ++x) line[x] = colours[from[scaler.source_x[x]] & 15];
    }
  }
  void render(double now_ms) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
      uint8_t rgb[3];
      EgaToRgb(palette[i], rgb);
      colours[i] = SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]);
    }
    const bool all = redraw || std::memcmp(palette, shown_palette, sizeof palette) != 0;
    int count = 0;
    if (redraw) {
      scaler.fit(surface->w, surface->h);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    for (int row = 0; row < kHeight; ++row) {
      if (!all && std::memcmp(indices + row * kWidth, shown + row * kWidth, kWidth) == 0) continue;
      draw_row(surface, colours, row);
      const int top = scaler.y0 + scaler.first_row[row];
      const int height = scaler.first_row[row + 1] - scaler.first_row[row];
      if (count > 0 && rects[count - 1].y + rects[count - 1].h == top)
        rects[count - 1].h += height;
      else
        rects[count++] = SDL_Rect{scaler.x0, top, scaler.w, height};
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (redraw)
      SDL_UpdateWindowSurface(window);
    else if (count > 0)
      SDL_UpdateWindowSurfaceRects(window, rects, count);
    std::memcpy(shown, indices, sizeof shown);
    std::memcpy(shown_palette, palette, sizeof palette);
    picture_new = redraw = false;
    last_render_ms = now_ms;
  }
  void handle(const SDL_Event& event, Machine& machine) {
    switch (event.type) {
      case SDL_QUIT:
        machine.request_close();  // the machine ends the run at its next wait
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key repeats as further make codes, as the keyboard's typematic does.
        if (const uint8_t code = PcScanCode(event.key.keysym.scancode))
          machine.key_event(event.type == SDL_KEYUP ? uint8_t(code | Machine::kKeyReleaseBit)
                                                    : code);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) machine.release_all_keys();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw = true;
        break;
      default:
        break;
    }
  }
};

SdlHost::SdlHost() = default;
SdlHost::~SdlHost() { close(); }

bool SdlHost::open(int) {
  if (impl_) return true;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "quavex: no display to open a window on (%s)\n", SDL_GetError());
    return false;
  }
  // Without a display server SDL falls back to drawing nowhere; that is
  // no window for the user unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible =
      driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (invisible && !(asked && *asked)) {
    std::fprintf(stderr, "quavex: no display to open a window on (is DISPLAY set?)\n");
    SDL_Quit();
    return false;
  }
  impl_ = std::make_unique<Impl>();
  // Drawn by the CPU into the window's own surface, never through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // 4:3 like the monitor the 350-line mode filled, so the pixels are taller than wide.
  impl_->window = SDL_CreateWindow("Quavex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960,
                                   720, SDL_WINDOW_RESIZABLE);
  SDL_Surface* surface = impl_->window ? SDL_GetWindowSurface(impl_->window) : nullptr;
  if (!surface || surface->format->BytesPerPixel != 4) {
    std::fprintf(stderr, "quavex: cannot open the window (%s)\n",
                 surface ? "it has no 32-bit pixels" : SDL_GetError());
    close();
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    impl_->refresh_ms = 1000.0 / mode.refresh_rate;

  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    impl_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (impl_->audio)
    SDL_PauseAudioDevice(impl_->audio, 0);
  else
    std::fprintf(stderr, "quavex: no audio device (%s); running silently\n", SDL_GetError());
  impl_->render(WallMs());
  return true;
}

void SdlHost::close() {
  if (!impl_) return;
  if (impl_->audio) SDL_CloseAudioDevice(impl_->audio);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  impl_.reset();
  SDL_Quit();
}

void SdlHost::on_time(Machine& machine) {
  if (!impl_) return;
  Impl& s = *impl_;
  s.machine = &machine;
  const double virtual_ms = machine.now_ms();
  double wall = WallMs();
  if (!s.started) {
    s.started = true;
    s.origin_ms = wall - virtual_ms;
    s.pad_audio_to_latency();
  }
  if (wall - (s.origin_ms + virtual_ms) > kLateResetMs || (s.audio && s.queued_ms() == 0)) {
    // The program fell behind (or the sound ran dry): go on from here at
    // the proper pace with a fresh cushion of silence instead of rushing.
    s.origin_ms = wall - virtual_ms;
    s.pad_audio_to_latency();
  }
  const double target = s.origin_ms + virtual_ms;
  SDL_Event event;
  for (;;) {
    wall = WallMs();
    if (wall - s.last_pump_ms >= kPumpIntervalMs) {
      s.last_pump_ms = wall;
      SDL_PumpEvents();
    }
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      s.handle(event, machine);
    wall = WallMs();
    if ((s.picture_new || s.redraw) && wall - s.last_render_ms >= s.refresh_ms * 0.9)
      s.render(wall);
    const double remaining = target - wall;
    if (remaining < 1.0) break;
    uint32_t slice = uint32_t(remaining);
    if (s.picture_new || s.redraw) {
      const double until_render = s.last_render_ms + s.refresh_ms - wall;
      if (until_render >= 1.0 && until_render < slice) slice = uint32_t(until_render);
    }
    if (slice > kMaxSleepSliceMs) slice = kMaxSleepSliceMs;
    // A plain sleep: waiting on the event queue would poll the display
    // every millisecond. Events are taken at the top of the next slice.
    SDL_Delay(slice);
  }
}

void SdlHost::present(const uint8_t* indices, const uint8_t* palette16, uint64_t) {
  if (!impl_) return;
  std::memcpy(impl_->indices, indices, sizeof impl_->indices);
  std::memcpy(impl_->palette, palette16, sizeof impl_->palette);
  impl_->picture_new = true;
}

bool SdlHost::wants_audio() const { return impl_ && impl_->audio; }

void SdlHost::audio(const int16_t* samples, size_t count) {
  if (!impl_ || !impl_->audio) return;
  Impl& s = *impl_;
  if (s.started && s.queued_ms() == 0) s.pad_audio_to_latency();
  SDL_QueueAudio(s.audio, samples, uint32_t(count * 2));
  // While a speaker loop plays (interrupts off), nothing else waits: the sound
  // queue sets the pace. Every other wait is paced by on_time.
  // A device that stops taking sound must not hold the program for ever.
  if (!s.machine || s.machine->interrupts_enabled()) return;
  const uint32_t limit = kLatencyMs + kAudioSlackMs;
  const uint32_t queued = s.queued_ms();
  if (queued <= limit) return;
  const double deadline = WallMs() + (queued - limit) + 100.0;
  // The window's events wait in SDL's queue like keys behind the loop, but
  // pumping keeps the window answering its window manager meanwhile.
  for (uint32_t now = s.queued_ms(); now > limit && WallMs() < deadline; now = s.queued_ms()) {
    SDL_PumpEvents();
    const uint32_t excess = now - limit;
    SDL_Delay(excess < 2 ? 1 : (excess < kMaxSleepSliceMs ? excess : kMaxSleepSliceMs));
  }
}

}  // namespace qx

// SPDX-License-Identifier: MIT
// The machine in a window: the picture at 4:3, the speaker through the
// default audio device, the keyboard as PC scan codes, and the virtual clock
// held to the sound device (or, without one, to the wall clock) by sleeping.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/hosts/pc_keys.h"
#include "platform/hosts/stop_signals.h"
#include "platform/machine/machine.h"
#include "platform/sdl/lost_display.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_scaler.h"

namespace qx {

namespace {

constexpr int kWidth = kScreenWidth;
constexpr int kHeight = kScreenHeight;
constexpr uint32_t kMaxSleepSliceMs = 10;
// The program steps time hundreds of times a second; asking the display for
// events at each step would cost more than everything else the window does.
constexpr double kPumpIntervalMs = 4.0;
// Room left for the window manager's title bar and frame when the default
// size is chosen from the usable part of the desktop.
constexpr int kFrameAllowance = 48;
constexpr double kAltCheckMs = 250.0;

double WallMs() {
  return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

// Without a session message bus, the bus library SDL uses would start one
// of its own for the display (a daemon that outlives the program) and
// spend the time doing it; nothing the window does needs a bus.
void KeepFromStartingAMessageBus() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    struct stat bus {};
    if (stat((std::string(runtime) + "/bus").c_str(), &bus) == 0) return;  // found without help
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// The display that could not be opened, as the user named it.
const char* DisplayName() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* name = std::getenv(variable); name && *name) return name;
  return nullptr;
}

bool ReportNoDisplay() {
  if (const char* name = DisplayName())
    std::fprintf(stderr, "quavex: cannot open display %s\n", name);
  else
    std::fprintf(stderr, "quavex: no display to open a window on (DISPLAY is not set)\n");
  return false;
}

// The largest whole multiple of 640 x 480 that fits the usable part of the
// desktop (at least 640 x 480).
SDL_Point DefaultWindowSize() {
  SDL_Rect usable{0, 0, kScreenWidth, kFullColumnsHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  int k = usable.w / kScreenWidth;
  const int k_high = (usable.h - kFrameAllowance) / kFullColumnsHeight;
  if (k_high < k) k = k_high;
  if (k < 1) k = 1;
  return {kScreenWidth * k, kFullColumnsHeight * k};
}

void SetIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(WindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

struct SdlHost::Impl {
  SDL_Window* window = nullptr;
  SdlAudio audio;
  bool picture_new = false;  // present() gave a picture not yet on screen
  // Alt was held when the window opened and its release is still awaited.
  bool alt_from_start = false;
  bool alt_delivered = false;
  double last_alt_check_ms = -1e9;
  bool redraw = true;  // the whole window needs drawing
  double last_render_ms = -1e9;
  double last_pump_ms = -1e9;  // the display is asked for events at most this often
  double refresh_ms = 1000.0 / 60;
  uint8_t indices[kWidth * kHeight] = {};  // the last picture given
  uint8_t palette[16] = {};
  uint8_t shown[kWidth * kHeight] = {};  // the picture in the window
  uint8_t shown_palette[16] = {};
  WindowScaler scaler;
  SDL_Rect rects[kHeight] = {};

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
    const bool palette_shows = palette_change_shows();
    const bool all = redraw || palette_shows;
    bool changed = palette_shows;  // the window shows something new
    if (redraw) {
      scaler.fit(surface->w, surface->h);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / 4;
    // Window rows in runs: a changed source row reaches into the window rows
    // it shares with its neighbours, so runs of rows are drawn together.
    int count = 0;
    int run_first = -1, run_end = -1;
    auto flush = [&] {
      if (run_first < 0) return;
      scaler.draw_rows(indices, colours, pixels, pitch, run_first, run_end);
      rects[count++] =
          SDL_Rect{scaler.x0(), scaler.y0() + run_first, scaler.width(), run_end - run_first};
      run_first = -1;
    };
    for (int row = 0; row < kHeight; ++row) {
      const bool row_changed =
          std::memcmp(indices + row * kWidth, shown + row * kWidth, kWidth) != 0;
      changed = changed || row_changed;
      if (row_changed) std::memcpy(shown + row * kWidth, indices + row * kWidth, kWidth);
      if (!all && !row_changed) continue;
      const int first = scaler.first_row_of(row), end = scaler.end_row_of(row);
      if (first >= end) continue;
      if (run_first >= 0 && first <= run_end) {
        if (end > run_end) run_end = end;
        continue;
      }
      flush();
      run_first = first, run_end = end;
    }
    flush();
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (redraw)
      SDL_UpdateWindowSurface(window);
    else if (count > 0)
      SDL_UpdateWindowSurfaceRects(window, rects, count);
    std::memcpy(shown_palette, palette, sizeof palette);
    // Only a picture that looks new holds the next one back to the display's
    // refresh: the graphics mode's black page, given just as the window is
    // first drawn black, lets the first real picture through at once.
    if (changed) last_render_ms = now_ms;
    picture_new = redraw = false;
  }
  // Whether a palette register that the picture uses has changed (the
  // others change nothing that is seen).
  bool palette_change_shows() const {
    if (std::memcmp(palette, shown_palette, sizeof palette) == 0) return false;
    uint16_t registers = 0;
    for (int i = 0; i < 16; ++i)
      if (palette[i] != shown_palette[i]) registers = uint16_t(registers | 1u << i);
    for (const uint8_t index : indices)
      if (registers >> (index & 15) & 1) return true;
    return false;
  }
  void handle(const SDL_Event& event, Machine& m) {
    switch (event.type) {
      case SDL_QUIT:
        m.request_close();  // the machine ends the run at its next wait
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key repeats as further make codes, as the keyboard's typematic does.
        // SDL's scancodes are the keys' USB usages.
        if (const uint8_t code = PcScanCodeForUsb(uint16_t(event.key.keysym.scancode)))
          m.key_event(event.type == SDL_KEYUP ? uint8_t(code | scan::kReleaseBit) : code);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m.release_all_keys();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw = true;
        break;
      default:
        break;
    }
  }
  // An Alt held from the start reaches the machine like any key; its
  // release is looked for a few times a second until it comes.
  void follow_alt_from_start(Machine& m, double wall) {
    if (!alt_from_start) return;
    if (!alt_delivered) {
      alt_delivered = true;
      m.key_event(scan::kAlt);
      return;
    }
    if (wall - last_alt_check_ms < kAltCheckMs) return;
    last_alt_check_ms = wall;
    if (AltHeld(window)) return;
    alt_from_start = false;
    m.key_event(uint8_t(scan::kAlt | scan::kReleaseBit));
  }
  // Sleeps until the pacer lets the virtual clock stand where the machine
  // is. Between slices the window answers its window manager; it takes key
  // and window events and shows new pictures only when `take_events` (not
  // while a speaker loop runs with interrupts off: its keys wait, as on the
  // real machine, and there is no new picture).
  void wait(Machine& m, bool take_events) {
    AudioPacer& pacer = audio.pacer();
    pacer.hurry(!m.in_graphics());  // nothing to watch yet
    SDL_Event event;
    for (;;) {
      double wall = WallMs();
      if (wall - last_pump_ms >= kPumpIntervalMs) {
        last_pump_ms = wall;
        SDL_PumpEvents();
      }
      if (take_events) {
        follow_alt_from_start(m, wall);
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
          handle(event, m);
        wall = WallMs();
        if ((picture_new || redraw) && wall - last_render_ms >= refresh_ms * 0.9) render(wall);
      }
      wall = WallMs();
      audio.report(wall);
      const double remaining = pacer.wall_ms_for(m.now_ms(), wall) - wall;
      if (remaining < 1.0) break;
      uint32_t slice = uint32_t(remaining);
      if (take_events && (picture_new || redraw)) {
        const double until_render = last_render_ms + refresh_ms - wall;
        if (until_render >= 1.0 && until_render < slice) slice = uint32_t(until_render);
      }
      if (slice > kMaxSleepSliceMs) slice = kMaxSleepSliceMs;
      // A plain sleep: waiting on the event queue would poll the display
      // every millisecond. Events are taken at the top of the next slice.
      SDL_Delay(slice);
    }
  }
};

SdlHost::SdlHost() = default;
SdlHost::~SdlHost() { close(); }

bool SdlHost::open() {
  if (impl_) return true;
  KeepFromStartingAMessageBus();
  // Drawn by the CPU into the window's own surface, never through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SIGINT and SIGTERM are the program's (platform/stop_signals.h): SDL would
  // make them a closed window, which ends with exit code 0.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool asked_by_name = asked && *asked;
  if (!asked_by_name) {
    if (!DisplayName()) return ReportNoDisplay();
    // A display named by DISPLAY alone is an X display: no other kind is
    // tried (the Wayland library would complain on the terminal first).
    if (!std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return ReportNoDisplay();
  // Without a display server SDL may fall back to drawing nowhere; that is
  // no window for the user unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible =
      driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && !asked_by_name) {
    SDL_Quit();
    return ReportNoDisplay();
  }
  CatchLostX11Display(DisplayName());
  impl_ = std::make_unique<Impl>();
  // 4:3 like the monitor the 350-line mode filled, so the pixels are taller than wide.
  const SDL_Point size = DefaultWindowSize();
  impl_->window = SDL_CreateWindow("Quavex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                   size.y, SDL_WINDOW_RESIZABLE);
  SDL_Surface* surface = impl_->window ? SDL_GetWindowSurface(impl_->window) : nullptr;
  if (!surface || surface->format->BytesPerPixel != 4) {
    std::fprintf(stderr, "quavex: cannot open the window (%s)\n",
                 surface ? "it has no 32-bit pixels" : SDL_GetError());
    close();
    return false;
  }
  SetIcon(impl_->window);
  impl_->alt_from_start = AltHeld(impl_->window);
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    impl_->refresh_ms = 1000.0 / mode.refresh_rate;
  // Black until the program shows something (which may be at once, and is
  // then drawn in full).
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(impl_->window);
  impl_->audio.open(WallMs());
  return true;
}

void SdlHost::close() {
  if (!impl_) return;
  impl_->audio.close();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  impl_.reset();
  SDL_Quit();
}

void SdlHost::on_time(Machine& machine) {
  if (!impl_) return;
  impl_->wait(machine, true);
  // A stop signal ends the program in order at its next wait.
  if (const int signal_number = StopSignal()) machine.request_close(signal_number);
}

// While a speaker loop plays (interrupts off), nothing else waits: the
// sound sets the pace. Every other wait is paced in on_time.
void SdlHost::keep_pace(Machine& machine) {
  if (impl_) impl_->wait(machine, false);
}

void SdlHost::present(const uint8_t* indices, const uint8_t* palette16, uint64_t) {
  if (!impl_) return;
  std::memcpy(impl_->indices, indices, sizeof impl_->indices);
  std::memcpy(impl_->palette, palette16, sizeof impl_->palette);
  impl_->picture_new = true;
}

bool SdlHost::wants_audio() const { return impl_ && impl_->audio.active(); }

void SdlHost::audio(const int16_t* samples, size_t count) {
  if (impl_) impl_->audio.give(samples, count, WallMs());
}

}  // namespace qx

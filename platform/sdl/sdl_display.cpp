// SPDX-License-Identifier: MIT
#include "platform/sdl/sdl_display.h"

#include <SDL_syswm.h>  // the X11 headers with it, kept to this file and the keyboard's
#include <poll.h>

namespace qx {

DisplayWait::DisplayWait([[maybe_unused]] SDL_Window* window) {
#if defined(QX_HAVE_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    x_display_ = info.info.x11.display;
#endif
}

bool DisplayWait::wait(int ms) {
  if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
#if defined(QX_HAVE_X11)
  if (x_display_) {
    auto* display = static_cast<Display*>(x_display_);
    // Events Xlib has read already (while the window drew, say) are not on
    // the connection any more.
    if (XEventsQueued(display, QueuedAlready) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      if (poll(&connection, 1, ms) <= 0) return false;
    }
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  }
#endif
  return SDL_WaitEventTimeout(nullptr, ms) == 1;
}

}  // namespace qx

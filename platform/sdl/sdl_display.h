// SPDX-License-Identifier: MIT
// Sleeping until the display has something to say: on X, a wait on the
// display's connection itself, so that the window asks the server for
// events only when some arrived; elsewhere SDL's own wait.
#pragma once

#include <SDL.h>

namespace qx {

class DisplayWait {
 public:
  explicit DisplayWait(SDL_Window* window);
  // Sleeps at most `ms`; true when events came (they are then in SDL's
  // queue), false when the time passed.
  bool wait(int ms);

 private:
  void* x_display_ = nullptr;  // the X connection, when the window is on X
};

}  // namespace qx

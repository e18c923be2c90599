// SPDX-License-Identifier: MIT
#include "platform/sdl/lost_display.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace qx {
namespace {

// The message, made before it is needed: the handler only writes it.
char g_message[256] = "quavex: lost the connection to the display\n";
void (*g_last_words)(void*) = nullptr;
void* g_last_words_context = nullptr;

// Xlib's handler type: int (*)(Display*); it must not return.
extern "C" int OnLostDisplay(void*) {
  const ssize_t written = write(STDERR_FILENO, g_message, std::strlen(g_message));
  (void)written;
  // Xlib calls this on the thread whose call found the connection gone, the
  // program's own, between its steps: its data is whole and may be saved.
  if (auto last_words = g_last_words) {
    g_last_words = nullptr;
    last_words(g_last_words_context);
  }
  _exit(1);
}

}  // namespace

void SetLostDisplayLastWords(void (*last_words)(void*), void* context) {
  g_last_words = last_words;
  g_last_words_context = context;
}

void CatchLostX11Display(const char* display_name) {
  if (display_name && *display_name)
    std::snprintf(g_message, sizeof g_message, "quavex: lost the connection to the display %s\n",
                  display_name);
  // Only an Xlib already in the process: SDL loads it when it takes X11.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler")))
    set(OnLostDisplay);
  dlclose(xlib);  // the reference RTLD_NOLOAD took; SDL keeps its own
}

}  // namespace qx

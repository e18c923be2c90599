#include "files/menus.h"

#include "shell/quavex.h"

namespace qx {
void F10Menu(Quavex&) {}
void SaveMenu(Quavex&) {}
void LoadMenu(Quavex&) {}
bool ConfirmUnsaved(Quavex&) { return true; }
bool ConfirmOverwrite(Quavex&, const char*) { return true; }
}  // namespace qx

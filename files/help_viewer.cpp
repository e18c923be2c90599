#include "files/help_viewer.h"

#include "shell/quavex.h"

namespace qx {
void HelpViewer(Quavex&) {}
}  // namespace qx

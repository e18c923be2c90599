#include "screen/title_picture.h"

#include "shell/quavex.h"

namespace qx {
void DrawTitlePicture(Quavex&) {}
}  // namespace qx

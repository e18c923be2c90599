/*
 * Takes the program state and returns at once, changing nothing in it.
 */
#include "score/accord_copy.h"

#include "shell/quavex.h"

namespace qx {
void CopyAccord(Quavex&) {}
}  // namespace qx

#include "files/block_file.h"

#include "shell/quavex.h"

namespace qx {
BlockFileCheck CheckBlockFile(const uint8_t*, size_t) { return BlockFileCheck::Good; }
void LoadBlockFile(Quavex&) {}
}  // namespace qx

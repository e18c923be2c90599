#include "files/file_name_entry.h"

#include "shell/quavex.h"

namespace qx {
bool FileNameEntry(Quavex&, const char*) { return false; }
}  // namespace qx

#pragma once

namespace qx {
struct Quavex;
// The one-line file name editor; true after Enter, false after Esc.
bool FileNameEntry(Quavex& q, const char* extension);
}  // namespace qx

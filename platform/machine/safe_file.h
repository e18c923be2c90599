// SPDX-License-Identifier: MIT
// The files a user gives and keeps: read whole, and written so that a
// failure at any step never leaves a partial file under its name nor damages
// the file that was there.
#pragma once

#include <cstddef>
#include <string>

namespace qx {

// Writes `size` bytes as the file at `path`: into a new temporary file in
// the same directory (created exclusively, with the permissions the umask
// gives), flushed to the disk, then renamed over `path`, and the directory
// flushed so that the rename itself lasts. On a failure the temporary file
// is removed and the old file is as it was. A directory, a file that refuses
// writing (no write permission) or anything else but a regular file under
// the name is refused before anything is written.
//
// Returns 0, or the errno of the step that failed: EISDIR for a directory in
// the way, EACCES for a read-only file, EINVAL for a name that is no regular
// file (a device, a FIFO).
int WriteFileSafely(const char* path, const void* bytes, size_t size);

// Reads the whole file at `path` into `bytes`: 0, or the errno of the
// failure (EISDIR for a directory).
int ReadWholeFile(const char* path, std::string& bytes);

}  // namespace qx

// SPDX-License-Identifier: MIT
// DOS files, read only: DOS names become paths below the data directory.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/machine/dos_names.h"
#include "platform/machine/host.h"
#include "platform/machine/machine.h"
#include "platform/machine/safe_file.h"

namespace qx {

namespace {

constexpr size_t kPathBytes = PATH_MAX;

// Appends "/" and `part` (of `length` bytes) to `path`; false when it does not fit.
bool AppendComponent(char* path, size_t size, const char* part, size_t length) {
  const size_t used = strlen(path);
  if (used + 1 + length + 1 > size) return false;
  path[used] = '/';
  memcpy(path + used + 1, part, length);
  path[used + 1 + length] = '\0';
  return true;
}

bool Exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

// Replaces the last component of `path` (starting at `start`) by the entry
// of its directory that it means as a DOS name, if any.
void MatchCaseInsensitively(char* path, size_t start) {
  char entry[NAME_MAX + 1];
  path[start - 1] = '\0';  // the directory alone
  const bool found = MatchDosName(start == 1 ? "/" : path, path + start, entry, sizeof entry);
  path[start - 1] = '/';
  // Same length, as only letter case differs.
  if (found) memcpy(path + start, entry, strlen(entry));
}

// "." and ".." are directories; any other component that begins with a point
// has no base name, which no DOS file lacks: it is what an empty name, or
// one ending in "\", becomes with its extension (".snd").
bool IsDosComponent(const char* part, size_t length) {
  if (part[0] != '.') return true;
  return length == 1 || (length == 2 && part[1] == '.');
}

// A file without any write permission is read-only even for a superuser,
// as a DOS file with the read-only attribute is.
bool WritableRegularFile(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && access(path, W_OK) == 0;
}

}  // namespace

bool MatchDosName(const char* dir, const char* name, char* out, size_t out_size) {
  char path[kPathBytes];
  const size_t name_length = strlen(name);
  if (name_length + 1 > out_size) return false;
  if (std::snprintf(path, sizeof path, "%s/%s", dir, name) < int(sizeof path) && Exists(path)) {
    memcpy(out, name, name_length + 1);
    return true;
  }
  DIR* listing = opendir(dir);
  if (!listing) return false;
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    if (strcasecmp(entry->d_name, name) != 0) continue;
    if (!found || strcmp(entry->d_name, out) < 0) {
      memcpy(out, entry->d_name, name_length + 1);  // same length: only case differs
      found = true;
    }
  }
  closedir(listing);
  return found;
}

// A drive prefix "x:" is dropped and "\" separates directories. A name from
// the root ("\music\a.snd") starts at the data directory, which plays the
// part of the drive: nothing outside the data directory is reached by the
// root. Relative names with ".." keep their DOS meaning; every file is only
// ever opened for reading.
bool Machine::resolve_path(FileArea area, const char* dos_name, char* out, size_t out_size) const {
  if (!dos_name || out_size == 0) return false;
  const char* dir =
      area == FileArea::Work && config_.work_dir ? config_.work_dir : config_.data_dir;
  if (!dir || !*dir) dir = ".";
  size_t length = strlen(dir);
  if (length + 1 > out_size) return false;
  memcpy(out, dir, length + 1);
  while (length > 1 && out[length - 1] == '/') out[--length] = '\0';
  const char* name = dos_name;
  if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') name += 2;
  bool any = false;
  while (*name) {
    while (*name == '\\' || *name == '/') ++name;
    const char* end = name;
    while (*end && *end != '\\' && *end != '/') ++end;
    if (end == name) break;
    if (!IsDosComponent(name, size_t(end - name))) return false;
    if (!AppendComponent(out, out_size, name, size_t(end - name))) return false;
    const size_t start = strlen(out) - size_t(end - name);
    MatchCaseInsensitively(out, start);  // the exact name first
    any = true;
    name = end;
  }
  return any;
}

int Machine::open_file(FileArea area, const char* dos_name) {
  char path[kPathBytes];
  if (!resolve_path(area, dos_name, path, sizeof path)) {
    events_.file(dos_name ? dos_name : "", "", false);
    return -1;
  }
  int slot = 0;
  while (slot < kMaxFiles && fds_[slot] >= 0) ++slot;
  int fd = -1;
  // Only a regular file is a DOS file: a device, FIFO or socket is refused
  // from its type before it is opened, as opening one can have effects of its
  // own (a tape rewinds, a pipe's writer sees a reader).
  struct stat info;
  if (slot < kMaxFiles && stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
    // Checked again on what was opened, should the name have changed hands
    // meanwhile; non-blocking so that even then a pipe cannot hold the program.
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
      close(fd);
      fd = -1;
    }
  }
  events_.file(dos_name, path, fd >= 0);
  if (fd < 0) return -1;
  fds_[slot] = fd;
  return slot;
}

long Machine::read_file(int handle, void* buffer, size_t bytes) {
  if (handle < 0 || handle >= kMaxFiles || fds_[handle] < 0) return -1;
  for (;;) {
    const ssize_t got = read(fds_[handle], buffer, bytes);
    if (got >= 0) return long(got);
    if (errno != EINTR) return -1;
  }
}

Machine::~Machine() {
  for (int handle = 0; handle < kMaxFiles; ++handle) close_file(handle);
}

void Machine::close_file(int handle) {
  if (handle < 0 || handle >= kMaxFiles || fds_[handle] < 0) return;
  close(fds_[handle]);
  fds_[handle] = -1;
}

bool Machine::file_accepts_writing(FileArea area, const char* dos_name) {
  char path[kPathBytes];
  if (!resolve_path(area, dos_name, path, sizeof path)) return false;
  return WritableRegularFile(path);
}

int Machine::save_file(FileArea area, const char* dos_name, const void* bytes, size_t size,
                       Replace replace) {
  char path[kPathBytes];
  if (!resolve_path(area, dos_name, path, sizeof path)) {
    events_.file_saved(dos_name ? dos_name : "", "", ENOENT);
    return ENOENT;
  }
  const int error = host_.save_file(path, bytes, size, replace);
  events_.file_saved(dos_name, path, error);
  return error;
}

int Host::save_file(const char* path, const void* bytes, size_t size, Replace replace) {
  return WriteFileSafely(path, bytes, size, replace);
}

}  // namespace qx

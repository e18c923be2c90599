// SPDX-License-Identifier: MIT
#include "tools/quavex_record/frames_folder.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qx {
namespace {

// Takes over a folder for numbered PNG frames and hands out each frame's path.
// FramesFolderRefusal() checks a folder without changing it; prepare() lists it again, since its
// content may have changed, then deletes the earlier frames and lays out the path buffer. Both go
// through ListFrames(), so they judge entries by the same rule. path_of() writes into that buffer,
// so prepare() must have succeeded first.
constexpr size_t kNumberDigits = 20;  // the most a 64-bit frame number has
constexpr const char* kExtension = ".png";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entries of `dir`: the earlier frames in `frames`, the first other
// entry in `stranger`. False when it cannot be read.
bool ListFrames(const std::string& dir, std::vector<std::string>& frames, std::string& stranger) {
  DIR* listing = opendir(dir.c_str());
  if (!listing) return false;
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const std::string path = dir + "/" + name;
    struct stat file;
    // lstat() does not follow links, so a symbolic link or a folder named like a frame counts as a
    // stranger and is never deleted.
    if (IsFrameName(name) && lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
      frames.push_back(path);
    } else {
      stranger = name;
      // One stranger is enough to refuse the folder, so `frames` may be incomplete here and must
      // not be used.
      break;
    }
  }
  closedir(listing);
  return true;
}

std::string HoldsAStranger(const std::string& dir, const std::string& stranger) {
  return "--frames " + Quoted(dir) + " holds " + Quoted(stranger) +
         ", which is not a frame of an earlier run: give an empty or a new folder";
}

}  // namespace

bool IsFrameName(const char* name) {
  size_t digits = 0;
  while (name[digits] >= '0' && name[digits] <= '9') ++digits;
  // strcmp() runs to the end of the name: "000123.png" passes, "12345.png" and "000123.png.bak" do
  // not.
  return digits >= 6 && std::strcmp(name + digits, kExtension) == 0;
}

std::string FramesFolderRefusal(const std::string& dir) {
  // The two ones are for the "/" and the closing NUL, which PATH_MAX counts: a PATH_MAX of 4096
  // leaves 4070 bytes.
  const size_t longest = PATH_MAX - 1 - 1 - kNumberDigits - std::strlen(kExtension);
  if (dir.size() > longest)
    return "--frames " + Quoted(dir.substr(0, 40) + "...") + " is too long a path for its frames " +
           "(at most " + std::to_string(longest) + " bytes)";
  struct stat info;
  if (stat(dir.c_str(), &info) != 0) return "";  // made before the run
  if (!S_ISDIR(info.st_mode)) return "--frames " + Quoted(dir) + " is not a folder";
  std::vector<std::string> frames;
  std::string stranger;
  // An unreadable folder passes here; prepare() reports it.
  if (ListFrames(dir, frames, stranger) && !stranger.empty()) return HoldsAStranger(dir, stranger);
  return "";
}

bool FramesFolder::prepare(const std::string& dir, std::string& why) {
  dir_ = dir;
  if (!IsFolder(dir)) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
      why = "cannot make the --frames folder " + Quoted(dir) + ": " + error.message();
      return false;
    }
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    why = "cannot write into the --frames folder " + Quoted(dir) + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> frames;
  std::string stranger;
  if (!ListFrames(dir, frames, stranger)) {
    why = "cannot read the --frames folder " + Quoted(dir) + ": " + std::strerror(errno);
    return false;
  }
  if (!stranger.empty()) {  // come since the options were checked
    why = HoldsAStranger(dir, stranger);
    return false;
  }
  // Deleting starts only after the whole listing has passed, so a refused folder keeps all its
  // files.
  for (const std::string& frame : frames) {
    // A frame that has already gone is as good as removed.
    if (unlink(frame.c_str()) != 0 && errno != ENOENT) {
      why = "cannot remove the earlier frame " + Quoted(frame) + ": " + std::strerror(errno);
      return false;
    }
  }
  path_.assign(dir.begin(), dir.end());
  path_.push_back('/');
  number_at_ = path_.size();
  // For "out", number_at_ is 4 and the buffer 4 + 20 + 4 + 1 = 29 bytes.
  path_.resize(number_at_ + kNumberDigits + std::strlen(kExtension) + 1, '\0');
  return true;
}

const char* FramesFolder::path_of(uint64_t number) {
  // Six digits is a minimum: 7 gives "000007.png", 1234567 gives "1234567.png". Only the part
  // after the "/" is rewritten.
  std::snprintf(path_.data() + number_at_, path_.size() - number_at_, "%06llu%s",
                static_cast<unsigned long long>(number), kExtension);
  return path_.data();
}

}  // namespace qx

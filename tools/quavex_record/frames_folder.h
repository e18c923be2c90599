// SPDX-License-Identifier: MIT
// The --frames folder: made when it is not there; one that holds files is
// taken only when they are all an earlier run's frames (NNNNNN.png and
// nothing else), which are removed first, so that no old frame stands among
// the new ones. Each frame's path is built in a buffer made once, long
// enough for any frame number: nothing is cut, nothing allocated per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// Why `dir` cannot take the frames of a run (a path too long for them, not
// a folder, a file in it that is no earlier frame), or "" when it can; tells
// nothing of what only trying can show (a folder that cannot be read).
std::string FramesFolderRefusal(const std::string& dir);

class FramesFolder {
 public:
  // Before the run: makes the folder, or removes the earlier run's frames
  // from it. False with the one-line reason when it cannot.
  bool prepare(const std::string& dir, std::string& why);
  // The path of frame `number`, valid until the next call.
  const char* path_of(uint64_t number);
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::vector<char> path_;  // dir_, "/", then room for the number and ".png"
  size_t number_at_ = 0;
};

// A frame's name: six digits or more and ".png".
bool IsFrameName(const char* name);

}  // namespace qx

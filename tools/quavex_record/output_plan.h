// SPDX-License-Identifier: MIT
// Where a recording's outputs go, checked before anything is written: no
// two outputs on one file, none on a file the program reads, each in a
// folder that is there. A file is the same file by its path (its folder
// resolved through links) or, when it exists, by its device and inode, so
// links and hard links do not hide a collision.
#pragma once

#include <string>
#include <vector>

namespace qx {

struct PlannedOutput {
  enum class Kind { File, Folder };
  std::string option;  // "--state", as the user gave it
  std::string path;    // the file (PREFIX0.png for --pages), or the folder for --frames
  Kind kind = Kind::File;
};

// The outputs of a run against each other and against what the program reads
// from data_dir: its help file and block files, found as the program finds
// them (whatever their letter case), and any file named in `inputs`. Returns
// "" when they can be written side by side, else the one-line reason.
std::string OutputCollision(const std::vector<PlannedOutput>& outputs, const std::string& data_dir,
                            const std::vector<std::string>& inputs = {});

}  // namespace qx

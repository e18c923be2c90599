// SPDX-License-Identifier: MIT
// An output written whole at the end of a run (the state, the pictures).
// Its temporary file is made beside it before the run, so a folder that
// refuses it is found then and not after a long run; at the end it is
// filled, flushed to the disk and renamed over the name, so the name holds
// either the old file or the new one, never a part. What is not a regular
// file (a terminal, a pipe, /dev/null, /dev/stdout) is written in place.
#pragma once

#include <cstdio>
#include <string>

namespace qx {

class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile() { abandon(); }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Before the run: makes the temporary file (or opens what is written in
  // place). False with the reason in `why` (errno's words) when it cannot.
  bool prepare(const std::string& path, std::string& why);
  bool prepared() const { return file_ != nullptr; }
  // At the end: where the contents go.
  FILE* file() const { return file_; }
  // Flushes, closes and puts the file under its name. False with the reason
  // when any step failed; the old file under the name is then left whole.
  bool commit(std::string& why);
  // Takes the temporary file away (the name keeps what it held).
  void abandon();

 private:
  FILE* file_ = nullptr;
  std::string target_;     // the name the file takes (a link's target: the link stays)
  std::string temporary_;  // empty when written in place
};

}  // namespace qx

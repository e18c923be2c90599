// SPDX-License-Identifier: MIT
// A fresh directory of the test's own, removed with everything in it at the
// end (also what a test made read-only or unreadable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::test {

class TempDir {
 public:
  TempDir();  // fails the test (and throws) when no directory can be made
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of an entry of the directory.
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write_text(const std::string& name, const std::string& text) const;
  void copy_in(const std::string& from_path, const std::string& name) const;

  const std::string path;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
// The names in a directory (hidden ones too), sorted.
std::vector<std::string> Entries(const std::string& dir);
std::string ReadText(const std::string& path);

}  // namespace qx::test

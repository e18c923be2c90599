// SPDX-License-Identifier: MIT
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qx::test {

namespace fs = std::filesystem;

namespace {
// Makes a uniquely named directory under the system's temporary one, lets tests fill and read it,
// and deletes it with the TempDir object. The name is made in the initializer because `path` is
// const; mkdtemp replaces the X's in the string's own buffer. The free functions work on any path.
std::string MakeDirectory() {
  std::string name = (fs::temp_directory_path() / "quavex-test-XXXXXX").string();
  if (!mkdtemp(name.data())) {
    ADD_FAILURE() << "cannot make a temporary directory from " << name;
    throw std::runtime_error("mkdtemp failed");
  }
  return name;
}
}  // namespace

TempDir::TempDir() : path(MakeDirectory()) {}

// Permissions are widened on each entry before the walk steps into it, so a locked directory can
// be listed by then. Errors go to `ignored`, since an exception leaving a destructor would end the
// process.
TempDir::~TempDir() {
  std::error_code ignored;
  // Make anything a test locked readable again, so it can be removed.
  for (auto it = fs::recursive_directory_iterator(path, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

void TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(*this / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void TempDir::write_text(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of the statement, so the text is in the file on return.
  std::ofstream(*this / name, std::ios::binary) << text;
}

void TempDir::copy_in(const std::string& from_path, const std::string& name) const {
  // Without overwrite_existing, a name already present would make this throw.
  fs::copy_file(from_path, *this / name, fs::copy_options::overwrite_existing);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  // A file that cannot be opened reads as empty, with no error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qx::test

// SPDX-License-Identifier: MIT
#include "shell/data_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/hosts/executable_directory.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A scratch tree: a working directory, an installed bin/ and share/quavex,
// a build tree with share/, and a directory the program was built for.
struct Tree {
  test::TempDir temp;
  fs::path root = temp.path;
  fs::path previous = fs::current_path();
  Tree() {
    for (const char* d : {"work", "prefix/bin", "prefix/share/quavex", "build/share", "built_for"})
      fs::create_directories(root / d);
    fs::current_path(root / "work");
  }
  ~Tree() { fs::current_path(previous); }
  void put(const char* dir, const char* name) { std::ofstream(root / dir / name) << "x"; }
  std::string at(const char* dir) const { return (root / dir).string(); }
};

TEST(DataDirectory, CurrentDirectoryFirstThenBesideTheExecutableThenTheBuiltInPlace) {
  {
    Tree t;
    t.put("work", "qvx.hlp");
    t.put("prefix/share/quavex", "qvx.hlp");
    EXPECT_EQ(FindDataDirectory(t.at("prefix/bin"), t.at("built_for")), ".");
  }
  {
    Tree t;  // an installation under any prefix
    t.put("prefix/share/quavex", "gaudeamu.snd");
    t.put("built_for", "qvx.hlp");
    EXPECT_EQ(FindDataDirectory(t.at("prefix/bin"), t.at("built_for")),
              t.at("prefix/bin") + "/../share/quavex");
  }
  {
    Tree t;  // the build tree: the executable with share/ beside it
    t.put("build/share", "qvx.hlp");
    EXPECT_EQ(FindDataDirectory(t.at("build"), t.at("built_for")), t.at("build") + "/share");
  }
  {
    Tree t;
    t.put("built_for", "qvx.hlp");
    EXPECT_EQ(FindDataDirectory(t.at("prefix/bin"), t.at("built_for")), t.at("built_for"));
    EXPECT_EQ(FindDataDirectory("", t.at("built_for")), t.at("built_for"));
  }
  {
    Tree t;  // the files as copied from a DOS disk, in capitals
    t.put("work", "QVX.HLP");
    t.put("work", "GAUDEAMU.SND");
    t.put("prefix/share/quavex", "qvx.hlp");
    EXPECT_EQ(FindDataDirectory(t.at("prefix/bin"), t.at("built_for")), ".");
  }
  {
    Tree t;  // a directory and a dangling link of the data's names are no data
    fs::create_directory(t.root / "work" / "QVX.HLP");
    fs::create_symlink(t.root / "nowhere", t.root / "work" / "gaudeamu.snd");
    t.put("prefix/share/quavex", "qvx.hlp");
    EXPECT_EQ(FindDataDirectory(t.at("prefix/bin"), t.at("built_for")),
              t.at("prefix/bin") + "/../share/quavex");
  }
  {
    Tree t;  // a link to a data file is one
    t.put("built_for", "qvx.hlp");
    fs::create_symlink(t.root / "built_for" / "qvx.hlp", t.root / "work" / "qvx.hlp");
    EXPECT_EQ(FindDataDirectory(t.at("prefix/bin"), t.at("built_for")), ".");
  }
  {
    Tree t;  // nothing anywhere: the current directory after all
    EXPECT_EQ(FindDataDirectory(t.at("prefix/bin"), t.at("built_for")), ".");
  }
}

TEST(DataDirectory, ExecutableDirectoryIsWhereThisTestRuns) {
  const std::string dir = ExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::exists(fs::path(dir) / "data_directory_test"));
}

}  // namespace
}  // namespace qx

// SPDX-License-Identifier: MIT
// The safe writer: the new file whole under the name, or the old one as it
// was, and never a temporary file left behind. Failures of the disk itself
// (full, read-only) are in the file tools' and the editor's tests, which
// run the programs on a small file system of their own.
#include "platform/machine/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

int Write(const std::string& path, const std::string& text) {
  return WriteFileSafely(path.c_str(), text.data(), text.size());
}

mode_t Mode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(SafeFile, WritesANewFileAndReplacesAnOldOneWhole) {
  const TempDir dir;
  const mode_t old_mask = umask(027);
  EXPECT_EQ(Write(dir / "tune.snd", "new"), 0);
  EXPECT_EQ(ReadText(dir / "tune.snd"), "new");
  EXPECT_EQ(Mode(dir / "tune.snd"), 0640u) << "the mode the umask gives";

  dir.write_text("old.snd", "the old file, longer than the new one");
  EXPECT_EQ(Write(dir / "old.snd", "short"), 0);
  EXPECT_EQ(ReadText(dir / "old.snd"), "short");
  EXPECT_EQ(Write(dir / "empty.snd", ""), 0);
  EXPECT_EQ(ReadText(dir / "empty.snd"), "");
  umask(old_mask);
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"empty.snd", "old.snd", "tune.snd"}));
}

TEST(SafeFile, ANameItCannotWriteLeavesEverythingAsItWas) {
  const TempDir dir;
  std::filesystem::create_directory(dir / "song.snd");
  dir.write_text("song.snd/inside", "kept");
  dir.write_text("locked.snd", "read-only");
  chmod((dir / "locked.snd").c_str(), 0444);
  mkfifo((dir / "pipe.snd").c_str(), 0644);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir / "song.snd", EISDIR},       // a directory in the way
      {dir / "song.snd/", EISDIR},      // a name that ends in a separator
      {dir / "locked.snd", EACCES},     // read-only even for a superuser
      {dir / "pipe.snd", EINVAL},       // no regular file
      {dir / "none/tune.snd", ENOENT},  // no such folder
      {dir / "locked.snd/x", ENOTDIR},  // a file where a folder should be
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Write(c.path, "new"), c.error);
  }
  EXPECT_EQ(ReadText(dir / "song.snd/inside"), "kept");
  EXPECT_EQ(ReadText(dir / "locked.snd"), "read-only");
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"locked.snd", "pipe.snd", "song.snd"}));
  EXPECT_EQ(Entries(dir / "song.snd"), std::vector<std::string>{"inside"});
}

// What the user made of the old file stays: its permissions, and a link of
// the user's own, which leads the new file to where the old one is. A link
// of anybody else's leads nowhere: it is replaced itself.
TEST(SafeFile, AnOldFilesLinkAndPermissionsStay) {
  const TempDir dir;
  std::filesystem::create_directory(dir / "kept");
  dir.write_text("kept/tune.snd", "old");
  chmod((dir / "kept/tune.snd").c_str(), 0600);
  ASSERT_EQ(symlink("kept/tune.snd", (dir / "tune.snd").c_str()), 0);
  EXPECT_EQ(Write(dir / "tune.snd", "new"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "tune.snd"));
  EXPECT_EQ(ReadText(dir / "kept/tune.snd"), "new");
  EXPECT_EQ(Mode(dir / "kept/tune.snd"), 0600u);
  EXPECT_EQ(Entries(dir / "kept"), std::vector<std::string>{"tune.snd"});

  dir.write_text("group.qvs", "old");
  chmod((dir / "group.qvs").c_str(), 0664);
  EXPECT_EQ(Write(dir / "group.qvs", "new"), 0);
  EXPECT_EQ(Mode(dir / "group.qvs"), 0664u);

  // Only a superuser can make a link of somebody else's.
  if (geteuid() != 0) return;
  dir.write_text("elsewhere.snd", "not to be touched");
  ASSERT_EQ(symlink("elsewhere.snd", (dir / "planted.snd").c_str()), 0);
  ASSERT_EQ(lchown((dir / "planted.snd").c_str(), 65534, 65534), 0);
  EXPECT_EQ(Write(dir / "planted.snd", "new"), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "planted.snd"));
  EXPECT_EQ(ReadText(dir / "planted.snd"), "new");
  EXPECT_EQ(ReadText(dir / "elsewhere.snd"), "not to be touched");
}

// A stream (a device, a pipe, a name under /dev) is written in place when
// the caller takes streams, and refused otherwise; its failures are told
// as a file's are.
TEST(SafeFile, AStreamIsWrittenInPlaceOrRefused) {
  const TempDir dir;
  mkfifo((dir / "pipe").c_str(), 0600);
  const std::string reader = "cat " + (dir / "pipe") + " > " + (dir / "heard") + " &";
  ASSERT_EQ(std::system(reader.c_str()), 0);
  EXPECT_EQ(WriteFileSafely((dir / "pipe").c_str(), "through", 7, Replace::Allowed,
                            Streams::WrittenInPlace),
            0);
  for (int tries = 0; tries < 200 && ReadText(dir / "heard") != "through"; ++tries) usleep(10000);
  EXPECT_EQ(ReadText(dir / "heard"), "through");
  EXPECT_EQ(WriteFileSafely("/dev/null", "x", 1, Replace::Allowed, Streams::WrittenInPlace), 0);
  EXPECT_EQ(WriteFileSafely("/dev/full", "x", 1, Replace::Allowed, Streams::WrittenInPlace),
            ENOSPC);
  for (const char* stream : {"/dev/null", "/dev/stdout"})
    EXPECT_EQ(WriteFileSafely(stream, "x", 1), EINVAL) << stream;
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"heard", "pipe"}));
}

// How a writer to `path` ends in a child whose calls a timer interrupts
// every 20 ms (as the recorder's stop does): 0 when `bytes` bytes were
// written and committed, 1 when it gave up with kStreamBlocked at its
// third ask and failed so again at the next write, 2 otherwise (-1 when it
// still waited after 20 s).
int InterruptedWriterEnds(const std::string& path, size_t bytes, bool gives_up) {
  const pid_t pid = fork();
  if (pid == 0) {
    struct sigaction tick = {};
    tick.sa_handler = [](int) {};  // no SA_RESTART: a blocked call ends with EINTR
    sigaction(SIGALRM, &tick, nullptr);
    const itimerval every_20_ms{{0, 20000}, {0, 20000}};
    setitimer(ITIMER_REAL, &every_20_ms, nullptr);
    static int asked = 0;
    const GiveUpWaitFn third_ask = [] { return ++asked >= 3; };
    SafeFileWriter file;
    const std::vector<char> data(bytes, 'q');
    int error = file.open(path.c_str(), Replace::Allowed, Streams::WrittenInPlace,
                          gives_up ? third_ask : nullptr);
    if (error == 0) error = file.write(data.data(), data.size());
    if (error == 0) error = file.commit();
    if (error == kStreamBlocked && asked == 3 && file.write("x", 1) == kStreamBlocked) _exit(1);
    _exit(error == 0 ? 0 : 2);
  }
  return WaitForExit(pid, 20);  // -1 for a writer that waited on
}

// A stream that blocks (a reader that has stopped reading, a FIFO that
// nobody opens) waits on across the signals that interrupt it, and is given
// up only when the caller's function says the wait is over; a regular file
// is never given up.
TEST(SafeFile, AStreamThatBlocksIsGivenUpOnlyWhenTheCallerSaysSo) {
  const TempDir dir;
  ASSERT_EQ(mkfifo((dir / "nobody").c_str(), 0600), 0);
  EXPECT_EQ(InterruptedWriterEnds(dir / "nobody", 1, true), 1) << "a FIFO that nobody opens";

  ASSERT_EQ(mkfifo((dir / "stalled").c_str(), 0600), 0);
  const int stalled = open((dir / "stalled").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(stalled, 0);
  EXPECT_EQ(InterruptedWriterEnds(dir / "stalled", 1 << 20, true), 1)
      << "a reader that reads nothing";
  close(stalled);

  // Without a give-up function it waits for its reader, who takes it all.
  ASSERT_EQ(mkfifo((dir / "slow").c_str(), 0600), 0);
  const std::string reader = "sleep 0.3; cat " + (dir / "slow") + " > " + (dir / "heard") + " &";
  ASSERT_EQ(std::system(reader.c_str()), 0);
  EXPECT_EQ(InterruptedWriterEnds(dir / "slow", 1 << 20, false), 0);
  for (int tries = 0; tries < 200 && ReadText(dir / "heard").size() < (1u << 20); ++tries)
    usleep(10000);
  EXPECT_EQ(ReadText(dir / "heard").size(), 1u << 20);

  EXPECT_EQ(InterruptedWriterEnds(dir / "regular", 8 << 20, true), 0);
  EXPECT_EQ(std::filesystem::file_size(dir / "regular"), 8u << 20);
  struct stat info {};
  for (const char* fifo : {"nobody", "stalled", "slow"}) {
    ASSERT_EQ(stat((dir / fifo).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << fifo << " stays a FIFO";
  }
}

// A file written bit by bit appears under its name only when committed; one
// never committed leaves the name as it was. Without replacing, a name that
// is taken stays as it is.
TEST(SafeFile, AFileWrittenPieceByPieceIsThereOnlyWhenCommitted) {
  const TempDir dir;
  dir.write_text("keys.txt", "old");
  {
    SafeFileWriter file;
    ASSERT_EQ(file.open((dir / "keys.txt").c_str()), 0);
    EXPECT_EQ(file.write("0 down 30\n", 10), 0);
    EXPECT_EQ(file.write("100 up 30\n", 10), 0);
    EXPECT_EQ(ReadText(dir / "keys.txt"), "old") << "not before the commit";
    EXPECT_EQ(Entries(dir.path).size(), 2u) << "the temporary file beside it";
  }
  EXPECT_EQ(ReadText(dir / "keys.txt"), "old");
  EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"keys.txt"});
  {
    SafeFileWriter file;
    ASSERT_EQ(file.open((dir / "keys.txt").c_str()), 0);
    EXPECT_EQ(file.write("0 down 30\n", 10), 0);
    EXPECT_EQ(file.commit(), 0);
  }
  EXPECT_EQ(ReadText(dir / "keys.txt"), "0 down 30\n");

  EXPECT_EQ(WriteFileSafely((dir / "keys.txt").c_str(), "x", 1, Replace::Never), EEXIST);
  EXPECT_EQ(ReadText(dir / "keys.txt"), "0 down 30\n");
  EXPECT_EQ(WriteFileSafely((dir / "new.qvs").c_str(), "x", 1, Replace::Never), 0);
  EXPECT_EQ(ReadText(dir / "new.qvs"), "x");
  EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"keys.txt", "new.qvs"}));
}

// The temporary name of another writer (or one left by a crash) is never
// opened: a file of that name stays as it is and the next name is taken.
// This process's names count up from 0, and the tests before this one take
// fewer than 40 of them.
TEST(SafeFile, ATemporaryNameThatIsTakenIsPassedOver) {
  const TempDir dir;
  const std::string pid = std::to_string(getpid());
  std::vector<std::string> planted;
  for (int n = 0; n < 40; ++n) {
    planted.push_back(".b.snd." + pid + "-" + std::to_string(n) + ".tmp");
    dir.write_text(planted.back(), "not mine");
  }
  ASSERT_EQ(Write(dir / "b.snd", "second"), 0);
  EXPECT_EQ(ReadText(dir / "b.snd"), "second");
  for (const std::string& name : planted) EXPECT_EQ(ReadText(dir / name), "not mine") << name;
  EXPECT_EQ(Entries(dir.path).size(), planted.size() + 1) << "a temporary file left behind";
}

}  // namespace
}  // namespace qx::test

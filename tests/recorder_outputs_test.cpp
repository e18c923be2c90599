// SPDX-License-Identifier: MIT
// quavex-record's outputs before and after the run: outputs that collide
// with each other or with the files the program reads are refused before
// anything is written, files written at the end are made ready before the
// run, and the --frames folder is emptied of an earlier run's frames only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "build_config.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::CommandRun;
using test::TempDir;

CommandRun RunRecordCommand(const std::string& arguments) {
  return test::RunCommand(std::string(QX_BINARY_DIR) + "/quavex-record " + arguments);
}

// Every entry below `root` with what it holds: a file's bytes, a link's
// target, a folder's mark.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    std::string& held = entries[path.string()];
    if (fs::is_symlink(it->symlink_status()))
      held = "link to " + fs::read_symlink(path).string();
    else if (it->is_directory())
      held = "folder";
    else {
      const std::vector<uint8_t> bytes = test::ReadBytes(path.string());
      held.assign(bytes.begin(), bytes.end());
    }
  }
  return entries;
}

// A copy of the data folder and a folder for the outputs, with old files,
// links and hard links in it.
struct Scene {
  TempDir data, out;
  Scene() {
    data.copy_in(std::string(QX_DATA_DIR) + "/qvx.hlp", "qvx.hlp");
    data.copy_in(std::string(QX_DATA_DIR) + "/gaudeamu.snd", "gaudeamu.snd");
    out.write_text("old", "an earlier output\n");
    fs::create_symlink(data / "qvx.hlp", out / "link_to_help");
    fs::create_hard_link(data / "gaudeamu.snd", out / "hard_link_to_block");
    fs::create_symlink(out / "target", out / "dangling");
    fs::create_directory(out / "frames");
    fs::create_directory_symlink(data.path, out / "data_link");
  }
  // "$D" and "$O" in `text` become the two folders, "$N" the data folder's name.
  std::string expand(std::string text) const {
    const std::string name = fs::path(data.path).filename().string();
    for (const auto& [mark, path] :
         {std::pair{"$D", data.path}, std::pair{"$O", out.path}, std::pair{"$N", name}})
      for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, path);
    return text;
  }
};

TEST(RecorderOutputs, OutputsThatCollideAreRefusedBeforeAnythingIsWritten) {
  const char* const cases[] = {
      // An output on a file the program reads, whatever its letter case,
      // through a link, a hard link, ".." or a linked data folder.
      "--state $D/qvx.hlp",
      "--state $D/QVX.HLP",
      "--wav $D/gaudeamu.snd",
      "--wav $D/Gaudeamu.SND",
      "--screenshot $D/other.snd",
      "--log $O/link_to_help",
      "--wav $O/hard_link_to_block",
      "--state $D/../$N/qvx.hlp",
      "--dir $O/data_link --state $D/qvx.hlp",
      "--frames $D/gaudeamu.snd",
      // Two outputs on one file: one that exists, one that does not, one
      // through a dangling link, /dev/stdout twice.
      "--wav $O/old --log $O/old",
      "--wav $O/new --log $O/new",
      "--state $O/y --screenshot $O/y",
      "--video $O/z.mp4 --wav $O/z.mp4",
      "--pages $O/p --screenshot $O/p1.png",
      "--log $O/dangling --state $O/target",
      "--log /dev/stdout --state /dev/stdout",
      "--frames $O/f --wav $O/f",
      // An output inside the --frames folder.
      "--frames $O/frames --state $O/frames/state.json",
  };
  for (const char* arguments : cases) {
    // A build without video refuses --video first, for that reason.
    if (!QX_HAVE_VIDEO && std::string(arguments).find("--video") != std::string::npos) continue;
    Scene scene;
    const std::string expanded = scene.expand(arguments);
    SCOPED_TRACE(expanded);
    const auto data_before = Snapshot(scene.data.path), out_before = Snapshot(scene.out.path);
    const CommandRun run =
        RunRecordCommand(expanded.find("--dir") == std::string::npos
                             ? "--dir " + scene.data.path + " --keys 50 " + expanded
                             : "--keys 50 " + expanded);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("quavex-record: outputs collide: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Snapshot(scene.data.path), data_before) << "the data folder is as it was";
    EXPECT_EQ(Snapshot(scene.out.path), out_before) << "the output folder is as it was";
  }
}

TEST(RecorderOutputs, OutputsThatDoNotCollideAreWritten) {
  const char* const cases[] = {
      "--state $D/state.json --wav $D/sound.wav",  // beside the data, under other names
      "--wav /dev/null --log /dev/null --state /dev/null",
      "--log /dev/stdout --state /dev/stderr",
      "--pages $O/p --screenshot $O/p.png",
  };
  for (const char* arguments : cases) {
    Scene scene;
    const std::string expanded = scene.expand(arguments);
    SCOPED_TRACE(expanded);
    const CommandRun run = RunRecordCommand("--dir " + scene.data.path + " --keys 5 " + expanded);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

TEST(RecorderOutputs, FramesGoIntoANewFolderOrOneThatHoldsOnlyAnEarlierRunsFrames) {
  TempDir dir;
  const std::string frames = dir / "frames";
  const std::string run =
      "--dir " + std::string(QX_DATA_DIR) + " --until-ms 1500 --frames " + frames;
  ASSERT_EQ(RunRecordCommand(run).status, 0);
  const auto first = std::distance(fs::directory_iterator(frames), fs::directory_iterator());
  ASSERT_GT(first, 2);
  // An earlier, longer run's frames: none of them stays beside the new ones.
  dir.write_text("frames/0001234.png", "an old frame");
  ASSERT_EQ(RunRecordCommand(run).status, 0);
  EXPECT_FALSE(fs::exists(frames + "/0001234.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(frames), fs::directory_iterator()), first);

  // Anything else in the folder: refused, the folder as it was.
  for (const char* stranger : {"notes.txt", "000001.PNG", "00001.png"}) {
    SCOPED_TRACE(stranger);
    dir.write_text(std::string("frames/") + stranger, "the user's");
    const auto before = Snapshot(frames);
    const CommandRun refused = RunRecordCommand(run);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "quavex-record: --frames '" + frames + "' holds '" + stranger +
                               "', which is not a frame of an earlier run: give an empty or a "
                               "new folder\n");
    EXPECT_EQ(Snapshot(frames), before);
    fs::remove(frames + "/" + stranger);
  }
}

// A stream that cannot be opened (its folder missing, or the video's) is
// found before the earlier run's frames are removed and before the other
// streams replace their old files.
TEST(RecorderOutputs, AStreamThatCannotBeOpenedIsFoundBeforeAnEarlierRunIsReplaced) {
  const struct {
    const char* failing;
    const char* options;  // "$O" is the folder of the outputs
  } cases[] = {
      {"--wav", "--frames $O/frames --log $O/old.jsonl --wav $O/no/folder/new.wav"},
      {"--log", "--frames $O/frames --wav $O/old.wav --log $O/no/folder/new.jsonl"},
      {"--video",
       "--frames $O/frames --wav $O/old.wav --log $O/old.jsonl --video $O/no/folder/new.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    TempDir out;
    auto in_out = [&](std::string text) {
      for (size_t at; (at = text.find("$O")) != std::string::npos;) text.replace(at, 2, out.path);
      return text;
    };
    const std::string data = "--dir " + std::string(QX_DATA_DIR) + " --until-ms 500 ";
    ASSERT_EQ(
        RunRecordCommand(data + in_out("--frames $O/frames --wav $O/old.wav --log $O/old.jsonl"))
            .status,
        0);
    // Compared by a hash of each entry: the old WAV is too long to print.
    auto fingerprint = [&] {
      std::map<std::string, size_t> hashes;
      for (const auto& [path, held] : Snapshot(out.path))
        hashes[path] = std::hash<std::string>()(held);
      return hashes;
    };
    const auto before = fingerprint();
    const CommandRun refused = RunRecordCommand(data + in_out(c.options));
    if (!QX_HAVE_VIDEO && std::string(c.failing) == "--video") {
      EXPECT_EQ(refused.status, 2);  // no video in this build: refused with the options
    } else {
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.err.rfind("quavex-record: cannot write the ", 0), 0u) << refused.err;
    }
    EXPECT_EQ(fingerprint(), before) << "the earlier run's frames and files as they were";
  }
}

TEST(RecorderOutputs, AFramesPathTooLongForItsFramesIsRefusedUpFront) {
  TempDir dir;
  // Within PATH_MAX itself, but not with "/000000.png" after it.
  std::string frames = dir.path;
  while (frames.size() < 4090)
    frames += "/" + std::string(std::min<size_t>(200, 4089 - frames.size()), 'f');
  const CommandRun run =
      RunRecordCommand("--dir " + std::string(QX_DATA_DIR) + " --keys 10 --frames " + frames);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("is too long a path for its frames"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(RecorderOutputs, TheFirstFrameThatCannotBeWrittenEndsTheRunWithOneLine) {
  TempDir dir;
  // Files of at most 4 KiB: the first frame that grows past it fails (EFBIG,
  // as a full disk fails with ENOSPC) and ends the run of a hundred rounds.
  const CommandRun run =
      test::RunCommand("ulimit -f 4; " + std::string(QX_BINARY_DIR) + "/quavex-record --dir " +
                       QX_DATA_DIR + " --rounds 100 --frames " + (dir / "frames"));
  EXPECT_EQ(run.status, 1);
  const size_t newline = run.err.find('\n');
  ASSERT_NE(newline, std::string::npos) << run.err;
  const std::string first_line = run.err.substr(0, newline);
  EXPECT_EQ(first_line.rfind("quavex-record: cannot write the frame " + (dir / "frames/"), 0), 0u)
      << run.err;
  EXPECT_NE(first_line.find(": File too large"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.substr(newline + 1).rfind("quavex-record: stopped by the failed output ", 0),
            0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << "no word of libpng's";
  // The frames before it are whole; the one that failed is not left cut off.
  for (const auto& entry : fs::directory_iterator(dir / "frames"))
    EXPECT_LT(fs::file_size(entry.path()), 4096u) << entry.path();
}

TEST(RecorderOutputs, WhatIsWrittenAtTheEndIsMadeReadyBeforeTheRun) {
  TempDir dir;
  // A state that cannot be written is found before a long run, before the
  // WAV is touched.
  dir.write_text("old.wav", "the user's");
  const CommandRun missing =
      RunRecordCommand("--dir " + std::string(QX_DATA_DIR) + " --rounds 100000 --wav " +
                       (dir / "old.wav") + " --state " + (dir / "no/such/folder/state.json"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "quavex-record: cannot write the state " +
                             (dir / "no/such/folder/state.json") + ": No such file or directory\n");
  EXPECT_EQ(test::ReadText(dir / "old.wav"), "the user's");
  // A state written whole or not at all: a full disk leaves a line and exit 1.
  const CommandRun full =
      RunRecordCommand("--dir " + std::string(QX_DATA_DIR) + " --keys 10 --state /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(
      full.err.find("quavex-record: cannot write the state /dev/full: No space left on device\n"),
      std::string::npos)
      << full.err;
  // The old state stays whole when the new one cannot be written (files of
  // at most 1 KiB here); no temporary file stays beside it.
  dir.write_text("state.json", "old state");
  const CommandRun limited =
      test::RunCommand("ulimit -f 1; " + std::string(QX_BINARY_DIR) + "/quavex-record --dir " +
                       QX_DATA_DIR + " --keys 10 --state " + (dir / "state.json"));
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err.rfind("quavex-record: cannot write the state " + (dir / "state.json") +
                                  ": File too large\n",
                              0),
            0u)
      << limited.err;
  EXPECT_EQ(test::ReadText(dir / "state.json"), "old state");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2)
      << "old.wav and state.json, nothing else";
}

TEST(RecorderOutputs, AnOutputThatCannotBeWrittenIsNamedAsGivenOnOneLine) {
  // The whole path, however long, with a newline or an escape in it shown
  // as \xNN, so the message stays one line and does nothing to a terminal.
  TempDir dir;
  std::string long_part;  // 3 KB in names of 250 bytes
  for (int i = 0; i < 12; ++i) long_part += "/" + std::string(250, 'f');
  const std::string folder = dir / ("no\nsuch\x1b[2J" + long_part);
  const pid_t pid =
      test::StartCommand({std::string(QX_BINARY_DIR) + "/quavex-record", "--dir", QX_DATA_DIR,
                          "--keys", "10", "--state", folder + "/state.json"},
                         dir / "err");
  EXPECT_EQ(test::WaitForExit(pid), 1);
  EXPECT_EQ(test::ReadText(dir / "err"), "quavex-record: cannot write the state " + dir.path +
                                             "/no\\x0asuch\\x1b[2J" + long_part +
                                             "/state.json: No such file or directory\n");
}

}  // namespace
}  // namespace qx

// SPDX-License-Identifier: MIT
#include "tests/support/demo_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/block_file.h"
#include "score/score_model.h"
#include "shell/demo_script.h"

namespace qx::test {

namespace fs = std::filesystem;
using nlohmann::json;

RecordOptions DemoIn(const std::string& dir, int64_t rounds) {
  RecordOptions o;
  o.dir = dir;
  o.rounds = rounds;
  return o;
}

// A file shorter than kBlockFileSize gives an empty vector, not a partial block; bytes after that
// size are ignored.
std::vector<int> BlockFileCells(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  if (bytes.size() < kBlockFileSize) return {};
  return {bytes.begin() + 1, bytes.begin() + kBlockFileSize};
}

std::vector<int> BlockCells(const json& state, int block) {
  std::vector<int> cells;
  for (const json& row : state["score"][size_t(block - 1)])
    for (const json& cell : row) cells.push_back(cell.get<int>());
  return cells;
}

bool BlockEmpty(const json& state, int block) {
  for (int cell : BlockCells(state, block))
    if (cell != 0) return false;
  return true;
}

void ExpectSteadyAfterRounds(const json& s, int64_t rounds) {
  // A failed ASSERT in there returns only from that function, so the checks below run all the
  // same.
  ExpectRoundsCompleted(s, rounds);
  // Left x4 then Right x4, Down x4 then Up x4: each dialog undoes itself.
  EXPECT_EQ(s["tempo"], 4056);
  EXPECT_EQ(s["transposition"], 4);
  EXPECT_EQ(s["help_context"], 4);
  EXPECT_EQ(s["current_column"], 1);  // the round ends after Home
}

void ExpectRoundsCompleted(const json& s, int64_t rounds) {
  EXPECT_TRUE(s["ended"].is_null()) << s["ended"];
  EXPECT_EQ(s["script_bytes_taken"], kDemoScriptLength * rounds);
  EXPECT_EQ(s["script_position"], 0);
  EXPECT_EQ(s["rounds_completed"], rounds);
  EXPECT_EQ(s["split_line"], 349);
  EXPECT_EQ(s["visual_page"], 1);
  EXPECT_EQ(s["active_page"], 1);
  EXPECT_EQ(s["text_page"], 1);
  // The sizes are asserted, not just expected, because the code below indexes by them and a
  // missing element must not be read.
  ASSERT_EQ(s["score"].size(), size_t(kBlocks));
  for (int b = 1; b <= kBlocks; ++b) {
    ASSERT_EQ(s["score"][size_t(b - 1)].size(), size_t(kRows)) << "block " << b;
    const std::vector<int> cells = BlockCells(s, b);
    ASSERT_EQ(cells.size(), size_t(kRows * kColumns)) << "block " << b;
    for (size_t i = 0; i < cells.size(); ++i) {
      // Cells run along a row first: with 24 columns, index 25 would be row 2, column 2.
      const int row = int(i) / kColumns + 1, column = int(i) % kColumns + 1;
      const int limit = row == kDurationRow ? kShortestDuration : kHighestStaffPosition;
      EXPECT_GE(cells[i], 0) << "block " << b << " row " << row << " column " << column;
      EXPECT_LE(cells[i], limit) << "block " << b << " row " << row << " column " << column;
      // An empty Accord holds no notes.
      if (row < kDurationRow && cells[i] != 0) {
        // The duration in the same column, found by turning the 1-based row and column back into
        // an index.
        EXPECT_NE(cells[size_t((kDurationRow - 1) * kColumns + column - 1)], 0)
            << "block " << b << " column " << column;
      }
    }
  }
}

std::vector<json> Events(const RecordResult& result, const std::string& event) {
  std::vector<json> out;
  for (const std::string& line : result.log_lines) {
    json e = json::parse(line);
    // An object without an "event" member gives null here, which equals no string, so it is
    // skipped; a line that is not JSON throws in the parse above.
    if (e["event"] == event) out.push_back(std::move(e));
  }
  return out;
}

std::map<std::string, std::pair<uintmax_t, int64_t>> Snapshot(const std::string& dir) {
  std::map<std::string, std::pair<uintmax_t, int64_t>> out;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty map instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir, error)) {
    // Directories get size 0, because what file_size gives for them depends on the platform.
    const uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    const int64_t mtime = entry.last_write_time().time_since_epoch().count();
    // Names relative to the directory let snapshots of two different directories be compared.
    out[fs::relative(entry.path(), dir).string()] = {size, mtime};
  }
  return out;
}

}  // namespace qx::test

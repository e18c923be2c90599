#include "tests/support/demo_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qx::test {

namespace fs = std::filesystem;
using nlohmann::json;

ScratchDir::ScratchDir() {
  char name[] = "/tmp/qx_demo_XXXXXX";
  const char* made = mkdtemp(name);
  path = made ? made : "";
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Make anything a test locked readable again, so it can be removed.
  for (auto it = fs::recursive_directory_iterator(path, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(*this / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void ScratchDir::copy_in(const std::string& from_path, const std::string& name) const {
  fs::copy_file(from_path, *this / name, fs::copy_options::overwrite_existing);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RecordOptions DemoIn(const std::string& dir, int64_t rounds) {
  RecordOptions o;
  o.dir = dir;
  o.rounds = rounds;
  return o;
}

std::vector<int> BlockFileCells(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  if (bytes.size() < 145) return {};
  return {bytes.begin() + 1, bytes.begin() + 145};
}

std::vector<int> BlockCells(const json& state, int block) {
  std::vector<int> cells;
  for (const json& row : state["score"][block - 1])
    for (const json& cell : row) cells.push_back(cell.get<int>());
  return cells;
}

bool BlockEmpty(const json& state, int block) {
  for (int cell : BlockCells(state, block))
    if (cell != 0) return false;
  return true;
}

void ExpectSteadyAfterRounds(const json& s, int64_t rounds) {
  ExpectRoundsCompleted(s, rounds);
  // Left x4 then Right x4, Down x4 then Up x4: each dialog undoes itself.
  EXPECT_EQ(s["tempo"], 4056);
  EXPECT_EQ(s["transposition"], 4);
  EXPECT_EQ(s["help_context"], 4);
  EXPECT_EQ(s["current_column"], 1);  // the round ends after Home
}

void ExpectRoundsCompleted(const json& s, int64_t rounds) {
  EXPECT_TRUE(s["ended"].is_null()) << s["ended"];
  EXPECT_EQ(s["script_bytes_taken"], 798 * rounds);
  EXPECT_EQ(s["script_position"], 0);
  EXPECT_EQ(s["rounds_completed"], rounds);
  EXPECT_EQ(s["split_line"], 349);
  EXPECT_EQ(s["visual_page"], 1);
  EXPECT_EQ(s["active_page"], 1);
  EXPECT_EQ(s["text_page"], 1);
  ASSERT_EQ(s["score"].size(), 42u);
  for (int b = 1; b <= 42; ++b) {
    ASSERT_EQ(s["score"][b - 1].size(), 6u) << "block " << b;
    const std::vector<int> cells = BlockCells(s, b);
    ASSERT_EQ(cells.size(), 144u) << "block " << b;
    for (int i = 0; i < 144; ++i) {
      const int row = i / 24 + 1, column = i % 24 + 1;
      const int limit = row == 6 ? 10 : 56;
      EXPECT_GE(cells[i], 0) << "block " << b << " row " << row << " column " << column;
      EXPECT_LE(cells[i], limit) << "block " << b << " row " << row << " column " << column;
      // An empty Accord holds no notes.
      if (row < 6 && cells[i] != 0) {
        EXPECT_NE(cells[5 * 24 + column - 1], 0) << "block " << b << " column " << column;
      }
    }
  }
}

std::vector<json> Events(const RecordResult& result, const std::string& event) {
  std::vector<json> out;
  for (const std::string& line : result.log_lines) {
    json e = json::parse(line);
    if (e["event"] == event) out.push_back(std::move(e));
  }
  return out;
}

std::map<std::string, std::pair<uintmax_t, int64_t>> Snapshot(const std::string& dir) {
  std::map<std::string, std::pair<uintmax_t, int64_t>> out;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir, error)) {
    const uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    const int64_t mtime = entry.last_write_time().time_since_epoch().count();
    out[fs::relative(entry.path(), dir).string()] = {size, mtime};
  }
  return out;
}

}  // namespace qx::test

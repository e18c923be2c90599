// SPDX-License-Identifier: MIT
// Helpers for whole runs of the demonstration: the recorder's state and log
// as the tests read them, and the invariants that hold after every whole
// round.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/quavex_record/recorder.h"

namespace qx::test {

// The demonstration in `dir` for `rounds` whole rounds.
RecordOptions DemoIn(const std::string& dir, int64_t rounds = 1);

// The 144 cells of a block file after its marker, in the Score's order.
std::vector<int> BlockFileCells(const std::string& path);
// The 144 cells of Block b (1..42) of a state object, rows after rows.
std::vector<int> BlockCells(const nlohmann::json& state, int block);
bool BlockEmpty(const nlohmann::json& state, int block);

// The palette registers of the built-in default palette.
inline std::vector<int> DefaultPaletteRegisters() {
  return {0x00, 0x01, 0x3A, 0x0E, 0x0E, 0x07, 0x3B, 0x17,
          0x04, 0x16, 0x2A, 0x07, 0x26, 0x3F, 0x37, 0x3F};
}

// What any run to a rounds limit leaves: not ended, the script back at
// byte 0 after 798 x rounds bytes, the pages and the split line in their
// steady state, every cell of the Score in range.
void ExpectRoundsCompleted(const nlohmann::json& state, int64_t rounds);
// The same after rounds of the demonstration as written (every dialog
// reached): back in the editor on column 1, and the tempo and the
// transposition as the two tempo dialogs leave them.
void ExpectSteadyAfterRounds(const nlohmann::json& state, int64_t rounds);

// The log events of one kind, in order.
std::vector<nlohmann::json> Events(const RecordResult& result, const std::string& event);

// Name -> (size, modification time in ns) of every entry under a directory.
std::map<std::string, std::pair<uintmax_t, int64_t>> Snapshot(const std::string& dir);

}  // namespace qx::test

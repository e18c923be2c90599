// SPDX-License-Identifier: MIT
// Blocks as text: one line per column, its duration and the notes of its
// five Voices. The README and quavex-block(1) describe the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/block_file.h"
#include "tools/generator.h"

namespace qx::block_text {

inline constexpr int kBlocks = 42;

// The cells of every Block, 144 each in the Score's order, and which Blocks
// a text gave (by their numbers, in the order given).
struct Blocks {
  uint8_t cells[kBlocks][kBlockCells] = {};
  std::vector<int> given;
};

// Reads a text of Accord lines, with "block N" lines before each Block's
// when there are several; a text without them is one Block, numbered 1.
// Fails with gen::SourceError at the line at fault.
void ReadText(gen::SourceLines& source, Blocks& out);

// The text of one Block, and of a Score (its Blocks that hold anything).
std::string BlockText(const uint8_t* cells, const std::string& from);
std::string ScoreText(const uint8_t* score_cells, const std::string& from);

}  // namespace qx::block_text

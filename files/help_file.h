// SPDX-License-Identifier: MIT
// Reading a page of the help file: the pages follow marker lines (0xFF); a
// CR ends a line and a LF after it is skipped; 0x1A or the end ends the text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

inline constexpr int kHelpPageLines = 24;    // the panel's height
inline constexpr int kHelpLineColumns = 80;  // the text writer's columns

// Fills `buffer` with up to `bytes` bytes: the count, 0 at the end, -1 on an error.
using ReadBytesFn = long (*)(void* context, void* buffer, size_t bytes);
// One line of the page (at most kHelpLineColumns bytes, not terminated).
using HelpLineFn = void (*)(void* context, const uint8_t* text, int length);

// Hands the lines of page `page` (from 1) to `line`, at most kHelpPageLines of
// them, each cut at kHelpLineColumns; a page whose text ends before its
// closing marker gives what was read. Returns the number of lines, or -1 when
// the text has fewer than `page` markers or could not be read.
int ReadHelpPage(ReadBytesFn read, void* read_context, int page, HelpLineFn line,
                 void* line_context);

}  // namespace qx

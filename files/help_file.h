// SPDX-License-Identifier: MIT
// Reading a page of the help file: the pages follow marker lines (0xFF); a
// CR ends a line and a LF after it is skipped; 0x1A or the end ends the text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

inline constexpr int kHelpPageLines = 24;    // the panel's height
inline constexpr int kHelpLineColumns = 80;  // the text writer's columns
// Only this much of the help file is read: 255 full pages take half of it,
// and no file, however large, holds up a key read for longer than reading
// this takes. A page that does not end within it counts as unreadable.
inline constexpr size_t kHelpFileReadLimit = size_t(1) << 20;

// Fills `buffer` with up to `bytes` bytes: the count, 0 at the end, -1 on an error.
using ReadBytesFn = long (*)(void* context, void* buffer, size_t bytes);
// One line of the page (at most kHelpLineColumns bytes, not terminated).
using HelpLineFn = void (*)(void* context, const uint8_t* text, int length);

// Hands the lines of page `page` (from 1) to `line`, at most kHelpPageLines of
// them, each cut at kHelpLineColumns; a page whose text ends before its
// closing marker gives what was read. Returns the number of lines, or -1 when
// the text has fewer than `page` markers, could not be read, or goes on past
// kHelpFileReadLimit before the page ends.
int ReadHelpPage(ReadBytesFn read, void* read_context, int page, HelpLineFn line,
                 void* line_context);

}  // namespace qx

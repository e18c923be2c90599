// SPDX-License-Identifier: MIT
// Text from a file the user gave, quoted in a one-line message: a file of
// garbage must neither reach the terminal as its control sequences nor make
// the line as long as the file. A path the user gave is shown whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// The most characters of the text a message shows; more end in "...".
inline constexpr size_t kShownTextLength = 40;

// Printable ASCII as it is, every other byte as \xNN (lower-case hex).
std::string ShownText(std::string_view text);

// A name the user gave (an output's path), whole and on one line: a control
// byte (a newline, an escape) as \xNN, every other byte as it is, so that a
// name in UTF-8 stays readable.
std::string ShownPath(std::string_view path);

}  // namespace qx

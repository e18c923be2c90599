// SPDX-License-Identifier: MIT
// Text from a file the user gave, quoted in a one-line message: a file of
// garbage must neither reach the terminal as its control sequences nor make
// the line as long as the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// The most characters of the text a message shows; more end in "...".
inline constexpr size_t kShownTextLength = 40;

// Printable ASCII as it is, every other byte as \xNN (lower-case hex).
std::string ShownText(std::string_view text);

}  // namespace qx

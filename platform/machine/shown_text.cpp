// SPDX-License-Identifier: MIT
#include "platform/machine/shown_text.h"

#include <cstdio>

namespace qx {
namespace {

// `text` with every byte that is not `shown_as_is` as \xNN.
template <typename ShownAsIs>
std::string Escaped(std::string_view text, ShownAsIs shown_as_is) {
  std::string shown;
  for (const char c : text) {
    // Where char is signed, 0xE9 without this cast would reach %02x as a negative int and format
    // as ffffffe9.
    const auto byte = static_cast<unsigned char>(c);
    if (shown_as_is(byte)) {
      shown += c;
    } else {
      // Room for four characters and the terminating null: 0x1B becomes \x1b.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  return shown;
}

}  // namespace

std::string ShownText(std::string_view text) {
  // Cut before escaping, so the limit counts source bytes: 40 control bytes show as 160
  // characters.
  std::string shown = Escaped(text.substr(0, kShownTextLength),
                              [](unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; });
  // Exactly 40 source bytes get no dots, however long their escapes.
  if (text.size() > kShownTextLength) shown += "...";
  return shown;
}

std::string ShownPath(std::string_view path) {
  return Escaped(path, [](unsigned char byte) { return byte >= 0x20 && byte != 0x7F; });
}

}  // namespace qx

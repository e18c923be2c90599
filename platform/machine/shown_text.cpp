// SPDX-License-Identifier: MIT
#include "platform/machine/shown_text.h"

#include <cstdio>

namespace qx {

std::string ShownText(std::string_view text) {
  std::string shown;
  const bool cut = text.size() > kShownTextLength;
  for (const char c : text.substr(0, kShownTextLength)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      shown += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  if (cut) shown += "...";
  return shown;
}

}  // namespace qx

// SPDX-License-Identifier: MIT
// Keystroke scripts as readable text: the form in which the built-in
// DemoScript is written (data/demo_script.txt) and in which a user gives a
// script of their own (--script FILE). The README describes the format.
//
// Tokens are separated by commas, spaces or line ends; "#" starts a comment
// to the end of the line. Each token is one of
//   a number 0..255        that byte, always
//   a key name            Space, Enter, Esc, Tab, Backspace (one byte each);
//                         Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins,
//                         Del, F1..F10 (0 and the scan code)
//   Ctrl+A .. Ctrl+Z      the control codes 1..26 (Ctrl+B is 2, Ctrl+C is 3)
//   "text" or 'text'      the codes of its characters (printable ASCII)
//   help                  the help prefix (69): the next key comes after the
//                         help page of the dialog reading it
//   held:KEY              the scan code of a key as a held-key byte, for a
//                         command that tests whether the key is held
//                         (held:Ctrl after a Space makes a sharp)
// and any of them may be followed by "*N", N from 1 to 65535, for N times in
// a row: Up*7.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The key reader counts a script's positions in 16 bits.
inline constexpr size_t kLongestKeyScript = 65535;

struct KeyScriptError {
  int line = 0;  // from 1; 0 for the script as a whole
  std::string what;
};

// The bytes of a script's text, or the first fault in it.
bool ParseKeyScript(std::string_view text, std::vector<uint8_t>& bytes, KeyScriptError& error);

// Reads and parses the file at `path`. On a fault `message` is one line
// without its end: "PATH:LINE: what is wrong", or "PATH: what is wrong".
bool ReadKeyScriptFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& message);

}  // namespace qx

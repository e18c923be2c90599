// SPDX-License-Identifier: MIT
#include "shell/command_line.h"

#include <cstring>

namespace qx {

// Turns the program's arguments into a CommandLine record. One pass over argv picks out the
// options, and TakeValue moves the loop's index onto the value of those that carry one. Rules that
// join two options are checked after the pass, so the order of the arguments does not matter to
// them. Faults go through one lambda, which keeps the text of the first.
const char kUsage[] =
    "Usage: quavex [--edit] [OPTION...] [ARGUMENT...]\n"
    "A five-voice music editor for the PC speaker, in two modes:\n"
    "  quavex         the demonstration: the editor plays its keystroke script,\n"
    "                 for ever; any real key ends it (during a help page a key\n"
    "                 closes the page)\n"
    "  quavex --edit  hands-on: the editor played from the keyboard; F9 shows the\n"
    "                 help of what you are in, Save writes files in the current\n"
    "                 directory, and Exit in the F10 menu ends it\n"
    "Options:\n"
    "  --edit               hands-on mode\n"
    "  --script FILE        the demonstration plays this keystroke script (text)\n"
    "  --record-input FILE  with --edit: write the session's key events to FILE,\n"
    "                       which quavex-record --edit --input FILE replays\n"
    "  --help               print this text and exit\n"
    "  --version            print the version and exit\n"
    "Any other argument (--quiet, for one) switches the short cue tones off.\n";

namespace {

// "--name VALUE" or "--name=VALUE": true when `argv[i]` is the option, with
// its value in `value` ("" when there is none), `i` on its last word.
bool TakeValue(const char* name, int argc, const char* const* argv, int& i, std::string& value,
               bool& given) {
  const size_t length = std::strlen(name);
  const char* arg = argv[i];
  // This matches a prefix only and the character after it decides, so --scripts is not taken for
  // --script and ends up among the cue arguments.
  if (std::strncmp(arg, name, length) != 0) return false;
  if (arg[length] == '=') {
    value = arg + length + 1;
  } else if (arg[length] == '\0') {
    // The next word is the value whatever it looks like: after --script --edit the value is
    // "--edit" and hands-on mode stays off.
    value = i + 1 < argc ? argv[++i] : "";
  } else {
    return false;
  }
  given = true;
  return true;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool script = false, record = false;
  auto wrong = [&line](const std::string& what) {
    // The test must come before the answer is set, or no complaint would ever be stored.
    if (line.answer != CommandLine::Answer::Wrong) line.complaint = what;
    line.answer = CommandLine::Answer::Wrong;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0) {
      line.answer = CommandLine::Answer::Help;
      // Leaving at once lets --help win over a fault found earlier and skips the checks after the
      // loop.
      return line;
    }
    if (std::strcmp(arg, "--version") == 0) {
      line.answer = CommandLine::Answer::Version;
      return line;
    }
    if (std::strcmp(arg, "--edit") == 0) {
      line.edit = true;
      continue;
    }
    std::string value;
    bool given = false;
    if (TakeValue("--script", argc, argv, i, value, given)) {
      if (script) wrong("--script is given twice");
      script = true;
      // An empty value comes from --script as the last word as well as from --script= with nothing
      // after it.
      if (value.empty()) wrong("--script needs a file name");
      line.script_file = value;
      continue;
    }
    if (TakeValue("--record-input", argc, argv, i, value, given)) {
      if (record) wrong("--record-input is given twice");
      record = true;
      if (value.empty()) wrong("--record-input needs a file name");
      line.record_input_file = value;
      continue;
    }
    ++line.cue_arguments;
  }
  if (line.edit && script)
    wrong("--script is for the demonstration; --edit takes its keys from the keyboard");
  if (!line.edit && record) wrong("--record-input needs --edit");
  return line;
}

}  // namespace qx

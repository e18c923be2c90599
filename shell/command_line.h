// SPDX-License-Identifier: MIT
// quavex's command line: the two modes and their options. Any argument that
// is no option switches the cue tones off, as every argument did before the
// options came.
#pragma once

#include <string>

namespace qx {

struct CommandLine {
  enum class Answer { Run, Help, Version, Wrong };
  Answer answer = Answer::Run;
  std::string complaint;          // for Wrong: one line, without "quavex: "
  bool edit = false;              // hands-on mode
  std::string script_file;        // --script: the demonstration's keys from this file
  std::string record_input_file;  // --record-input: the session's key events to this file
  int cue_arguments = 0;          // the other arguments: any switches the cue tones off
};

// --script FILE and --record-input FILE may also be written --script=FILE.
CommandLine ReadCommandLine(int argc, const char* const* argv);

extern const char kUsage[];

}  // namespace qx

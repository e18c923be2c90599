// SPDX-License-Identifier: MIT
// quavex-block: block files (.snd) and Score files (.qvs) to readable text
// and back, so that music can be written and compared in a text editor.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/file_names.h"
#include "files/block_file.h"
#include "files/score_file.h"
#include "platform/machine/safe_file.h"
#include "tools/generator.h"
#include "tools/quavex_block/block_text.h"

namespace {

using qx::BlockFileCheck;
namespace text = qx::block_text;

// Converts between binary music files and text on the command line. main picks the direction and
// checks the argument count, then ToBlock parses a text into cells and writes them as a file, or
// ToText reads a file, checks it and formats its cells. The ending of the binary file's name alone
// decides between Score and block format. Each step reports its own failure on stderr, and the
// status it returns becomes the exit status. Output is written only after the whole input has been
// read and accepted.
constexpr int kFault = 1;
constexpr int kUsage = 2;

constexpr char kHelp[] =
    "Usage: quavex-block to-block TEXT FILE\n"
    "       quavex-block to-text FILE [TEXT]\n"
    "Block files (.snd) and Score files (.qvs) as readable text and back.\n"
    "  to-block TEXT FILE  writes the Blocks of TEXT as FILE: a Score file when FILE\n"
    "                      ends in .qvs, else a block file (TEXT holds one Block)\n"
    "  to-text FILE [TEXT] writes FILE as text (a Score file when it ends in .qvs),\n"
    "                      to TEXT or to standard output\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n"
    "Exit status: 0 when done, 1 when a file cannot be read, holds a fault or\n"
    "cannot be written (an old FILE or TEXT is then left as it was), 2 for a\n"
    "wrong command line.\n";

// Returns the exit status so that a caller can report and leave in one statement; Fault works the
// same way.
int Usage(const std::string& what) {
  std::fprintf(stderr, "quavex-block: %s (see --help)\n", what.c_str());
  return kUsage;
}

int Fault(const std::string& what) {
  std::fprintf(stderr, "quavex-block: %s\n", what.c_str());
  return kFault;
}

bool IsScoreFile(const std::string& path) {
  const std::string ending = std::string(".") + qx::kScoreFileExtension;
  if (path.size() < ending.size()) return false;
  // Setting bit 0x20 turns ASCII capitals into small letters and leaves the dot as it is, so
  // "SONG.QVS" counts too. Only the path is folded, so the extension constant has to be in small
  // letters.
  for (size_t i = 0; i < ending.size(); ++i)
    if ((path[path.size() - ending.size() + i] | 0x20) != ending[i]) return false;
  return true;
}

// Writes through a temporary file renamed over the name, or straight into a
// stream (/dev/stdout, a pipe), or says why not.
bool Write(const std::string& path, const void* bytes, size_t size) {
  const int error = qx::WriteFileSafely(path.c_str(), bytes, size, qx::Replace::Allowed,
                                        qx::Streams::WrittenInPlace);
  if (error == 0) return true;
  // Fault's status is dropped here: the caller gets false and returns kFault itself.
  Fault("cannot write " + path + ": " + std::strerror(error));
  return false;
}

bool ReadAll(const std::string& path, std::string& bytes) {
  const int error = qx::ReadWholeFile(path.c_str(), bytes);
  if (error != 0) Fault("cannot read " + path + ": " + std::strerror(error));
  return error == 0;
}

std::string WhatIsWrong(BlockFileCheck check, size_t length, bool score) {
  const std::string kind = score ? "a Score file" : "a block file";
  // A Score file is 42 records of 145 bytes, 6090 in all; each record is the 0xFF marker and 144
  // cells.
  const std::string size = score ? "6090" : "145";
  switch (check) {
    case BlockFileCheck::WrongMarker:
      return "not " + kind + ": " +
             (score ? "a record does not begin with 0xFF" : "it does not begin with 0xFF");
    case BlockFileCheck::TooShort:
      return "cut short: " + std::to_string(length) + " bytes, " + kind + " has " + size;
    case BlockFileCheck::TooLong:
      return std::to_string(length) + " bytes, " + kind + " has " + size;
    case BlockFileCheck::OutOfRange:
      return "a value out of range (a note above 56 or a duration above 10)";
    case BlockFileCheck::Good:
      break;
  }
  return "";
}

int ToBlock(const std::string& source, const std::string& output) {
  text::Blocks blocks;
  try {
    qx::gen::SourceLines lines(source);
    text::ReadText(lines, blocks);
  } catch (const qx::gen::SourceError& error) {
    // An error without a positive line number concerns the text as a whole, so only the name is
    // printed before it.
    if (error.line > 0)
      std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), error.line, error.what.c_str());
    else
      std::fprintf(stderr, "%s: %s\n", source.c_str(), error.what.c_str());
    return kFault;
  }
  // A Score takes any number of Blocks. Those the text did not give stay zero and are written as
  // empty ones.
  if (IsScoreFile(output)) {
    uint8_t file[qx::kScoreFileSize];
    qx::ScoreFileBytes(&blocks.cells[0][0], file);
    return Write(output, file, sizeof file) ? 0 : kFault;
  }
  // ReadText refuses a number given twice, so this size counts distinct Blocks.
  if (blocks.given.size() > 1)
    return Fault(source + ": " + std::to_string(blocks.given.size()) +
                 " Blocks for a block file, which holds one (a Score file ends in .qvs)");
  // The single Block may have any number: "block 7" alone is taken from cells[6]. A text without
  // Accords gives no number, and the zeroed Block 1 is written.
  const int block = blocks.given.empty() ? 1 : blocks.given.front();
  uint8_t file[qx::kBlockFileSize];
  qx::BlockFileBytes(blocks.cells[block - 1], file);
  return Write(output, file, sizeof file) ? 0 : kFault;
}

int ToText(const std::string& input, const std::string& output) {
  std::string read;
  if (!ReadAll(input, read)) return kFault;
  const std::vector<uint8_t> bytes(read.begin(), read.end());
  const bool score = IsScoreFile(input);
  const BlockFileCheck check = score ? qx::CheckScoreFile(bytes.data(), bytes.size())
                                     : qx::CheckBlockFile(bytes.data(), bytes.size());
  // Nothing below may run before this check: the copy of a Score takes a fixed number of bytes,
  // and the text functions use each duration as an index into a table of ten names.
  if (check != BlockFileCheck::Good)
    return Fault(input + ": " + WhatIsWrong(check, bytes.size(), score));
  // Extra bytes in a block file that passed the check are a warning, not a fault: for 150 bytes it
  // reports 5, and the conversion goes on.
  if (!score && bytes.size() > qx::kBlockFileSize)
    std::fprintf(stderr,
                 "quavex-block: %s: the %zu bytes after the 145th are no part of the Block "
                 "(the program never reads them) and are left out\n",
                 input.c_str(), bytes.size() - qx::kBlockFileSize);
  // Without a slash rfind returns npos, and adding 1 wraps it to 0, so the whole name is kept.
  const std::string from = input.substr(input.rfind('/') + 1);
  std::string out;
  if (score) {
    static uint8_t file[qx::kScoreFileSize], cells[text::kBlocks][qx::kBlockCells];
    std::memcpy(file, bytes.data(), sizeof file);
    qx::ScoreFromFile(file, &cells[0][0]);
    out = text::ScoreText(&cells[0][0], from);
  } else {
    // The cells start after the marker byte.
    out = text::BlockText(bytes.data() + 1, from);
  }
  if (!output.empty() && output != "-") return Write(output, out.data(), out.size()) ? 0 : kFault;
  // Standard output is buffered, so a full disk or a closed pipe may show only at the flush;
  // without testing it, lost text could still end with status 0.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return Fault(std::string("cannot write the text: ") + std::strerror(errno));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // These options are looked for in every position before the command is examined, so "to-text
  // --help" prints the help instead of reading a file of that name. The first one found wins.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("quavex-block %s\n", QX_VERSION);
      return 0;
    }
  }
  if (args.empty()) return Usage("to-block or to-text expected");
  const std::string& command = args[0];
  if (command == "to-block") {
    if (args.size() != 3) return Usage("to-block needs TEXT and FILE");
    return ToBlock(args[1], args[2]);
  }
  if (command == "to-text") {
    if (args.size() != 2 && args.size() != 3) return Usage("to-text needs FILE and may take TEXT");
    // An empty output name stands for standard output, as "-" does.
    return ToText(args[1], args.size() == 3 ? args[2] : "");
  }
  // A lone "-" is not taken for an option and is reported as an unknown command.
  if (command.size() > 1 && command[0] == '-') return Usage("unknown option '" + command + "'");
  return Usage("unknown command '" + command + "'");
}

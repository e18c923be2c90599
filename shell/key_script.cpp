// SPDX-License-Identifier: MIT
#include "shell/key_script.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "core/keys.h"
#include "platform/machine/safe_file.h"
#include "platform/machine/shown_text.h"

namespace qx {
namespace {

// Translates the text of a keystroke script into key bytes. ParseKeyScript cuts the text into
// lines and hands them to one Parser, which carries its state from line to line. Each token is
// turned into the bytes of one repetition, from a quote or through key() and the name tables, and
// these are appended to the caller's vector as often as the count says. The first fault fills the
// caller's KeyScriptError and passes false up through the calls, leaving the bytes gathered before
// it in the vector. ReadKeyScriptFile adds the file reading and makes a message of the fault.
struct Name {
  const char* name;
  uint8_t code;
};

// Keys whose code is one byte.
constexpr Name kOrdinaryKeys[] = {
    {"Space", keys::kSpace},         {"Enter", keys::kEnter}, {"Esc", keys::kEsc}, {"Tab", 9},
    {"Backspace", keys::kBackspace},
};

// Keys that arrive as 0 and their scan code.
constexpr Name kSpecialKeys[] = {
    {"F1", scan::kF1},
    {"F2", 60},
    {"F3", 61},
    {"F4", 62},
    {"F5", scan::kF5},
    {"F6", scan::kF6},
    {"F7", 65},
    {"F8", 66},
    {"F9", 67},
    {"F10", scan::kF10},
    {"Home", scan::kHome},
    {"Up", scan::kUp},
    {"PgUp", scan::kPgUp},
    {"Left", scan::kLeft},
    {"Right", scan::kRight},
    {"End", scan::kEnd},
    {"Down", scan::kDown},
    {"PgDn", scan::kPgDn},
    {"Ins", scan::kIns},
    {"Del", scan::kDel},
};

// The physical keys a held-key byte can name, by their scan codes.
constexpr Name kHeldKeys[] = {
    {"Esc", scan::kEsc}, {"Ctrl", scan::kCtrl}, {"Shift", 42},     {"Alt", scan::kAlt},
    {"Enter", 28},       {"Space", 57},         {"Backspace", 14}, {"Tab", 15},
};
// The rows of letters and digits, each key's scan code counted from its row's first.
constexpr struct {
  const char* keys;
  // The code is this plus the key's index in the row: "e" has index 2 in the second row, so 16 + 2
  // = 18.
  uint8_t first;
} kKeyRows[] = {{"1234567890", 2}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};

// A message's words put together by appending: GCC 12 wrongly warns of an
// overlapping copy (-Wrestrict) where a short literal is joined to a
// temporary string with +.
std::string Words(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

bool SameName(std::string_view a, const char* b) {
  const size_t length = std::strlen(b);
  if (a.size() != length) return false;
  // Setting bit 0x20 turns ASCII capitals into small letters; digits, "+" and ":" already have it
  // and stay as they are.
  for (size_t i = 0; i < length; ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

bool StartsWithName(std::string_view text, const char* prefix) {
  return text.size() >= std::strlen(prefix) &&
         SameName(text.substr(0, std::strlen(prefix)), prefix);
}

template <size_t N>
const Name* Find(const Name (&table)[N], std::string_view name) {
  for (const Name& entry : table)
    if (SameName(name, entry.name)) return &entry;
  return nullptr;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The scan code of the key `name` names, or -1.
int HeldScanCode(std::string_view name) {
  if (const Name* key = Find(kHeldKeys, name)) return key->code;
  if (const Name* key = Find(kSpecialKeys, name)) return key->code;
  if (name.size() == 1) {
    const char c = char(name[0] | 0x20);
    for (const auto& row : kKeyRows)
      if (const char* at = std::strchr(row.keys, c); at && c != 0)
        return row.first + int(at - row.keys);
  }
  return -1;
}

class Parser {
 public:
  Parser(std::vector<uint8_t>& bytes, KeyScriptError& error) : bytes_(bytes), error_(error) {}

  bool line(std::string_view text, int number) {
    line_ = number;
    size_t at = 0;
    while (at < text.size()) {
      const char c = text[at];
      // Counting "\r" as a separator lets files with CR LF line ends parse like the others.
      if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
        ++at;
        continue;
      }
      // A "#" directly after a word also gets here, because token() stops in front of it; inside
      // quotes it is an ordinary character.
      if (c == '#') break;
      if (!token(text, at)) return false;
    }
    return true;
  }

  bool finish() {
    // Only after the last line is it certain that no key follows, since help may end one line and
    // its key start the next. The line reported is that of the help.
    if (help_pending_) return fail_at(help_line_, "'help' needs a key after it");
    if (bytes_.empty()) return fail_at(0, "the script holds no key");
    return true;
  }

 private:
  // One token from `at` on, with its repeat count; `at` ends after it.
  bool token(std::string_view text, size_t& at) {
    std::string item;  // the bytes of one repetition
    size_t end = at;
    if (text[at] == '"' || text[at] == '\'') {
      const char quote = text[at];
      // Only the same kind of quote closes, so each kind can enclose the other.
      const size_t close = text.find(quote, at + 1);
      if (close == std::string_view::npos) return fail("a quote is not closed on its line");
      if (close == at + 1) return fail("empty quotes");
      for (size_t i = at + 1; i < close; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E)
          return fail("quoted characters are printable ASCII; give other bytes as numbers");
        item += char(c);
      }
      end = close + 1;
    }
    // After a quote the word starts behind the closing mark: "ab"*3 leaves "*3", which the split
    // below reduces to nothing.
    const size_t word_start = end;
    // strchr would find its own closing zero for a zero byte and end the word there; the first
    // test keeps that byte in the word, which then matches no key.
    while (end < text.size() && (text[end] == '\0' || std::strchr(" ,\t\r#", text[end]) == nullptr))
      ++end;
    std::string_view word = text.substr(word_start, end - word_start);
    at = end;

    int count = 1;
    // The first "*" splits the word, so Up*2*3 asks for the count "2*3", which repeat_count
    // refuses.
    if (const size_t star = word.find('*'); star != std::string_view::npos) {
      if (!repeat_count(word.substr(star + 1), count)) return false;
      word = word.substr(0, star);
    }
    bool is_help = false;
    if (!item.empty()) {
      if (!word.empty()) return fail(Words({"'", ShownText(word), "' after a quote"}));
    } else if (!key(word, item, is_help)) {
      return false;
    }
    for (int i = 0; i < count; ++i) {
      // Tested before each repetition, so the vector never grows past the limit: from an empty
      // script, Up*40000 stops after 32767 repetitions, at 65534 bytes.
      if (bytes_.size() + item.size() > kLongestKeyScript)
        return fail(
            Words({"the script is longer than ", std::to_string(kLongestKeyScript), " bytes"}));
      bytes_.insert(bytes_.end(), item.begin(), item.end());
    }
    // Each token overwrites both fields, so whatever follows a help clears the flag, unless it is
    // help again.
    help_pending_ = is_help;
    help_line_ = line_;
    return true;
  }

  bool repeat_count(std::string_view text, int& count) {
    int value = 0;
    const auto [stop, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing stop with the end refuses trailing text, as in 7x; problem reports a number too
    // large for an int.
    if (text.empty() || problem != std::errc() || stop != text.data() + text.size() || value < 1 ||
        value > int(kLongestKeyScript))
      return fail(
          Words({"a repeat count is a whole number from 1 to 65535, not '", ShownText(text), "'"}));
    count = value;
    return true;
  }

  // The bytes of a token that is not a quote.
  bool key(std::string_view word, std::string& item, bool& is_help) {
    // Without a quote, the word is empty only when the token began with "*", since line() skips
    // separators and stops at "#".
    if (word.empty()) return fail("'*' repeats nothing: write the count after the key, as Up*7");
    // Numbers go before names, so 1 is the byte 1; the character is written "1" in quotes and
    // gives 49.
    if (AllDigits(word)) {
      int value = 0;
      const std::errc problem = std::from_chars(word.data(), word.data() + word.size(), value).ec;
      // On overflow from_chars leaves value at 0, so without the test of problem a huge number
      // would pass as byte 0.
      if (problem != std::errc() || value > 255)
        return fail(Words({ShownText(word), " is not a byte (0 to 255)"}));
      item += char(value);
      return true;
    }
    if (SameName(word, "help")) {
      item += char(kHelpPrefix);
      is_help = true;
      return true;
    }
    if (StartsWithName(word, "held:")) {
      const int code = HeldScanCode(word.substr(5));
      if (code < 0)
        return fail(Words({"held: needs a key (Ctrl, Alt, Esc, Up, 1, ...), not '",
                           ShownText(word.substr(5)), "'"}));
      item += char(code);
      return true;
    }
    if (StartsWithName(word, "Ctrl+")) {
      const std::string_view letter = word.substr(5);
      // A text that is not exactly one character becomes 0, which lies below "a" and fails the
      // range test.
      const char c = letter.size() == 1 ? char(letter[0] | 0x20) : 0;
      if (c < 'a' || c > 'z')
        return fail(Words({"Ctrl+ needs a letter, not '", ShownText(letter), "'"}));
      // Ctrl+M gives 109 - 97 + 1 = 13, and so does Ctrl+m, as the letter was folded above.
      item += char(c - 'a' + 1);
      return true;
    }
    if (const Name* key = Find(kOrdinaryKeys, word)) {
      item += char(key->code);
      return true;
    }
    if (const Name* key = Find(kSpecialKeys, word)) {
      // The zero is a real byte of the item, which std::string counts in its size, so Up*2 appends
      // four bytes.
      item += char(0);
      item += char(key->code);
      return true;
    }
    return fail(Words({"unknown key '", ShownText(word), "'"}));
  }

  bool fail(std::string what) { return fail_at(line_, std::move(what)); }
  bool fail_at(int line, std::string what) {
    error_ = {line, std::move(what)};
    return false;
  }

  std::vector<uint8_t>& bytes_;
  KeyScriptError& error_;
  int line_ = 0;
  bool help_pending_ = false;  // the last token was "help"
  int help_line_ = 0;
};

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<uint8_t>& bytes, KeyScriptError& error) {
  bytes.clear();
  Parser parser(bytes, error);
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without "\n" ends with the text; at then becomes size + 1 and the loop stops.
    if (end == std::string_view::npos) end = text.size();
    if (!parser.line(text.substr(at, end - at), ++number)) return false;
    at = end + 1;
  }
  return parser.finish();
}

bool ReadKeyScriptFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& message) {
  std::string text;
  if (const int error = ReadWholeFile(path.c_str(), text)) {
    message = Words({path, ": cannot read: ", std::strerror(error)});
    return false;
  }
  KeyScriptError error;
  if (ParseKeyScript(text, bytes, error)) return true;
  const std::string line = error.line > 0 ? Words({":", std::to_string(error.line)}) : "";
  message = Words({path, line, ": ", error.what});
  return false;
}

}  // namespace qx

// SPDX-License-Identifier: MIT
// The state object: what a test or a user wants to know of a run's end.
#include "platform/machine/machine.h"
#include "shell/key_reader.h"
#include "shell/program_state.h"
#include "tools/quavex_record/recorder.h"
#include "tools/quavex_record/recorder_sink.h"

namespace qx {

// Builds the state object by reading the program's parts and its machine as they stand at the
// call. Single values are copied straight across, while the voices, palette, key marks and score
// are gathered into arrays first. Text from the program is converted to UTF-8 on the way.
nlohmann::json StateJson(Quavex& q) {
  using nlohmann::json;
  Machine& m = q.m;
  json s = json::object();
  s["virtual_ms"] = m.now_ms();
  // Only hands-on runs say so: the demonstration's state stays as it was.
  if (q.hands_on) s["mode"] = "hands_on";
  s["script_bytes_taken"] = q.key_reader.script_bytes_taken;
  s["script_position"] = q.key_reader.ScriptPosition;
  s["rounds_completed"] = RoundsCompleted(q.key_reader);
  // Null while the program has not ended, so a reader can tell a run stopped by a limit from one
  // that ended with code 0.
  s["ended"] = q.ended ? json{{"exit_code", q.exit_code}, {"how", q.end_how ? q.end_how : ""}}
                       : json(nullptr);
  s["current_block"] = q.score.CurrentBlock;
  s["current_column"] = q.score.CurrentColumn;
  s["pitch_cursor"] = q.score.PitchCursor;
  s["current_duration"] = q.score.CurrentDuration;
  // Every mode other than AccordEditing is reported as "voice".
  s["edit_mode"] = q.score.EditMode == EditingMode::AccordEditing ? "accord" : "voice";
  json voices = json::array();
  // The program counts voices from 1, the JSON array from 0: element 0 is voice 1.
  for (int v = 1; v <= kVoices; ++v) voices.push_back(q.score.VoiceEnabled[v]);
  s["voice_enabled"] = voices;
  s["score_saved"] = q.score.ScoreSaved;
  s["sound_cues"] = q.sound.SoundCues;
  s["tempo"] = q.sound.Tempo;
  s["transposition"] = q.sound.Transposition;
  s["speed_count"] = q.sound.SpeedCount;
  s["speed_class"] = q.sound.SpeedClass;
  s["help_context"] = q.HelpContext;
  // dump() throws on invalid UTF-8, which a raw byte above 127 in the name could cause.
  s["current_file_name"] = TextToUtf8(q.files.CurrentFileName);
  s["visual_page"] = m.visual_page();
  s["active_page"] = m.active_page();
  s["text_page"] = q.screen.TextPage;
  s["split_line"] = m.line_compare();
  json palette = json::array();
  for (int i = 0; i < 16; ++i) palette.push_back(m.palette_register(i));
  s["palette_registers"] = palette;
  s["cursor"] = {{"x", q.screen.Cursor.x},
                 {"y", q.screen.Cursor.y},
                 {"facing", q.screen.Cursor.facing == Facing::Right ? "right" : "left"}};
  json marks = json::array();
  // Marks 1 to 6 land at indexes 0 to 5; entry 0 is left out.
  for (int i = 1; i <= 6; ++i) marks.push_back(q.screen.ShownKeyMarks[i]);
  s["shown_key_marks"] = marks;
  json score = json::array();
  // Nested as block, row, column, so score[b][r][k] in the JSON matches the program's own
  // indexing. Every block is written, whatever it holds, which keeps the array's shape constant.
  for (int b = 0; b < kBlocks; ++b) {
    json block = json::array();
    for (int r = 0; r < kRows; ++r) {
      json row = json::array();
      for (int k = 0; k < kColumns; ++k) row.push_back(q.score.Score[b][r][k]);
      block.push_back(row);
    }
    score.push_back(block);
  }
  s["score"] = score;
  return s;
}

}  // namespace qx

// SPDX-License-Identifier: MIT
// The MessageTable: every text the program shows, in one place.
#pragma once

namespace qx::msg {

// At 78 characters this fits the 80-column line. ShowMessage draws capitals and digits in colour
// 13 and lower-case letters in 10, so the letter case of a text decides what stands out.
inline constexpr const char* kHelpLine =
    "Temp Transp. SHIFT-duration F6-type edition F1-F5-voice DEL INS ENTER F10-menu";
inline constexpr const char* kTracing = " T R A C I N G    press ESC to interrupt ";
inline constexpr const char* kTempoDialog =
    "LEFT - faster  RIGHT - slower  UP - higher tone  DOWN - lower tone";
// Covers the time a transposition step spends changing and redrawing the score; kTransposition
// replaces it afterwards.
inline constexpr const char* kJustASecond = "JUST A SECOND ";
inline constexpr const char* kTransposition = "Tpansposition by semitone: UP, DOWN";
// Padded so that the cursor hint starts at column 24 both here and in kCopyTarget, and stays put
// when one replaces the other.
inline constexpr const char* kCopySource = "C O P Y accord:        ( Move cursor )";
inline constexpr const char* kCopyTarget = "C O P Y accord  TO:    ( Move cursor )";
inline constexpr const char* kF10Menu =
    "block Select  block Insert  Save  Load  copy Voice copy Accord Play  Pal. Exit";
// Lower-case pascal leaves O as the only emphasised letter of its item when ShowMessage draws
// this.
inline constexpr const char* kSaveMenu =
    "S A V I N G :  Data  Pascal  Block  Com-file  pascal - One-voice  Printer";
inline constexpr const char* kLoadMenu = "L O A D I N G :  Data  Block  Choose ";
inline constexpr const char* kUnsavedQuestion = "File is not saved. Continue ( Yes / No )?";
inline constexpr const char* kOverwritePrefix = "  Overwrite  ";
inline constexpr const char* kOverwriteSuffix = " ( Yes / No )?";
inline constexpr const char* kFileNamePrompt = "ENTER  Filename:  ";
inline constexpr const char* kBadFileFormat = "    Bad file format! ";
inline constexpr const char* kHelpError = "File qvx.hlp not found, or input-output error!";
inline constexpr const char* kPressAnyKey = "Press any key ...";
inline constexpr const char* kAccordWord = "accord ";
inline constexpr const char* kVoiceWord = " voice ";

}  // namespace qx::msg

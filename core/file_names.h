// SPDX-License-Identifier: MIT
// The names of the files the program reads, beside its current directory.
#pragma once

namespace qx {

inline constexpr const char* kHelpFileName = "qvx.hlp";
// A block file is a name the user types and this extension.
inline constexpr const char* kBlockFileExtension = "snd";
// The block file the demonstration loads.
inline constexpr const char* kDemoBlockFileName = "gaudeamu.snd";
// A Score file (Save and Load, Data): the whole Score.
inline constexpr const char* kScoreFileExtension = "qvs";
// The Save menu's Pascal item asks for a name with this extension.
inline constexpr const char* kPascalFileExtension = "pas";

}  // namespace qx

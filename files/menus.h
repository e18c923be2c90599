// SPDX-License-Identifier: MIT
// The F10 menu with its Save and Load menus, and the two yes/no questions.
#pragma once

namespace qx {

struct Quavex;

void F10Menu(Quavex& q);
void SaveMenu(Quavex& q);
void LoadMenu(Quavex& q);
bool ConfirmUnsaved(Quavex& q);
bool ConfirmOverwrite(Quavex& q, const char* file_name);

}  // namespace qx

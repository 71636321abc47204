// The program's entry and the window-rectangle section of the settings file.
#pragma once

#include "app/SharedState.h"

#include <QString>

namespace modMain {

/// The start of the program: single copy, program folder, settings file, log
/// switch, start line, then InitApp. Returns when the window is loaded (or
/// ends the process through the seam on a fatal condition).
void Main();

/// Sets IniPath; empty when the settings file exists, else the message.
QString CheckIniFile();

/// The saved rectangle (left, top, width, height); all 0 when there is none
/// or it cannot be read as four integers.
WindowRect LoadWindowRect();

/// Saves the window's outer rectangle, given as left, top, right, bottom, as
/// the four lines left, top, width, height of the window section; every other
/// line of the file keeps its bytes. False when it was not saved (the file
/// is gone, cannot be read or cannot be written): the file is then unchanged
/// and the run log says why.
bool SaveWindowRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

} // namespace modMain

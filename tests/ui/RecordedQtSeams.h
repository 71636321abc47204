// The window layer's real seams in a test that still records its message
// boxes instead of waiting for a user to close them.
#pragma once

#include "tests/support/TestSupport.h"
#include "ui/QtSeams.h"

namespace windowtest {

/// The pointer and the help viewer of the window layer; message boxes are
/// recorded in `seams`.
inline void InstallQtSeamsRecordingMessages(testsupport::SeamRecorder& seams) {
    ui::InstallQtSeams();
    Seams::SetMessageBoxHandler(
        [&seams](const QString& text, MsgIcon icon, const QString& caption) {
            seams.messages.push_back({text, icon, caption});
        });
}

} // namespace windowtest

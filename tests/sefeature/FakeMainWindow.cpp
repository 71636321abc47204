// Recording fake of the main window for the stock-feature tests.
#include "tests/sefeature/FakeMainWindow.h"

#include "app/SharedState.h"

// Writes each recorded window call as one line of text and reads the status texts back out of
// those lines, so the recorded format and the prefix used here must agree.
QStringList FakeMainWindow::statusTexts() const {
    QStringList texts;
    const QString prefix = QStringLiteral("ShowStatus(1:");
    for (const QString& call : calls) {
        if (call.startsWith(prefix)) {
            // The 1 drops the closing bracket: "ShowStatus(1:Solid Edge öffnen)" has 31
            // characters, the prefix 13, which leaves 17 for the text.
            texts << call.mid(prefix.size(), call.size() - prefix.size() - 1);
        }
    }
    return texts;
}

QString FakeMainWindow::SelectedChoiceText(int index) const {
    const auto it = choiceTexts.find(index);
    return it == choiceTexts.end() ? QString() : it->second;
}

bool FakeMainWindow::FillChoice(int index, bool preselect) {
    record(QStringLiteral("FillChoice(%1,%2)")
               .arg(index)
               .arg(preselect ? QStringLiteral("true") : QStringLiteral("false")));
    const auto it = fillResults.find(index);
    const bool ok = it == fillResults.end() || it->second;
    if (!ok) {
        modApp::LastMessage = failMessage;
    }
    return ok;
}

void FakeMainWindow::ShowStatus(const QString& text, int panel) {
    // The text is inserted last, so a "%1" inside it is not replaced by the panel number.
    record(QStringLiteral("ShowStatus(%1:%2)").arg(panel).arg(text));
}

void FakeMainWindow::SetLengthBoxText(const QString& text) {
    lengthText = text;
    record(QStringLiteral("SetLengthBoxText(%1)").arg(text));
}

void FakeMainWindow::record(const QString& call) {
    calls << call;
    refreshing.push_back(isRefreshing);
}

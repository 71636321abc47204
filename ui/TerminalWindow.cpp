/*
 * Answers the controller's questions about the window from the shared modApp state instead of from
 * controls. The last level, number ChoiceCount, plays the list and the levels before it play the
 * choice boxes. Selections are worked out afresh on each call, so they follow changes in the
 * state; only the length text is kept in the object.
 */
#include "ui/TerminalWindow.h"

#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "catalogue/SEBlechcls.h"

namespace ui {
namespace {

/// The bend records of the chosen thickness, as the bend list offers them.
std::vector<std::shared_ptr<SEBlechItemcls>> bendChoices() {
    std::vector<std::shared_ptr<SEBlechItemcls>> result;
    // A missing table or a level outside the choice table gives an empty result, so the count is 0
    // and nothing is selected.
    if (!modApp::BendTable || modApp::ThicknessLevel < 1 ||
        modApp::ThicknessLevel > modApp::ChoiceTable.Count()) {
        return result;
    }
    double thickness = 0;
    if (!UserLocale::ParseDouble(modApp::ChoiceTable(modApp::ThicknessLevel).Value, thickness)) {
        return result;
    }
    for (const auto& item : modApp::BendTable->NewEnum()) {
        // The comparison is exact, with no tolerance: a level value of 2 does not match a record
        // of 2.01.
        if (item->Blechstärke == thickness) {
            result.push_back(item);
        }
    }
    return result;
}

} // namespace

QString TerminalWindow::SelectedChoiceText(int index) const {
    // The index counts from 0, the levels from 1. With ChoiceCount 4, indexes 0 to 2 give levels 1
    // to 3; index 3 gives an empty text because level 4 belongs to the list.
    const int level = index + 1;
    if (level < 1 || level >= modApp::ChoiceCount || level > modApp::ChoiceTable.Count()) {
        return QString();
    }
    return modApp::ChoiceTable(level).Value;
}

bool TerminalWindow::ListHasSelection() const {
    // The counts are checked before the table is indexed; an empty value counts as no selection.
    return modApp::ChoiceCount > 0 && modApp::ChoiceTable.Count() >= modApp::ChoiceCount &&
           !modApp::ChoiceTable(modApp::ChoiceCount).Value.isEmpty();
}

QString TerminalWindow::SelectedListText() const {
    return ListHasSelection() ? modApp::ChoiceTable(modApp::ChoiceCount).Value : QString();
}

void TerminalWindow::ClearChoices() {}

void TerminalWindow::LayoutChoiceFrame() {}

void TerminalWindow::LoadItemSortOrder() {}

// Reports success without filling anything, since the values are read straight from ChoiceTable.
bool TerminalWindow::FillChoice(int, bool) {
    return true;
}

void TerminalWindow::FillBendChoices() {}

void TerminalWindow::ShowItemRemark() {}

void TerminalWindow::ShowStatus(const QString& text, int panel) {
    if (!text.isEmpty()) {
        out_ << "  Statusleiste " << panel << ": " << text << '\n';
        // Flushed at once so that the message is out before a QuitApp that may follow.
        out_.flush();
    }
}

int TerminalWindow::BendChoiceCount() const {
    return static_cast<int>(bendChoices().size());
}

// Two passes let the stored record win over a default that stands earlier. With records 3
// (default) and 7, a CurrentBendId of 7 gives 7 and one of 9 gives 3; without a default the latter
// gives no selection.
std::optional<int32_t> TerminalWindow::SelectedBendItemData() const {
    const auto choices = bendChoices();
    for (const auto& item : choices) {
        if (item->ID == modApp::CurrentBendId) {
            return item->ID;
        }
    }
    for (const auto& item : choices) {
        if (item->IsDef) {
            return item->ID;
        }
    }
    return std::nullopt;
}

} // namespace ui

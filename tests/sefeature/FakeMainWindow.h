// A stand-in for the main window as the stock-feature controller sees it:
// records every window routine called, in order, and answers the reads of the
// choice controls, the length box and the bend list from fields the test sets.
#pragma once

#include "sefeature/MainWindowAccess.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class FakeMainWindow : public MainWindowAccess {
public:
    /// Every routine called, e.g. "ClearChoices", "FillChoice(0,true)",
    /// "ShowStatus(1:Solid Edge öffnen)", "SetLengthBoxText(1250)".
    QStringList calls;
    /// The window's refreshing mark at the moment of each call, in the same order.
    std::vector<bool> refreshing;
    /// The window's flags as the controller set them.
    bool isRefreshing = false;
    bool showAll = false;

    /// Selected texts of the drop-down levels, by index from 0.
    std::map<int, QString> choiceTexts;
    QString listText;
    bool listSelected = false;
    QString lengthText;
    int bendCount = 0;
    std::optional<int32_t> bendSelection;
    /// Answer of FillChoice per level index; true when not set. A level that
    /// fails leaves `failMessage` in LastMessage, as the real routine does.
    std::map<int, bool> fillResults;
    QString failMessage = QStringLiteral("Keine Datensätze gefunden");

    /// Status texts shown on panel 1, in order.
    QStringList statusTexts() const;

    QString SelectedChoiceText(int index) const override;
    bool ListHasSelection() const override { return listSelected; }
    QString SelectedListText() const override { return listSelected ? listText : QString(); }

    void ClearChoices() override { record(QStringLiteral("ClearChoices")); }
    void LayoutChoiceFrame() override { record(QStringLiteral("LayoutChoiceFrame")); }
    void LoadItemSortOrder() override { record(QStringLiteral("LoadItemSortOrder")); }
    bool FillChoice(int index, bool preselect) override;
    void FillBendChoices() override { record(QStringLiteral("FillBendChoices")); }
    void ShowItemRemark() override { record(QStringLiteral("ShowItemRemark")); }
    void ClearItemRemark() override { record(QStringLiteral("ClearItemRemark")); }
    void ShowStatus(const QString& text, int panel) override;
    QString LengthBoxText() const override { return lengthText; }
    void SetLengthBoxText(const QString& text) override;
    void FocusLengthBox() override { record(QStringLiteral("FocusLengthBox")); }
    int BendChoiceCount() const override { return bendCount; }
    std::optional<int32_t> SelectedBendItemData() const override { return bendSelection; }
    void SetRefreshing(bool value) override { isRefreshing = value; }
    void SetShowAll(bool value) override { showAll = value; }

private:
    void record(const QString& call);
};

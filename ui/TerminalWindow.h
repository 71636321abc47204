// TerminalWindow: the window routines the stock-feature controller calls,
// answered on the terminal. The choice controls hold the values of the
// current record (the preselection), the length box shows the current length
// and the bend list offers the bend records of the chosen thickness with the
// stored (or default) one selected.
#pragma once

#include "sefeature/MainWindowAccess.h"

#include <QTextStream>

namespace ui {

class TerminalWindow : public MainWindowAccess {
public:
    explicit TerminalWindow(QTextStream& out) : out_(out) {}

    QString SelectedChoiceText(int index) const override;
    bool ListHasSelection() const override;
    QString SelectedListText() const override;

    void ClearChoices() override;
    void LayoutChoiceFrame() override;
    void LoadItemSortOrder() override;
    bool FillChoice(int index, bool preselect) override;
    void FillBendChoices() override;
    void ShowItemRemark() override;
    void ShowStatus(const QString& text, int panel) override;

    QString LengthBoxText() const override { return lengthBox_; }
    void SetLengthBoxText(const QString& text) override { lengthBox_ = text; }

    int BendChoiceCount() const override;
    std::optional<int32_t> SelectedBendItemData() const override;

private:
    QTextStream& out_;
    QString lengthBox_;
};

} // namespace ui

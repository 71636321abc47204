// frmMain: the program's only visible window, a small always-on-top tool
// window beside the CAD application. It holds the choice frame Frame1 with
// the catalogue's choice levels (drop-down lists cmbAW with captions lblAW,
// the list List1 with lblList), the length box txtLänge or the bend list
// cmbBiegewerte under lblLänge, the check box "Alle einblenden", the remarks
// box below the frame, the vertical toolbar tlbAction at the right edge and
// the status bar at the bottom.
//
// Every control is a private member named as the control and carries that
// name as its objectName; the elements of the control arrays are named
// "cmbAW_0" to "cmbAW_3", "lblAW_0" to "lblAW_3" and "Frame1_0", the status
// panels "StatusBar1_Panel1" and "StatusBar1_Panel2", the pop-up menu's entries
// "mnuAddIcon", "mnuVorschau" and "mnuAbgleich" (shown while an assembly is the
// active document; the drift check's window it opens is "frmAbgleich"). The
// modules of the window's layout beside it (DimFrame0, DimfrmMain) reach the
// controls as friends; everything else finds a control
// by its object name (findChild) or goes through the window interface.
// Positions and sizes are twips (ui/Twips.h). The window owns the controller
// FEB, which the program's wiring (main/wiring) makes and hands to the load
// handler, and implements the window interface that the controller and the
// catalogue call.
//
// The handlers are public so that the toolbar, the menu and the tests reach
// the same code; all of them run on the user-interface thread. The choice
// controls follow the event rule of ui/ChoiceComboBox.h: selecting from code
// runs the click handler synchronously.
#pragma once

#include "sefeature/MainWindowAccess.h"
#include "ui/ChoiceCheckBox.h"
#include "ui/ChoiceComboBox.h"
#include "ui/ChoiceListBox.h"
#include "ui/DimFrame0.h"
#include "ui/DimfrmMain.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class SEFEBcls;

namespace ui {

class frmAbgleich;
class frmImage;
class frmVorschau;

class frmMain : public QWidget, public MainWindowAccess {
public:
    /// `images` holds the toolbar's pictures and must outlive the window.
    explicit frmMain(frmImage& images);
    ~frmMain() override;

    /// The pictures of the toolbar (frmImage's Imldefault).
    frmImage& Images() const { return images_; }
    /// Panel `panel` (from 1) of StatusBar1; null when there is none.
    QLabel* StatusPanel(int panel) const;
    /// The controller; null before the load handler and after it is released.
    SEFEBcls* Controller() const { return FEB.get(); }

    // --- Handlers, in the order of the form ----------------------------------
    /// Load: the timer, the controller (made for this window by the
    /// program's wiring, not null), the target, the type definition and the
    /// first placement and fill. Ends the program when the stock type cannot
    /// be loaded.
    void Form_Load(std::unique_ptr<SEFEBcls> controller);
    /// Unload: closes the help windows the program opened and saves the
    /// window's outer rectangle.
    void Form_Unload();
    void Form_Resize();
    /// Right mouse button on the bare surface: the pop-up menu at `globalPos`.
    void Form_MouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void mnuAddIcon_Click();
    /// "Vorschau…": opens the preview window (or brings it up) and fills it.
    void mnuVorschau_Click();
    /// Computes the preview of "do" now: the table in the "do" button's
    /// tooltip, under its text and key, and in the preview window while it
    /// is shown. Nothing runs while a refresh or "do" runs or after the
    /// unload. Changes of the choices, the length box, the bend list and the
    /// target ask for it on their own, once per turn of the event loop.
    void RefreshPreview();
    /// The preview window; null until "Vorschau…" opened it.
    frmVorschau* PreviewWindow() const { return vorschau_; }
    /// "Abgleich…": the drift check of the active assembly in its own window.
    void mnuAbgleich_Click();
    void Timer1_Timer();
    void txtLänge_GotFocus();
    /// Toolbar button `index` (1 "do", 2 "help", 3 "exit"); "do" and "exit"
    /// may end the program.
    void tlbAction_ButtonClick(int index);
    /// The CAD application left: ends the program, showing LastMessage.
    void FEB_AppEnd();
    void cmbAW_Click(int index);
    void chkShowAll_Click();
    void List1_Click();

    /// Runs the unload handler and takes the window off the screen.
    void Unload();

    // --- MainWindowAccess --------------------------------------------------------
    QString SelectedChoiceText(int index) const override;
    bool ListHasSelection() const override;
    QString SelectedListText() const override;
    void ClearChoices() override;
    void LayoutChoiceFrame() override;
    void LoadItemSortOrder() override;
    bool FillChoice(int index, bool preselect) override;
    void FillBendChoices() override;
    void ShowItemRemark() override;
    void ClearItemRemark() override;
    void ShowStatus(const QString& text, int panel) override;
    QString LengthBoxText() const override;
    void SetLengthBoxText(const QString& text) override;
    void FocusLengthBox() override;
    int BendChoiceCount() const override;
    std::optional<int32_t> SelectedBendItemData() const override;
    void SetRefreshing(bool refreshing) override;
    void SetShowAll(bool showAll) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The modules of the window's layout and fill work on its controls.
    friend void DimFrame0::LayoutChoiceFrame(frmMain& form);
    friend void DimFrame0::ClearChoices(frmMain& form);
    friend bool DimFrame0::FillChoice(frmMain& form, int16_t index, bool preselect);
    friend void DimFrame0::ShowItemRemark(frmMain& form);
    friend void DimFrame0::FillBendChoices(frmMain& form);
    friend void DimfrmMain::InitMainWindow(frmMain& form);
    friend void DimfrmMain::ResizeMainWindow(frmMain& form);
    friend void DimfrmMain::PlaceChoiceFrame(frmMain& form, int16_t index, bool visible,
                                             int32_t top, int32_t height, int32_t left,
                                             int32_t width);

    // --- Controls ---------------------------------------------------------------
    QPlainTextEdit* txtBemerkungen;
    QToolBar* tlbAction;
    std::array<QFrame*, 1> Frame1;
    ChoiceComboBox* cmbBiegewerte;
    std::array<ChoiceComboBox*, 4> cmbAW;
    ChoiceCheckBox* chkShowAll;
    QLineEdit* txtLänge;
    ChoiceListBox* List1;
    std::array<QLabel*, 4> lblAW;
    QLabel* lblLänge;
    QLabel* lblList;
    QTimer* Timer1;
    QStatusBar* StatusBar1;
    QMenu* mnuPopup;
    QAction* mnuAddIcon;
    QAction* mnuVorschau;
    /// Runs RefreshPreview once after the changes of one turn of the event loop.
    QTimer* previewTimer_;
    QAction* mnuAbgleich;

    /// "do": the write, then the end of the program or the next selection.
    void runDo();
    /// "help": the help window, or on the status bar why it did not open.
    void showHelp();
    /// After a successful "do" in an assembly with Weiterarbeiten on.
    void readyForNextSelection();
    /// True while the controller works in an assembly (the drift check's
    /// condition).
    bool inAssembly() const;
    /// Refills the levels from `first` (from 0) to the last, then the bend
    /// list; the first failure shows its message on panel 1 and ends it.
    void refillLevels(int first, bool preselect);
    /// Asks for RefreshPreview at the next turn of the event loop.
    void schedulePreview();

    frmImage& images_;
    std::vector<QLabel*> panels_;
    std::unique_ptr<SEFEBcls> FEB;
    std::unique_ptr<frmAbgleich> abgleich_;
    bool unloaded_ = false;
    /// Set while "do" runs: its density step lets pending events run, and
    /// the preview must not read the target in the middle of the writes.
    bool commandRunning_ = false;
    frmVorschau* vorschau_ = nullptr;
};

} // namespace ui

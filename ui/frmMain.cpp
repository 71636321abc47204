#include "ui/frmMain.h"

#include "app/Seams.h"
#include "app/SharedState.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "catalogue/modAppCatalogue.h"
#include "sefeature/SEFEBcls.h"
#include "seservices/modAddIcon.h"
#include "ui/DimFrame0.h"
#include "ui/DimfrmMain.h"
#include "ui/Pictures.h"
#include "ui/PreviewTable.h"
#include "ui/Twips.h"
#include "ui/frmAbgleich.h"
#include "ui/frmImage.h"
#include "ui/frmVorschau.h"
#include "ui/modButtonToolbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>

#include <initializer_list>

namespace ui {
namespace {

constexpr int kMessagePanel = 1;

template <class T> T* named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

frmMain::frmMain(frmImage& images)
    : QWidget(nullptr,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      images_(images) {
    setObjectName(QStringLiteral("frmMain"));
    // The program ends through its commands and the CAD application's events
    // only. A tool window does not count as the application's last window, so
    // closing a help window or a message box would otherwise end the event
    // loop behind the window's back, without its unload.
    QApplication::setQuitOnLastWindowClosed(false);
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(Pictures::WindowIcon());
    Twips::SetGeometry(*this, QRect(75, 315, 8205, 6660));

    txtBemerkungen = named(new QPlainTextEdit(this), QStringLiteral("txtBemerkungen"));
    Twips::SetGeometry(*txtBemerkungen, QRect(2160, 4080, 1932, 288));
    // The catalogue's remark is read and copied, never changed here; Tab
    // goes on to the next control instead of typing a tab.
    txtBemerkungen->setReadOnly(true);
    txtBemerkungen->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
    txtBemerkungen->setTabChangesFocus(true);

    tlbAction = named(new QToolBar(this), QStringLiteral("tlbAction"));
    Twips::SetGeometry(*tlbAction, QRect(4440, 840, 672, 480));

    Frame1[0] = named(new QFrame(this), QStringLiteral("Frame1_0"));
    Frame1[0]->setFrameShape(QFrame::StyledPanel);
    Frame1[0]->setFrameShadow(QFrame::Sunken);
    Twips::SetGeometry(*Frame1[0], QRect(360, 480, 3732, 3492));
    QFrame* frame = Frame1[0];

    cmbBiegewerte = named(new ChoiceComboBox(frame), QStringLiteral("cmbBiegewerte"));
    Twips::SetGeometry(*cmbBiegewerte, QRect(1800, 2880, 1812, 288));

    for (int i = 0; i < static_cast<int>(cmbAW.size()); ++i) {
        cmbAW[i] = named(new ChoiceComboBox(frame), QStringLiteral("cmbAW_%1").arg(i));
        Twips::SetGeometry(*cmbAW[i], QRect(120, 480 + 600 * i, 1692, 288));
        cmbAW[i]->setVisible(false);
        cmbAW[i]->SetClickHandler([this, i] { cmbAW_Click(i); });
    }

    chkShowAll = named(new ChoiceCheckBox(QStringLiteral("Alle einblenden"), frame),
                       QStringLiteral("chkShowAll"));
    Twips::SetGeometry(*chkShowAll, QRect(120, 2880, 1812, 252));
    chkShowAll->SetClickHandler([this] { chkShowAll_Click(); });

    txtLänge = named(new QLineEdit(QStringLiteral("Text2"), frame), QStringLiteral("txtLänge"));
    Twips::SetGeometry(*txtLänge, QRect(1920, 2400, 1692, 288));
    txtLänge->installEventFilter(this);

    List1 = named(new ChoiceListBox(frame), QStringLiteral("List1"));
    Twips::SetGeometry(*List1, QRect(1920, 480, 1692, 1425));
    List1->SetClickHandler([this] { List1_Click(); });

    for (int i = 0; i < static_cast<int>(lblAW.size()); ++i) {
        lblAW[i] =
            named(new QLabel(QStringLiteral("Label1"), frame), QStringLiteral("lblAW_%1").arg(i));
        Twips::SetGeometry(*lblAW[i], QRect(120, 240 + 600 * i, 1692, 252));
        lblAW[i]->setVisible(false);
    }
    lblLänge = named(new QLabel(QStringLiteral("Label3"), frame), QStringLiteral("lblLänge"));
    Twips::SetGeometry(*lblLänge, QRect(1920, 2160, 1692, 252));
    lblList = named(new QLabel(QStringLiteral("Label2"), frame), QStringLiteral("lblList"));
    Twips::SetGeometry(*lblList, QRect(1920, 240, 1572, 252));

    Timer1 = named(new QTimer(this), QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    StatusBar1 = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int panel = 1; panel <= 2; ++panel) {
        auto* label = new QLabel(StatusBar1);
        label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(panel));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(label, panel == 1 ? 0 : 1);
        panels_.push_back(label);
    }

    mnuPopup = new QMenu(QStringLiteral("PopUp"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuAddIcon = mnuPopup->addAction(QStringLiteral("Installieren"));
    mnuAddIcon->setObjectName(QStringLiteral("mnuAddIcon"));
    connect(mnuAddIcon, &QAction::triggered, this, [this] { mnuAddIcon_Click(); });
    mnuVorschau = mnuPopup->addAction(QStringLiteral("Vorschau…"));
    mnuVorschau->setObjectName(QStringLiteral("mnuVorschau"));
    connect(mnuVorschau, &QAction::triggered, this, [this] { mnuVorschau_Click(); });

    // Every change of what "do" would write asks for a new preview; the
    // changes of one refill come together in one.
    // The window stands beside the CAD application, which mostly has the
    // focus: the preview in the "do" button's tooltip shows all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    previewTimer_ = new QTimer(this);
    previewTimer_->setObjectName(QStringLiteral("previewTimer"));
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(0);
    connect(previewTimer_, &QTimer::timeout, this, [this] { RefreshPreview(); });
    for (ChoiceComboBox* box : cmbAW) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { schedulePreview(); });
    }
    connect(cmbBiegewerte, &QComboBox::currentIndexChanged, this, [this] { schedulePreview(); });
    connect(List1, &QListWidget::currentRowChanged, this, [this] { schedulePreview(); });
    connect(txtLänge, &QLineEdit::textChanged, this, [this] { schedulePreview(); });
    mnuAbgleich = mnuPopup->addAction(QStringLiteral("Abgleich…"));
    mnuAbgleich->setObjectName(QStringLiteral("mnuAbgleich"));
    mnuAbgleich->setVisible(false);
    connect(mnuAbgleich, &QAction::triggered, this, [this] { mnuAbgleich_Click(); });

    // The keyboard goes through the window as it reads: the levels, the
    // list, the length or bend row, the check box, the remarks.
    QWidget* previous = cmbAW[0];
    for (QWidget* next :
         std::initializer_list<QWidget*>{cmbAW[1], cmbAW[2], cmbAW[3], List1, txtLänge,
                                         cmbBiegewerte, chkShowAll, txtBemerkungen}) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(tlbAction, &QToolBar::actionTriggered, this, [this](QAction* action) {
        tlbAction_ButtonClick(static_cast<int>(tlbAction->actions().indexOf(action)) + 1);
    });
}

frmMain::~frmMain() = default;

QLabel* frmMain::StatusPanel(int panel) const {
    if (panel < 1 || panel > static_cast<int>(panels_.size())) {
        return nullptr;
    }
    return panels_[static_cast<size_t>(panel - 1)];
}

// --- Handlers -----------------------------------------------------------------

void frmMain::Form_Load(std::unique_ptr<SEFEBcls> controller) {
    Q_ASSERT(controller);
    Timer1->setInterval(500);
    Timer1->start();
    FEB = std::move(controller);
    FEB->AppEnd.Connect([this] { FEB_AppEnd(); });
    if (FEB->GetFEB_Type()) {
        FEB->FixPart();
        if (!modApp::LoadTypeDefinition()) {
            FEB.reset();
            modApp::QuitApp(modApp::ExitStartFailed);
        }
        FEB->WritePartDim();
    } else {
        DimfrmMain::ShowStatus(*this, QStringLiteral("Bibliotheksteil auswählen"), kMessagePanel);
    }
    DimfrmMain::InitMainWindow(*this);
    // The first preview, also when no choice level was filled.
    schedulePreview();
}

void frmMain::Form_Unload() {
    Seams::CloseAllHelp();
    const QRect outer = frameGeometry();
    modMain::SaveWindowRect(outer.x(), outer.y(), outer.x() + outer.width(),
                            outer.y() + outer.height());
}

void frmMain::Form_Resize() {
    DimfrmMain::ResizeMainWindow(*this);
}

void frmMain::Form_MouseDown(Qt::MouseButton button, const QPoint& globalPos) {
    if (button == Qt::RightButton) {
        mnuAbgleich->setVisible(inAssembly());
        mnuPopup->popup(globalPos);
    }
}

void frmMain::mnuAddIcon_Click() {
    modAddIcon::CreateIconBitmap(24);
    if (FEB) {
        FEB->LoadMakro();
    }
}

void frmMain::mnuVorschau_Click() {
    if (!vorschau_) {
        vorschau_ = new frmVorschau(this);
        const QRect outer = frameGeometry();
        vorschau_->move(outer.right() + 8, outer.top());
    }
    vorschau_->show();
    vorschau_->raise();
    RefreshPreview();
}

void frmMain::schedulePreview() {
    if (!unloaded_) {
        previewTimer_->start();
    }
}

void frmMain::RefreshPreview() {
    if (unloaded_ || commandRunning_) {
        // The end of "do" asks again.
        return;
    }
    if (DimfrmMain::IsRefreshing) {
        // A refresh that lets pending events run is not done yet.
        schedulePreview();
        return;
    }
    previewTimer_->stop();
    SEFEBcls::Preview preview;
    if (FEB) {
        preview = FEB->PreviewDo();
    } else {
        preview.problem = QStringLiteral("Solid Edge öffnen");
    }
    const QString table = PreviewTable::Html(preview);
    // The button's own text and key stay the first line.
    const QString tooltip = modButtonToolbar::ButtonTooltip(QStringLiteral("do")).toHtmlEscaped() +
                            QStringLiteral("<br>") + table;
    if (auto* action = tlbAction->findChild<QAction*>(QStringLiteral("do"))) {
        action->setToolTip(tooltip);
        if (QWidget* button = tlbAction->widgetForAction(action)) {
            button->setToolTip(tooltip);
        }
    }
    if (vorschau_ && vorschau_->isVisible()) {
        vorschau_->ShowTable(table);
    }
}

bool frmMain::inAssembly() const {
    return FEB && FEB->CadObject() && FEB->CadObject()->AssemblyDocument();
}

void frmMain::mnuAbgleich_Click() {
    if (!inAssembly()) {
        return;
    }
    // A new check each time: the parts may have changed since the last one.
    abgleich_ = std::make_unique<frmAbgleich>(this);
    abgleich_->show();
    abgleich_->Start();
}

void frmMain::Timer1_Timer() {
    DimfrmMain::KeepTooltipsOnTop(*tlbAction);
}

void frmMain::txtLänge_GotFocus() {
    txtLänge->setSelection(0, static_cast<int>(txtLänge->text().size()));
}

void frmMain::tlbAction_ButtonClick(int index) {
    switch (index) {
    case 1:
        runDo();
        break;
    case 2:
        showHelp();
        break;
    case 3:
        FEB.reset();
        Unload();
        modApp::LastMessage.clear();
        modApp::QuitApp();
        break;
    default:
        break;
    }
}

void frmMain::showHelp() {
    const QString helpFile = modMain::AppPath + QStringLiteral("Stelvarn.chm");
    // A missing file would otherwise leave the command without a word.
    if (!QFileInfo(helpFile).isFile()) {
        DimfrmMain::ShowStatus(*this,
                               QStringLiteral("Hilfedatei ") + QDir::toNativeSeparators(helpFile) +
                                   QStringLiteral(" nicht gefunden"),
                               kMessagePanel);
        return;
    }
    const QString failure = Seams::OpenHelp(helpFile);
    if (!failure.isEmpty()) {
        DimfrmMain::ShowStatus(*this, failure, kMessagePanel);
    }
}

void frmMain::runDo() {
    if (!FEB) {
        DimfrmMain::ShowStatus(*this, modApp::LastMessage, kMessagePanel);
        modApp::LastMessage.clear();
        return;
    }
    const SEFEBcls::DoCommand command(*FEB);
    struct Running {
        frmMain& form;
        explicit Running(frmMain& f) : form(f) { form.commandRunning_ = true; }
        ~Running() {
            form.commandRunning_ = false;
            // What "do" wrote is the new "old" of the preview.
            form.schedulePreview();
        }
    } running(*this);
    if (!FEB->SetNewDim()) {
        DimfrmMain::ShowStatus(*this, modApp::LastMessage, kMessagePanel);
        modApp::LastMessage.clear();
        return;
    }
    modApp::LastMessage.clear();
    if (!FEB->SetNewProp()) {
        DimfrmMain::ShowStatus(*this, modApp::LastMessage, kMessagePanel);
        return;
    }
    const bool inAssembly = FEB->CadObject() && FEB->CadObject()->AssemblyDocument();
    if (modMain::KeepWindowAfterDo && inAssembly) {
        readyForNextSelection();
        return;
    }
    if (FEB->CheckSEFeatures()) {
        FEB->ClearSE();
        FEB.reset();
        Unload();
        modApp::QuitApp();
    }
    DimfrmMain::ShowStatus(*this, QStringLiteral("Formelemente überprüfen"), kMessagePanel);
}

void frmMain::readyForNextSelection() {
    if (!FEB->CheckSEFeatures()) {
        DimfrmMain::ShowStatus(*this, QStringLiteral("Formelemente überprüfen"), kMessagePanel);
        return;
    }
    FEB->ClearSelection();
    ClearChoices();
    modApp::IsPartMode = false;
    modApp::IsSheetMetalMode = false;
    DimFrame0::LayoutChoiceFrame(*this);
    // The layout leaves its request to select a part: shown now, not kept
    // for the end of the program.
    DimfrmMain::ShowStatus(*this, modApp::LastMessage, kMessagePanel);
    modApp::LastMessage.clear();
}

void frmMain::FEB_AppEnd() {
    if (FEB) {
        FEB->ClearSE();
    }
    FEB.reset();
    Unload();
    modApp::QuitApp();
}

void frmMain::cmbAW_Click(int index) {
    if (DimfrmMain::IsRefreshing) {
        return;
    }
    const DimfrmMain::RefreshScope refreshing;
    txtBemerkungen->clear();
    refillLevels(index + 1, false);
}

void frmMain::chkShowAll_Click() {
    const DimfrmMain::RefreshScope refreshing;
    txtBemerkungen->clear();
    DimFrame0::ShowAll = chkShowAll->Value();
    refillLevels(0, DimFrame0::ShowAll || modApp::ItemReleased);
}

void frmMain::refillLevels(int first, bool preselect) {
    for (int i = first; i <= modApp::ChoiceCount - 1; ++i) {
        if (!DimFrame0::FillChoice(*this, static_cast<int16_t>(i), preselect)) {
            DimfrmMain::ShowStatus(*this, modApp::LastMessage, kMessagePanel);
            modApp::LastMessage.clear();
            break;
        }
        DimfrmMain::ShowStatus(*this, QString(), kMessagePanel);
    }
    if (modApp::IsSheetMetalMode) {
        DimFrame0::FillBendChoices(*this);
    }
}

void frmMain::List1_Click() {
    DimFrame0::ShowItemRemark(*this);
}

void frmMain::Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    Timer1->stop();
    previewTimer_->stop();
    if (vorschau_) {
        vorschau_->close();
    }
    abgleich_.reset();
    Form_Unload();
    hide();
}

// --- Window events -----------------------------------------------------------

void frmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Framing the shown window moves its client area.
    Twips::SettleOuterSize(*this);
    if (isVisible()) {
        DimfrmMain::ApplySizeLimits(*this);
    }
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Twips::SettleOuterSize(*this);
    if (isVisible()) {
        DimfrmMain::ApplySizeLimits(*this);
    }
    // The status bar is docked at the bottom over the full width.
    const int barHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - barHeight, width(), barHeight);
    if (!unloaded_) {
        Form_Resize();
    }
}

void frmMain::mousePressEvent(QMouseEvent* event) {
    // Only the bare surface: a press that a control passed on is not ours.
    if (childAt(event->position().toPoint()) == nullptr) {
        Form_MouseDown(event->button(), event->globalPosition().toPoint());
    }
    event->accept();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The window asks for no close button; a close from the desktop (a
    // window manager that shows one anyway, its window menu or its key) ends
    // the program as "exit" does.
    event->ignore();
    if (!unloaded_) {
        tlbAction_ButtonClick(3);
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtLänge && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        txtLänge_GotFocus();
        if (reason == Qt::MouseFocusReason) {
            // The press that gave the focus places the cursor after this
            // handler; select again once it is through.
            QTimer::singleShot(0, this, [this] { txtLänge_GotFocus(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- MainWindowAccess ----------------------------------------------------------

QString frmMain::SelectedChoiceText(int index) const {
    if (index < 0 || index >= static_cast<int>(cmbAW.size())) {
        return QString();
    }
    return cmbAW[index]->Text();
}

bool frmMain::ListHasSelection() const {
    return List1->ListIndex() >= 0;
}

QString frmMain::SelectedListText() const {
    return List1->Text();
}

void frmMain::ClearChoices() {
    DimFrame0::ClearChoices(*this);
}

void frmMain::LayoutChoiceFrame() {
    DimFrame0::LayoutChoiceFrame(*this);
}

void frmMain::LoadItemSortOrder() {
    DimFrame0::LoadItemSortOrder();
}

bool frmMain::FillChoice(int index, bool preselect) {
    return DimFrame0::FillChoice(*this, static_cast<int16_t>(index), preselect);
}

void frmMain::FillBendChoices() {
    DimFrame0::FillBendChoices(*this);
}

void frmMain::ShowItemRemark() {
    DimFrame0::ShowItemRemark(*this);
}

void frmMain::ClearItemRemark() {
    txtBemerkungen->clear();
}

void frmMain::ShowStatus(const QString& text, int panel) {
    DimfrmMain::ShowStatus(*this, text, static_cast<int16_t>(panel));
}

QString frmMain::LengthBoxText() const {
    return txtLänge->text();
}

void frmMain::SetLengthBoxText(const QString& text) {
    txtLänge->setText(text);
}

void frmMain::FocusLengthBox() {
    txtLänge->setFocus(Qt::OtherFocusReason);
    // Already focused, the box gets no focus event: select here as well.
    txtLänge_GotFocus();
}

int frmMain::BendChoiceCount() const {
    return cmbBiegewerte->ListCount();
}

std::optional<int32_t> frmMain::SelectedBendItemData() const {
    return cmbBiegewerte->ItemData(cmbBiegewerte->ListIndex());
}

void frmMain::SetRefreshing(bool refreshing) {
    DimfrmMain::IsRefreshing = refreshing;
    if (!refreshing) {
        // The end of a refresh after a change of the target.
        schedulePreview();
    }
}

void frmMain::SetShowAll(bool showAll) {
    DimFrame0::ShowAll = showAll;
}

} // namespace ui

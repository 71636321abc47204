// The help window and the list of the help windows the program opened; see
// HelpWindow.h.
#include "ui/HelpWindow.h"

#include "app/SharedState.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kScheme = "chm";
constexpr int kLocalRole = Qt::UserRole;

/// Every help window still open, in the order they were opened. Windows
/// delete themselves when closed; QPointer forgets them then.
QList<QPointer<HelpWindow>>& openWindows() {
    static QList<QPointer<HelpWindow>> windows;
    windows.removeIf([](const QPointer<HelpWindow>& w) { return w.isNull(); });
    return windows;
}

// Every window closed (each deletes itself in a later turn) and forgotten at
// once.
[[maybe_unused]] const bool kStateReset = RegisterStateReset([] {
    HelpWindow::CloseAllHelp();
    openWindows().clear();
});

QString withoutFragment(const QString& path) {
    return path.section(QLatin1Char('#'), 0, 0);
}

} // namespace

ChmBrowser::ChmBrowser(std::shared_ptr<const ChmArchive> archive, QWidget* parent)
    : QTextBrowser(parent), archive_(std::move(archive)) {
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

QUrl ChmBrowser::UrlOf(const QString& archivePath) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    const qsizetype hash = archivePath.indexOf(QLatin1Char('#'));
    url.setPath(hash >= 0 ? archivePath.left(hash) : archivePath);
    if (hash >= 0) {
        url.setFragment(archivePath.mid(hash + 1));
    }
    return url;
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
    QUrl url = name;
    if (url.isRelative()) {
        url = source().resolved(url);
    }
    if (url.scheme() != QLatin1String(kScheme)) {
        return QVariant(); // nothing outside the help file is loaded
    }
    const QByteArray bytes = archive_->Read(url.path());
    if (bytes.isNull()) {
        return QVariant();
    }
    switch (type) {
    case QTextDocument::HtmlResource:
        return ChmArchive::DecodeHtml(bytes);
    case QTextDocument::StyleSheetResource:
        return QString::fromUtf8(bytes);
    default:
        return bytes;
    }
}

namespace {

/// The window the help was asked for from: the active one, else the first
/// shown window that is not a help window.
const QWidget* askingWindow() {
    if (const QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !dynamic_cast<const HelpWindow*>(w) && w->isWindow() &&
            w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup) {
            return w;
        }
    }
    return nullptr;
}

/// Beside `owner`, on the side of its screen with more room, narrowed to
/// that room when it is wide enough to read in: the tool window stays on
/// top and would hide what lies under it.
void placeBeside(QWidget& help, const QWidget& owner) {
    const QScreen* screen = owner.screen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect o = owner.frameGeometry();
    const int right = area.right() - o.right();
    const int left = o.left() - area.left();
    const int room = std::max(right, left);
    constexpr int kReadable = 400;
    // The help window is not framed yet; its frame will be like the owner's.
    const QSize frame = owner.frameGeometry().size() - owner.geometry().size();
    QSize size = help.size() + frame;
    if (room >= kReadable && size.width() > room) {
        help.resize(room - frame.width(), help.height());
        size.setWidth(room);
    }
    int x = right >= left ? o.right() + 1 : o.left() - size.width();
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const int y =
        std::clamp(o.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    help.move(x, y);
}

} // namespace

QString HelpWindow::OpenHelp(const QString& chmPath) {
    const QString canonical = QFileInfo(chmPath).absoluteFilePath();
    for (const QPointer<HelpWindow>& w : openWindows()) {
        if (w->FilePath() == canonical) {
            w->ShowTopic(w->archive_->DefaultTopic());
            w->show();
            w->raise();
            w->activateWindow();
            return QString();
        }
    }
    auto archive = std::make_shared<const ChmArchive>(canonical);
    if (archive->state() == ChmArchive::State::Damaged) {
        return QStringLiteral("Hilfedatei %1 ist beschädigt")
            .arg(QDir::toNativeSeparators(chmPath));
    }
    if (archive->state() == ChmArchive::State::NoReader) {
        return QStringLiteral("Hilfedatei %1 kann nicht gelesen werden (%2)")
            .arg(QDir::toNativeSeparators(chmPath), archive->ReaderError());
    }
    if (!archive->IsOpen()) {
        return QString();
    }
    auto* window = new HelpWindow(canonical, std::move(archive));
    openWindows().append(window);
    if (const QWidget* owner = askingWindow()) {
        placeBeside(*window, *owner);
    }
    window->show();
    return QString();
}

void HelpWindow::CloseAllHelp() {
    const QList<QPointer<HelpWindow>> windows = openWindows();
    for (const QPointer<HelpWindow>& w : windows) {
        if (w) {
            w->close();
        }
    }
}

QList<HelpWindow*> HelpWindow::OpenWindows() {
    QList<HelpWindow*> result;
    for (const QPointer<HelpWindow>& w : openWindows()) {
        result.append(w.data());
    }
    return result;
}

HelpWindow::HelpWindow(const QString& path, std::shared_ptr<const ChmArchive> archive)
    : QWidget(nullptr, Qt::Window), path_(path), archive_(std::move(archive)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(archive_->Title().isEmpty() ? QFileInfo(path_).completeBaseName()
                                               : archive_->Title());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tvwInhalt = new QTreeWidget(splitter);
    tvwInhalt->setObjectName(QStringLiteral("tvwInhalt"));
    tvwInhalt->setHeaderHidden(true);
    tvwInhalt->setColumnCount(1);
    tvwInhalt->header()->setStretchLastSection(true);
    txtSeite = new ChmBrowser(archive_, splitter);
    txtSeite->setObjectName(QStringLiteral("txtSeite"));
    splitter->addWidget(tvwInhalt);
    splitter->addWidget(txtSeite);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    fillContents(nullptr, archive_->Contents());
    tvwInhalt->expandToDepth(0);

    connect(tvwInhalt, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { onItemActivated(item); });
    connect(tvwInhalt, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { onItemActivated(item); });
    connect(txtSeite, &QTextBrowser::sourceChanged, this, &HelpWindow::onSourceChanged);

    // A size for reading beside the tool window, inside the screen.
    QSize size(860, 620);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    }
    resize(size);
    splitter->setSizes({size.width() * 3 / 10, size.width() * 7 / 10});

    ShowTopic(archive_->DefaultTopic());
}

void HelpWindow::ShowTopic(const QString& archivePath) {
    if (archivePath.isEmpty()) {
        return;
    }
    txtSeite->setSource(ChmBrowser::UrlOf(archivePath));
}

QString HelpWindow::CurrentTopic() const {
    return txtSeite->source().path();
}

void HelpWindow::fillContents(QTreeWidgetItem* parent, const std::vector<ChmTopic>& topics) {
    for (const ChmTopic& topic : topics) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvwInhalt);
        item->setText(0, topic.Name.isEmpty() ? topic.Local : topic.Name);
        item->setData(0, kLocalRole, topic.Local);
        fillContents(item, topic.Children);
    }
}

void HelpWindow::onItemActivated(QTreeWidgetItem* item) {
    const QString local = item ? item->data(0, kLocalRole).toString() : QString();
    if (!local.isEmpty()) {
        ShowTopic(local);
    }
}

void HelpWindow::onSourceChanged(const QUrl& url) {
    // The tree follows the page, also when a link inside a page led there.
    // An entry for a place on the page is preferred to the page's own, and
    // an entry the user chose on the same page stays chosen.
    const QString page = url.path();
    const QString place = url.hasFragment() ? page + QLatin1Char('#') + url.fragment() : QString();
    const auto onPage = [&page](const QTreeWidgetItem* item) {
        return item && withoutFragment(item->data(0, kLocalRole).toString())
                               .compare(page, Qt::CaseInsensitive) == 0;
    };
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(tvwInhalt); *it && !place.isEmpty(); ++it) {
        if ((*it)->data(0, kLocalRole).toString().compare(place, Qt::CaseInsensitive) == 0) {
            found = *it;
            break;
        }
    }
    if (!found && onPage(tvwInhalt->currentItem())) {
        return;
    }
    for (QTreeWidgetItemIterator it(tvwInhalt); *it && !found; ++it) {
        if (onPage(*it)) {
            found = *it;
        }
    }
    if (found && tvwInhalt->currentItem() != found) {
        const QSignalBlocker quiet(tvwInhalt);
        tvwInhalt->setCurrentItem(found);
    }
}

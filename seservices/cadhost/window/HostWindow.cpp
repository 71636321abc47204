// The host window: the tree is drawn from the session as it would be saved,
// so everything a session file holds is visible, and it is drawn again
// shortly after every call of the tool that may have changed something.
#include "seservices/cadhost/window/HostWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cadhost {

namespace {

/// The text of a leaf value.
QString leafText(const QJsonValue& value) {
    // Arrays, objects and undefined values give an empty text. fillItem branches off the first two
    // before it calls this.
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double:
        // Fifteen significant digits keep a number exact enough while hiding binary rounding:
        // 0.30000000000000004 is shown as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
        return QStringLiteral("Null");
    default:
        return {};
    }
}

/// What names an element of a list: its name, else its occurrence, else its
/// position.
QString elementKey(const QJsonValue& value, qsizetype index) {
    // A nested array gives an empty object here, so it has neither name nor occurrence and falls
    // through to its position, counted from 1: index 0 becomes "[1]".
    const QJsonObject o = value.toObject();
    QString key = o.value(QStringLiteral("name")).toString();
    if (key.isEmpty()) {
        key = o.value(QStringLiteral("occurrence")).toString();
    }
    if (key.isEmpty()) {
        key = QStringLiteral("[%1]").arg(index + 1);
    }
    return key;
}

/// True for an entry of a variable table that holds a length: a dimension
/// of a length kind (kinds 3 and 7 are angles), or a variable of the
/// distance unit type.
bool isLength(const QJsonObject& o) {
    if (!o.value(QStringLiteral("value")).isDouble()) {
        return false;
    }
    if (o.value(QStringLiteral("dimension")).toBool()) {
        // A dimension without a kind counts as kind 1, hence as a length. Only dimensions are
        // judged by kind; other entries go by their units below.
        const int kind = o.value(QStringLiteral("kind")).toInt(1);
        return kind != 3 && kind != 7;
    }
    // A variable without a unit type is a distance, as the session files
    // read it.
    return o.value(QStringLiteral("units")).toInt(1) == 1;
}

/// A length in metres, as the CAD system holds it, with its millimetres
/// beside it as a designer reads them: "0.0483 m (48,3 mm)".
QString lengthText(double metres) {
    // The group separator is left out because German writes it as a point: 12500 mm would read
    // "12.500" right beside metres that use the point for decimals.
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    // Twelve digits for the millimetres absorb the rounding of the multiplication, so 0.0483 gives
    // 48,3 and not a long tail of digits.
    return QStringLiteral("%1 m (%2 mm)")
        .arg(QString::number(metres, 'g', 15), german.toString(metres * 1000.0, 'g', 12));
}

/// A short label for an element of a list: its name, and a value if it has one.
QString elementLabel(const QJsonValue& value, qsizetype index) {
    // An entry named "L" with the value 0.0483 and no units is labelled "L = 0.0483 m (48,3 mm)".
    // The label changes with the value, which is why fillItem stores elementKey separately for
    // pathOf.
    const QJsonObject o = value.toObject();
    QString label = elementKey(value, index);
    if (o.contains(QStringLiteral("value"))) {
        label += QStringLiteral(" = ") +
                 (isLength(o) ? lengthText(o.value(QStringLiteral("value")).toDouble())
                              : leafText(o.value(QStringLiteral("value"))));
    }
    return label;
}

/// The role that holds an item's name without its value.
constexpr int kKeyRole = Qt::UserRole;

/// Where an item is, to keep it open across a redraw.
QString pathOf(const QTreeWidgetItem* item) {
    // Built from the item upwards, each ancestor put in front: an entry "L" below "variables" in
    // the document "Teil.par" gives "Teil.par/variables/L/".
    QString path;
    for (; item; item = item->parent()) {
        // By name, not by value, so that a value the tool wrote keeps the
        // item open.
        const QVariant key = item->data(0, kKeyRole);
        // Only list elements that are objects or arrays carry the key role. Documents, members and
        // plain list elements use their text, which holds no value.
        path.prepend((key.isValid() ? key.toString() : item->text(0)) + QLatin1Char('/'));
    }
    return path;
}

void collectOpen(const QTreeWidgetItem* item, QSet<QString>& open) {
    // Goes on below closed items too, so a branch that was open inside a closed one is remembered.
    if (item->isExpanded()) {
        open.insert(pathOf(item));
    }
    for (int i = 0; i < item->childCount(); ++i) {
        collectOpen(item->child(i), open);
    }
}

void restoreOpen(QTreeWidgetItem* item, const QSet<QString>& open) {
    // Sets the state both ways, so items whose path is not in the set are closed. The item must
    // already be in the tree, since expansion is a state of the view.
    item->setExpanded(open.contains(pathOf(item)));
    for (int i = 0; i < item->childCount(); ++i) {
        restoreOpen(item->child(i), open);
    }
}

} // namespace

// Keeps references to the session and the service, which must outlive the window; the widgets and
// the timer are its children and go with it. The signals are connected before the first Refresh(),
// whose own selection changes are held back by filling_.
HostWindow::HostWindow(HostSession& session, AutomationService& service, QString saveTo,
                       QWidget* parent)
    : QMainWindow(parent), session_(session), service_(service), saveTo_(std::move(saveTo)),
      tree_(new QTreeWidget(this)), occurrences_(new QListWidget(this)), status_(new QLabel(this)),
      refreshSoon_(new QTimer(this)) {
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Stelvarn CAD-Platzhalter (SolidEdge.Application)"));
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Dokumente"), QStringLiteral("Wert")});
    occurrences_->setObjectName(QStringLiteral("occurrences"));
    occurrences_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(QStringLiteral("Vorkommen der aktiven Baugruppe "
                                                     "(Strg-Klick wählt mehrere):"),
                                      right));
    rightLayout->addWidget(occurrences_);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tree_);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    setCentralWidget(splitter);
    statusBar()->addWidget(status_, 1);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Sitzung"));
    QToolBar* tools = addToolBar(QStringLiteral("Befehle"));
    // Makes one action and puts it into both the menu and the tool bar, so the two share text,
    // object name and handler. It captures the constructor's locals by reference and is called
    // only there.
    const auto command = [&](const QString& name, const QString& text, void (HostWindow::*slot)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        tools->addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    command(QStringLiteral("actActivate"), QStringLiteral("Dokument aktivieren…"),
            &HostWindow::activateDocument);
    command(QStringLiteral("actLeave"), QStringLiteral("Umgebung verlassen"),
            &HostWindow::leaveEnvironment);
    command(QStringLiteral("actOpen"), QStringLiteral("Sitzungsdatei öffnen…"),
            &HostWindow::openFurther);
    command(QStringLiteral("actFault"), QStringLiteral("Fehler einstellen…"),
            &HostWindow::armFault);
    command(QStringLiteral("actSave"), QStringLiteral("Sitzung sichern…"),
            &HostWindow::saveSession);

    refreshSoon_->setObjectName(QStringLiteral("refreshSoon"));
    refreshSoon_->setSingleShot(true);
    // Calls within 50 ms share one redraw: changes at 0, 20 and 40 ms are drawn together at 50 ms,
    // and one at 60 ms starts the next wait.
    refreshSoon_->setInterval(50);
    connect(refreshSoon_, &QTimer::timeout, this, &HostWindow::Refresh);
    // Drawn again a moment later, not inside the call or click that changed
    // something (the occurrence list may be the one being clicked).
    // A tool that calls without pause still sees its writes drawn every
    // moment: a pending redraw is not put off by the next call.
    const auto redrawSoon = [this] {
        if (!refreshSoon_->isActive()) {
            refreshSoon_->start();
        }
    };
    connect(&session_, &HostSession::Changed, this, redrawSoon);
    // A call that changes nothing in the documents can still change the number of live references,
    // so the status line is renewed without rebuilding the tree.
    connect(&service_, &AutomationService::Called, this, [this, redrawSoon](bool changes) {
        if (changes) {
            redrawSoon();
        } else {
            showStatus();
        }
    });
    connect(occurrences_, &QListWidget::itemSelectionChanged, this, &HostWindow::occurrencesChosen);
    resize(620, 720);
    Refresh();
}

// Turns a JSON value into children of the item, calling itself for objects and arrays. Plain
// values go into the second column.
void HostWindow::fillItem(QTreeWidgetItem* item, const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Documents and list elements already show their name in their own label.
            if (it.key() == QLatin1String("name")) {
                continue;
            }
            auto* child = new QTreeWidgetItem(item, {it.key()});
            if (it->isObject() || it->isArray()) {
                // The check looks at the enclosing object o, because the kind or unit that makes
                // the number a length stands beside "value", not in it.
                fillItem(child, *it);
            } else if (it.key() == QLatin1String("value") && isLength(o)) {
                child->setText(1, lengthText(it->toDouble()));
            } else {
                child->setText(1, leafText(*it));
            }
        }
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].isObject() || a[i].isArray()) {
                auto* child = new QTreeWidgetItem(item, {elementLabel(a[i], i)});
                // The label may contain the current value, so the stable key is stored next to it
                // for pathOf.
                child->setData(0, kKeyRole, elementKey(a[i], i));
                fillItem(child, a[i]);
            } else {
                new QTreeWidgetItem(item, {QStringLiteral("[%1]").arg(i + 1), leafText(a[i])});
            }
        }
    }
}

// Rebuilds everything from the session: note the open items, clear, fill, then open the same paths
// again. The paths must be collected first because clear() deletes the items.
void HostWindow::Refresh() {
    const auto app = session_.App();
    QSet<QString> open;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        collectOpen(tree_->topLevelItem(i), open);
    }
    tree_->clear();
    // Set before the list is cleared, since clearing and selecting rows both raise
    // itemSelectionChanged. Without it occurrencesChosen would write a half-filled list back as
    // the session's selection and cause a further redraw. It must be reset on every way out.
    filling_ = true;
    occurrences_->clear();
    if (!app) {
        // Written here because showStatus leaves the line alone when there is no session.
        status_->setText(QStringLiteral("Keine Sitzung geladen"));
        filling_ = false;
        return;
    }
    const QJsonObject session = app->ToJson();
    const auto active = app->ActiveDocument();
    for (const QJsonValue& d : session.value(QStringLiteral("documents")).toArray()) {
        const QString name = d.toObject().value(QStringLiteral("name")).toString();
        // The JSON does not go through document objects, so the active one is found by its name;
        // OpenFurther refuses a second document of the same name.
        const bool isActive = active && active->Name() == name;
        auto* item =
            new QTreeWidgetItem(tree_, {name, isActive ? QStringLiteral("aktiv") : QString()});
        QFont font = item->font(0);
        font.setBold(isActive);
        item->setFont(0, font);
        fillItem(item, d);
        // With nothing open before, as at the first drawing, the active document is opened so the
        // tree does not start fully closed.
        if (open.isEmpty() && isActive) {
            item->setExpanded(true);
        }
    }
    // Skipped for an empty set, because restoreOpen would then close the active document opened
    // just above.
    if (!open.isEmpty()) {
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            restoreOpen(tree_->topLevelItem(i), open);
        }
    }
    tree_->resizeColumnToContents(0);

    if (active && active->IsAssembly()) {
        for (const auto& occurrence : active->Occurrences()->items) {
            auto* item = new QListWidgetItem(occurrence->ItemName(), occurrences_);
            for (const auto& selected : active->Selection()->items) {
                // Compares the objects themselves, not their names, to carry the session's
                // selection over into the list.
                if (selected == occurrence) {
                    item->setSelected(true);
                }
            }
        }
    }
    filling_ = false;
    showStatus();
}

// Reads the session afresh each time and touches neither tree nor list, so it is cheap enough to
// run after every reading call.
void HostWindow::showStatus() {
    const auto app = session_.App();
    if (!app) {
        return;
    }
    const auto active = app->ActiveDocument();
    status_->setText(
        QStringLiteral("Aktiv: %1 · Umgebung: %2 · Verweise: %3")
            .arg(active ? active->Name() : QStringLiteral("(keines)"), app->EnvironmentName())
            .arg(service_.LiveReferences()));
}

void HostWindow::showFailure(const QString& text) {
    QMessageBox::warning(this, windowTitle(), text);
}

void HostWindow::activateDocument() {
    const auto app = session_.App();
    if (!app) {
        return;
    }
    QStringList names;
    for (const auto& d : app->Documents()->items) {
        names << d->Name();
    }
    const auto active = app->ActiveDocument();
    bool ok = false;
    // The list is not editable, so only an offered name can be picked. The event loop runs while
    // the dialog is open, so Activate gets the name and looks the document up anew.
    const QString chosen = QInputDialog::getItem(
        this, QStringLiteral("Dokument aktivieren"), QStringLiteral("Dokument:"), names,
        active ? names.indexOf(active->Name()) : 0, false, &ok);
    if (!ok) {
        return;
    }
    try {
        session_.Activate(chosen);
    } catch (const AppError& e) {
        showFailure(e.Description());
    }
}

void HostWindow::leaveEnvironment() {
    // An exception must not pass through Qt's signal delivery, so each command catches AppError
    // itself and shows its text.
    try {
        session_.LeaveEnvironment();
    } catch (const AppError& e) {
        showFailure(e.Description());
    }
}

void HostWindow::openFurther() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Sitzungsdatei öffnen"), QString(),
                                     QStringLiteral("Sitzungen (*.json);;Alle Dateien (*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    try {
        session_.OpenFurther(path);
    } catch (const AppError& e) {
        showFailure(e.Description());
    }
}

void HostWindow::armFault() {
    // The dialog lives on the stack and owns its fields, so they can still be read after exec()
    // and vanish when the method returns.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Fehler einstellen"));
    auto* form = new QFormLayout(&dialog);
    auto* path = new QLineEdit(QStringLiteral("active"), &dialog);
    auto* member = new QLineEdit(&dialog);
    member->setPlaceholderText(QStringLiteral("Name oder #Dispatch-ID"));
    auto* code = new QLineEdit(QStringLiteral("80004005"), &dialog);
    auto* times = new QSpinBox(&dialog);
    times->setRange(-1, 1000);
    times->setValue(1);
    // The special text stands for the minimum of the range, so -1 appears as "immer" and is passed
    // to ArmFault as it is, meaning every time.
    times->setSpecialValueText(QStringLiteral("immer"));
    auto* on = new QLineEdit(QStringLiteral("any"), &dialog);
    form->addRow(QStringLiteral("Objektpfad (app, active, doc:NAME/…):"), path);
    form->addRow(QStringLiteral("Member:"), member);
    form->addRow(QStringLiteral("HRESULT (hex):"), code);
    form->addRow(QStringLiteral("Wie oft:"), times);
    form->addRow(QStringLiteral("Bei (any, read, put):"), on);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    bool ok = false;
    // Read unsigned for the same reason as in the --fault option. Empty text, other characters and
    // more than 32 bits, such as 1FFFFFFFF, clear ok.
    const auto value = static_cast<int32_t>(code->text().trimmed().toUInt(&ok, 16));
    if (!ok) {
        showFailure(
            QStringLiteral("\"%1\" ist kein HRESULT in Hexadezimalschreibweise").arg(code->text()));
        return;
    }
    try {
        session_.ArmFault(path->text(), member->text(), value, times->value(), on->text());
    } catch (const AppError& e) {
        showFailure(e.Description());
    }
}

void HostWindow::saveSession() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Sitzung sichern"), saveTo_, QStringLiteral("Sitzungen (*.json)"));
    if (path.isEmpty()) {
        return;
    }
    try {
        session_.Save(path);
        // Reached only when Save did not throw, so after a failure the next dialog still offers
        // the previous file.
        saveTo_ = path;
    } catch (const AppError& e) {
        showFailure(e.Description());
    }
}

void HostWindow::occurrencesChosen() {
    // Ignores selection changes that Refresh makes itself; only the user's clicks go on to the
    // session.
    if (filling_) {
        return;
    }
    QStringList names;
    // Walks the rows so the names come in list order. The result is the whole new selection, and
    // with no row selected an empty list clears it.
    for (int i = 0; i < occurrences_->count(); ++i) {
        if (occurrences_->item(i)->isSelected()) {
            names << occurrences_->item(i)->text();
        }
    }
    try {
        // The empty name means the active document, whose occurrences the list shows. The redraw
        // that follows is delayed by the timer, so the list is not rebuilt while it is still
        // handling the click.
        session_.Select(QString(), names);
    } catch (const AppError& e) {
        showFailure(e.Description());
    }
}

} // namespace cadhost

/*
 * Drives a part-by-part comparison with the catalogue while keeping the window responsive. Start
 * and updateParts fill one queue with reads or writes, runQueue resets the counters, and schedule
 * posts one step per turn of the event loop. A step does one item and schedules the next, until
 * finish clears the queue and rebuilds the list. A filled queue is also the busy state, so
 * cancelling or closing during a run just raises a flag for the next step. Results stay in the
 * check object; list and CSV are both built from its first Checked() parts.
 */
#include "ui/frmAbgleich.h"

#include "app/SharedState.h"
#include "sefeature/SEAbgleichcls.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace ui {
namespace {

using Befund = SEAbgleichcls::Befund;
using Stand = SEAbgleichcls::Stand;

/// Work left above this shows the progress bar.
constexpr qint64 kProgressAfterMs = 500;

// The order must match the header labels set in the constructor; ColumnCount stays last, so that
// it equals the number of columns.
enum Column { ColPart, ColWhat, ColOld, ColNew, ColState, ColumnCount };

// Hands the widget back, so that creating, naming and storing it fit in one expression.
template <class T> T* named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

/// Whether the list shows the part: everything but matching and unlinked ones.
bool listed(const SEAbgleichcls::Teil& part) {
    return part.Result == Befund::Abweichend || part.Result == Befund::NichtImKatalog ||
           part.Result == Befund::NichtFreigegeben || part.Result == Befund::Fehler;
}

// Text for the state column. An untouched part leaves the switch and gets an empty cell.
QString stateText(const SEAbgleichcls::Teil& part) {
    switch (part.Update) {
    case Stand::Aktualisiert:
        return QStringLiteral("aktualisiert");
    case Stand::Fehlgeschlagen:
        return QStringLiteral("nicht aktualisiert: ") + part.Reason;
    case Stand::Unberuehrt:
        break;
    }
    return QString();
}

/// The "what" of a listed part's own row.
QString findingText(const SEAbgleichcls::Teil& part) {
    if (part.Result == Befund::Abweichend) {
        const auto count = part.Differences.size();
        return count == 1 ? QStringLiteral("1 Abweichung")
                          : QStringLiteral("%1 Abweichungen").arg(count);
    }
    return part.Reason;
}

/// A CSV field: in double quotes, quotes doubled, where it holds the
/// separator, a quote or a line break (or starts or ends with a space,
/// which a spreadsheet would drop).
QString csvField(const QString& text) {
    const bool quote = text.contains(u';') || text.contains(u'"') || text.contains(u'\n') ||
                       text.contains(u'\r') || text.startsWith(u' ') || text.endsWith(u' ');
    if (!quote) {
        return text;
    }
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

// Joins the fields after quoting each on its own: the fields a;b and c become "a;b";c and still
// read as two columns.
QString csvRow(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        quoted << csvField(field);
    }
    return quoted.join(u';') + QStringLiteral("\r\n");
}

} // namespace

// The check object is made in the initialiser list because setBusy, called at the end of the
// constructor, already asks it for counts.
frmAbgleich::frmAbgleich(QWidget* parent)
    : QDialog(parent), check_(std::make_unique<SEAbgleichcls>()) {
    setObjectName(QStringLiteral("frmAbgleich"));
    setWindowTitle(QStringLiteral("Abgleich"));
    setWindowModality(Qt::ApplicationModal);
    resize(640, 400);

    lblAbgleich = named(new QLabel(this), QStringLiteral("lblAbgleich"));
    lblAbgleich->setWordWrap(true);
    lstAbgleich = named(new QTreeWidget(this), QStringLiteral("lstAbgleich"));
    lstAbgleich->setColumnCount(ColumnCount);
    lstAbgleich->setHeaderLabels({QStringLiteral("Teil"), QStringLiteral("Was"),
                                  QStringLiteral("Alt"), QStringLiteral("Katalog"),
                                  QStringLiteral("Stand")});
    lstAbgleich->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Parts are picked by their check boxes alone, so a highlighted row would mean nothing here.
    lstAbgleich->setSelectionMode(QAbstractItemView::NoSelection);

    prgAbgleich = named(new QProgressBar(this), QStringLiteral("prgAbgleich"));
    cmdAbbrechen =
        named(new QPushButton(QStringLiteral("Abbrechen"), this), QStringLiteral("cmdAbbrechen"));
    cmdAktualisieren = named(new QPushButton(QStringLiteral("Aktualisieren"), this),
                             QStringLiteral("cmdAktualisieren"));
    cmdAlleAktualisieren = named(new QPushButton(QStringLiteral("Alle aktualisieren"), this),
                                 QStringLiteral("cmdAlleAktualisieren"));
    cmdSpeichern =
        named(new QPushButton(QStringLiteral("Speichern…"), this), QStringLiteral("cmdSpeichern"));
    cmdSchliessen =
        named(new QPushButton(QStringLiteral("Schließen"), this), QStringLiteral("cmdSchliessen"));
    cmdAktualisieren->setToolTip(QStringLiteral("Die angehakten Teile auf den Katalog bringen"));
    cmdAlleAktualisieren->setToolTip(
        QStringLiteral("Jedes abweichende Teil auf den Katalog bringen"));
    cmdSpeichern->setToolTip(QStringLiteral("Die Liste als CSV-Datei speichern"));

    auto* progress = new QHBoxLayout;
    progress->addWidget(prgAbgleich, 1);
    progress->addWidget(cmdAbbrechen);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAktualisieren);
    buttons->addWidget(cmdAlleAktualisieren);
    buttons->addStretch(1);
    buttons->addWidget(cmdSpeichern);
    buttons->addWidget(cmdSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblAbgleich);
    layout->addWidget(lstAbgleich, 1);
    layout->addLayout(progress);
    layout->addLayout(buttons);

    // Both stay hidden until showProgress estimates enough remaining work, so a short run never
    // flashes them.
    prgAbgleich->setVisible(false);
    cmdAbbrechen->setVisible(false);
    connect(cmdAbbrechen, &QPushButton::clicked, this, [this] { cmdAbbrechen_Click(); });
    connect(cmdAktualisieren, &QPushButton::clicked, this, [this] { cmdAktualisieren_Click(); });
    connect(cmdAlleAktualisieren, &QPushButton::clicked, this,
            [this] { cmdAlleAktualisieren_Click(); });
    connect(cmdSpeichern, &QPushButton::clicked, this, [this] { cmdSpeichern_Click(); });
    // Goes through reject, so the button obeys the same busy rule as the Escape key.
    connect(cmdSchliessen, &QPushButton::clicked, this, [this] { reject(); });
    setBusy(false);
}

// Defined here because the header only forward-declares SEAbgleichcls, and the unique_ptr needs
// the complete type to delete it.
frmAbgleich::~frmAbgleich() = default;

// An empty function brings the file dialog back, since cmdSpeichern_Click tests whether one is
// set.
void frmAbgleich::SetFileChooser(std::function<QString(const QString&)> chooser) {
    chooser_ = std::move(chooser);
}

bool frmAbgleich::Start() {
    queue_.clear();
    cancelledNote_.clear();
    if (!check_->Start()) {
        lblAbgleich->setText(modApp::LastMessage);
        modApp::LastMessage.clear();
        fillList();
        return false;
    }
    // One read is queued per part, so the queue length gives the progress total. The index of a
    // read is not used: step lets CheckNext choose the part.
    for (int i = 0; i < static_cast<int>(check_->Parts().size()); ++i) {
        queue_.push_back(Work{false, i});
    }
    lblAbgleich->setText(QStringLiteral("Die Teile der Baugruppe werden gelesen…"));
    runQueue(QStringLiteral("%v von %m Teilen gelesen"));
    return true;
}

// Expects the queue to be filled already. An empty one ends in finish before this returns, so an
// assembly without parts goes straight to its counts.
void frmAbgleich::runQueue(const QString& progressFormat) {
    total_ = static_cast<int>(queue_.size());
    done_ = 0;
    // finish leaves the flag as it is; without this reset an earlier cancel would stop the new run
    // at its first step.
    cancelRequested_ = false;
    clock_.start();
    prgAbgleich->setRange(0, total_);
    prgAbgleich->setValue(0);
    prgAbgleich->setFormat(progressFormat);
    setBusy(true);
    schedule();
}

// The zero timer returns to the event loop between items, which lets the window repaint and take a
// click on "Abbrechen". With this as context, the pending call is dropped when the window is
// destroyed.
void frmAbgleich::schedule() {
    if (queue_.empty()) {
        finish(false);
        return;
    }
    QTimer::singleShot(0, this, [this] { step(); });
}

void frmAbgleich::step() {
    if (queue_.empty()) {
        return;
    }
    // Tested before the next item is taken, so the item in hand is complete and finish can still
    // see from the front of the queue which kind of run was stopped.
    if (cancelRequested_) {
        finish(true);
        return;
    }
    // Copied out first, because pop_front destroys the element.
    const bool write = queue_.front().write;
    const int index = queue_.front().index;
    queue_.pop_front();
    if (write) {
        check_->Update(index);
    } else {
        check_->CheckNext();
    }
    ++done_;
    prgAbgleich->setValue(done_);
    showProgress();
    schedule();
}

void frmAbgleich::showProgress() {
    const qint64 elapsed = clock_.elapsed();
    // Assumes that the remaining items take as long as the average so far. With 10 of 40 done
    // after 200 ms, 200 * 30 / 10 = 600 ms are left and the bar shows; with 20 done after 400 ms
    // it is 400 ms and the bar hides again. The test on done_ avoids a division by zero.
    const qint64 left = done_ > 0 ? elapsed * (total_ - done_) / done_ : 0;
    const bool show = left > kProgressAfterMs;
    prgAbgleich->setVisible(show);
    cmdAbbrechen->setVisible(show);
}

void frmAbgleich::finish(bool cancelled) {
    // Has to be worked out before the queue is cleared: a cancelled run still has items, and the
    // first one tells reading from writing.
    const bool reading = !queue_.empty() ? !queue_.front().write : !check_->Finished();
    queue_.clear();
    prgAbgleich->setVisible(false);
    cmdAbbrechen->setVisible(false);
    if (cancelled) {
        cancelledNote_ = reading ? QStringLiteral("Abgleich abgebrochen: %1 von %2 Teilen gelesen.")
                                       .arg(check_->Checked())
                                       .arg(check_->Parts().size())
                                 : QStringLiteral("Aktualisieren abgebrochen.");
    }
    setBusy(false);
    fillList();
}

// Just sets the buttons; whether work is running is decided by the queue. Updating needs at least
// one differing part, saving at least one part read.
void frmAbgleich::setBusy(bool busy) {
    const bool differing = check_->Count(Befund::Abweichend) > 0;
    cmdAktualisieren->setEnabled(!busy && differing);
    cmdAlleAktualisieren->setEnabled(!busy && differing);
    cmdSpeichern->setEnabled(!busy && check_->Checked() > 0);
}

void frmAbgleich::fillList() {
    // Clearing the list deletes its items, so the ticks are kept as part indexes and put back on
    // the new rows.
    std::set<int> ticked;
    for (int i = 0; i < lstAbgleich->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstAbgleich->topLevelItem(i);
        if (item->checkState(ColPart) == Qt::Checked) {
            ticked.insert(item->data(ColPart, Qt::UserRole).toInt());
        }
    }
    lstAbgleich->clear();
    const auto& parts = check_->Parts();
    // After a cancelled check the parts from Checked() on have no result yet, so the loop stops
    // there.
    for (int index = 0; index < check_->Checked(); ++index) {
        const auto& part = parts[static_cast<size_t>(index)];
        if (!listed(part)) {
            continue;
        }
        auto* row = new QTreeWidgetItem(lstAbgleich);
        row->setText(ColPart,
                     part.Occurrences.size() > 1
                         ? QStringLiteral("%1 (%2×)").arg(part.Name).arg(part.Occurrences.size())
                         : part.Name);
        row->setToolTip(ColPart, part.Occurrences.join(u'\n'));
        // Rows skip unlisted parts, so a row number is not a part index: if parts 0 and 2 are
        // listed, row 1 stands for part 2. The click handlers read the index from here.
        row->setData(ColPart, Qt::UserRole, index);
        row->setText(ColWhat, findingText(part));
        row->setText(ColState, stateText(part));
        // Only a part that differs can be ticked for "Aktualisieren".
        if (part.Result == Befund::Abweichend && part.Update != Stand::Aktualisiert) {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            // Setting a state is what makes the box appear. A part whose update failed still gets
            // one and keeps its tick for another try.
            row->setCheckState(ColPart, ticked.count(index) ? Qt::Checked : Qt::Unchecked);
        } else {
            row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
        }
        for (const auto& difference : part.Differences) {
            auto* child = new QTreeWidgetItem(row);
            child->setText(ColWhat, difference.What);
            child->setText(ColOld, difference.Old);
            child->setText(ColNew, difference.New);
        }
        row->setExpanded(true);
    }
    QStringList counts;
    counts << QStringLiteral("%1 von %2 Teilen gelesen").arg(check_->Checked()).arg(parts.size());
    // Results that do not occur are left out, giving for instance "12 von 12 Teilen gelesen · 2
    // abweichend · 10 stimmen mit dem Katalog überein".
    const auto add = [&](Befund result, const QString& text) {
        const int n = check_->Count(result);
        if (n > 0) {
            counts << QStringLiteral("%1 %2").arg(n).arg(text);
        }
    };
    add(Befund::Abweichend, QStringLiteral("abweichend"));
    add(Befund::NichtImKatalog, QStringLiteral("Datensatz nicht mehr im Katalog"));
    add(Befund::NichtFreigegeben, QStringLiteral("nicht mehr freigegeben"));
    add(Befund::Fehler, QStringLiteral("nicht lesbar"));
    add(Befund::Gleich, QStringLiteral("stimmen mit dem Katalog überein"));
    add(Befund::OhneDaten, QStringLiteral("ohne Bibliotheksdaten"));
    QString text = counts.join(QStringLiteral(" · "));
    if (!cancelledNote_.isEmpty()) {
        text = cancelledNote_ + u' ' + text;
    }
    lblAbgleich->setText(text);
    setBusy(Busy());
}

// Nothing stops at once; the next step sees the flag and calls finish.
void frmAbgleich::cmdAbbrechen_Click() {
    cancelRequested_ = true;
}

void frmAbgleich::cmdAktualisieren_Click() {
    std::vector<int> indexes;
    for (int i = 0; i < lstAbgleich->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstAbgleich->topLevelItem(i);
        if (item->checkState(ColPart) == Qt::Checked) {
            indexes.push_back(item->data(ColPart, Qt::UserRole).toInt());
        }
    }
    updateParts(indexes);
}

// Ignores the ticks. Parts already updated are passed over, while those whose update failed are
// tried again.
void frmAbgleich::cmdAlleAktualisieren_Click() {
    std::vector<int> indexes;
    const auto& parts = check_->Parts();
    for (int i = 0; i < check_->Checked(); ++i) {
        const auto& part = parts[static_cast<size_t>(i)];
        if (part.Result == Befund::Abweichend && part.Update != Stand::Aktualisiert) {
            indexes.push_back(i);
        }
    }
    updateParts(indexes);
}

void frmAbgleich::updateParts(const std::vector<int>& indexes) {
    // Adding to a running queue would start a second chain of steps beside the first and reset its
    // counters.
    if (Busy() || indexes.empty()) {
        return;
    }
    // Otherwise the note of an earlier cancel would still stand before the counts of this run.
    cancelledNote_.clear();
    for (const int index : indexes) {
        queue_.push_back(Work{true, index});
    }
    runQueue(QStringLiteral("%v von %m Teilen aktualisiert"));
}

void frmAbgleich::cmdSpeichern_Click() {
    const QString suggestion = QStringLiteral("Abgleich.csv");
    const QString path =
        chooser_ ? chooser_(suggestion)
                 : QFileDialog::getSaveFileName(this, QStringLiteral("Abgleich speichern"),
                                                suggestion, QStringLiteral("CSV-Dateien (*.csv)"));
    // An empty path means that the user cancelled, so the label keeps its text.
    if (path.isEmpty()) {
        return;
    }
    if (!SaveCsv(path)) {
        lblAbgleich->setText(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.")
                                 .arg(QDir::toNativeSeparators(path)));
    }
}

// Rows multiply: a part with 2 occurrences and 3 differences gives 6 rows, one without differences
// gives 2 with its reason.
bool frmAbgleich::SaveCsv(const QString& path) const {
    QString text = QStringLiteral("\uFEFF") +
                   csvRow({QStringLiteral("Teil"), QStringLiteral("Vorkommen"),
                           QStringLiteral("Was"), QStringLiteral("Alt"), QStringLiteral("Neu")});
    const auto& parts = check_->Parts();
    for (int index = 0; index < check_->Checked(); ++index) {
        const auto& part = parts[static_cast<size_t>(index)];
        if (!listed(part)) {
            continue;
        }
        for (const QString& occurrence : part.Occurrences) {
            if (part.Differences.empty()) {
                text += csvRow({part.Name, occurrence, part.Reason, QString(), QString()});
            }
            for (const auto& difference : part.Differences) {
                text += csvRow(
                    {part.Name, occurrence, difference.What, difference.Old, difference.New});
            }
        }
    }
    // QSaveFile writes to a temporary file and replaces the target in commit, which also returns
    // false if an earlier write failed; the result of write therefore needs no test of its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.toUtf8());
    return file.commit();
}

void frmAbgleich::closeEvent(QCloseEvent* event) {
    // Closing while parts are written stops after the part in hand: none is
    // left half-written.
    if (Busy()) {
        cancelRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the busy test is needed here too. During a run the
// first request only stops the work; the window closes on a later one.
void frmAbgleich::reject() {
    if (Busy()) {
        cancelRequested_ = true;
        return;
    }
    QDialog::reject();
}

} // namespace ui

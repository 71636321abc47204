// frmAbgleich: the window of the drift check ("Abgleich") of the active
// assembly. It reads the parts step by step (SEAbgleichcls), lists each part
// that differs from its stored record with what differs (old -> catalogue
// value) and each part whose stored record is no longer in the catalogue or
// no longer released; matching parts are only counted. "Aktualisieren" brings
// the ticked parts up to date, "Alle aktualisieren" every differing part;
// nothing is written before. While more than half a second of work is left a
// progress bar shows, with "Abbrechen", which stops between two parts.
// "Speichern…" writes the list as CSV.
//
// The window is modal to the application while it is open: the check works
// with the shared state of the stock types between its steps, and the tool
// window must not act on it meanwhile. Controls carry their names as object
// names. User-interface thread only.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class SEAbgleichcls;

namespace ui {

class frmAbgleich : public QDialog {
public:
    explicit frmAbgleich(QWidget* parent = nullptr);
    ~frmAbgleich() override;

    /// Starts the check of the active assembly (the steps run from the event
    /// loop). False, with the reason on the window, when there is none.
    bool Start();
    /// True while parts are read or written.
    bool Busy() const { return !queue_.empty(); }

    /// Writes the list as CSV to `path`: a header row, then one row per
    /// occurrence and difference (part, occurrence, what, old, new); a part
    /// whose record is missing or not released gets one row per occurrence
    /// with the reason as "what". Semicolons between the fields, text in
    /// double quotes where it holds a semicolon, a quote or a line break,
    /// CR LF, UTF-8 with a byte-order mark: what a German spreadsheet opens
    /// as columns with its umlauts. False when the file cannot be written
    /// (nothing half-written is left; the old file stays).
    bool SaveCsv(const QString& path) const;
    /// Who asks for the file of "Speichern…" (default: a file dialog);
    /// empty when the user cancels.
    void SetFileChooser(std::function<QString(const QString& suggestion)> chooser);

    QTreeWidget* lstAbgleich;
    QLabel* lblAbgleich;
    QProgressBar* prgAbgleich;
    QPushButton* cmdAbbrechen;
    QPushButton* cmdAktualisieren;
    QPushButton* cmdAlleAktualisieren;
    QPushButton* cmdSpeichern;
    QPushButton* cmdSchliessen;

    void cmdAbbrechen_Click();
    void cmdAktualisieren_Click();
    void cmdAlleAktualisieren_Click();
    void cmdSpeichern_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    /// One piece of work: read the next part, or write part `index`.
    struct Work {
        bool write = false;
        int index = 0;
    };
    /// Runs the queued work step by step, its progress shown in
    /// `progressFormat` (a QProgressBar format).
    void runQueue(const QString& progressFormat);
    void schedule();
    void step();
    /// Shows the progress bar while more than half a second is left.
    void showProgress();
    void finish(bool cancelled);
    void updateParts(const std::vector<int>& indexes);
    /// The list and the counts from the parts read so far.
    void fillList();
    void setBusy(bool busy);

    std::unique_ptr<SEAbgleichcls> check_;
    std::deque<Work> queue_;
    int done_ = 0;
    int total_ = 0;
    bool cancelRequested_ = false;
    QString cancelledNote_;
    QElapsedTimer clock_;
    std::function<QString(const QString&)> chooser_;
};

} // namespace ui

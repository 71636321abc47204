// frmVorschau: the preview window of the pop-up menu's "Vorschau…": a small
// tool window beside the main window showing the table of the values "do"
// would write (ui/PreviewTable.h). The main window owns it, refills it while
// it is shown and closes it with itself. The text box is "txtVorschau".
#pragma once

#include <QTextBrowser>
#include <QWidget>

namespace ui {

class frmVorschau : public QWidget {
public:
    /// A tool window of `owner`, which it stays above and closes with.
    explicit frmVorschau(QWidget* owner);

    /// Shows `html`, keeping the scroll position.
    void ShowTable(const QString& html);
    /// The HTML shown last.
    const QString& Table() const { return html_; }

private:
    QTextBrowser* txtVorschau;
    QString html_;
};

} // namespace ui

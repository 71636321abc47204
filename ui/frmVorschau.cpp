// frmVorschau: the window and its one text box.
#include "ui/frmVorschau.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace ui {

frmVorschau::frmVorschau(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmVorschau"));
    setWindowTitle(QStringLiteral("Vorschau"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    txtVorschau = new QTextBrowser(this);
    txtVorschau->setObjectName(QStringLiteral("txtVorschau"));
    // A followed link would replace the table while html_ still held it, and ShowTable would then
    // skip the reload.
    txtVorschau->setOpenLinks(false);
    layout->addWidget(txtVorschau);
    resize(700, 380);
}

void frmVorschau::ShowTable(const QString& html) {
    // Unchanged HTML leaves the document alone, so a text selection survives the refresh.
    if (html == html_) {
        return;
    }
    html_ = html;
    // Read before setHtml, which resets the view to the top; setValue clamps to a shorter table's
    // range.
    const int scrolled = txtVorschau->verticalScrollBar()->value();
    txtVorschau->setHtml(html);
    txtVorschau->verticalScrollBar()->setValue(scrolled);
}

} // namespace ui

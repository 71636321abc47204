// PreviewTable: the rows and their colours.
#include "ui/PreviewTable.h"

namespace PreviewTable {
namespace {

const QString kDimmed = QStringLiteral("#8c8c8c");
const QString kNewValue = QStringLiteral("#0b4fa8");

// Builds one table cell. The text is escaped before the bold tags go round it, so a "<" or "&" in
// a name shows as itself while the tags still work. An empty colour leaves the colour out of the
// style, and the cell then takes the viewer's default.
QString cell(const QString& text, const QString& colour, bool bold, bool right = false) {
    QString content = text.toHtmlEscaped();
    if (bold) {
        content = QStringLiteral("<b>") + content + QStringLiteral("</b>");
    }
    // One line per value: a long name or text widens the table instead.
    QString style = QStringLiteral(" style=\"white-space:nowrap");
    if (!colour.isEmpty()) {
        style += QStringLiteral("; color:") + colour;
    }
    style += QLatin1Char('"');
    // The three values go into one arg call, which replaces all places in a single pass: a "%1"
    // inside a name stays text. Chained calls would replace it.
    return QStringLiteral("<td%1%2>%3</td>")
        .arg(right ? QStringLiteral(" align=\"right\"") : QString(), style, content);
}

QString rowOf(const PlannedWrites::Entry& entry) {
    const bool changed = entry.changed();
    const QString colour = changed ? QString() : kDimmed;
    // An entry with set "A" and name "B" shows as "A/B"; without a set the name stands alone, with
    // no leading slash.
    const QString name =
        entry.set.isEmpty() ? entry.name : entry.set + QLatin1Char('/') + entry.name;
    return QStringLiteral("<tr>") + cell(entry.KindText(), colour, false) +
           cell(name, colour, changed) + cell(entry.OldText(), colour, false, true) +
           cell(QStringLiteral("→"), colour, false) +
           cell(entry.NewText(), changed ? kNewValue : kDimmed, changed, true) +
           QStringLiteral("</tr>");
}

} // namespace

QString Html(const SEFEBcls::Preview& preview) {
    // This test must stay first, because everything below reads through plan.
    if (!preview.plan) {
        return QStringLiteral("<p style=\"color:%1\">Keine Vorschau: %2</p>")
            .arg(kDimmed, preview.problem.toHtmlEscaped());
    }
    if (preview.plan->entries.empty()) {
        return QStringLiteral("<p>Nichts zu schreiben</p>");
    }
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    html += QStringLiteral("<tr><th align=\"left\">Was</th><th align=\"left\">Name</th>"
                           "<th align=\"right\">jetzt</th><th></th>"
                           "<th align=\"right\">neu</th></tr>");
    for (const PlannedWrites::Entry& entry : preview.plan->entries) {
        html += rowOf(entry);
    }
    html += QStringLiteral("</table>");
    const int changed = preview.plan->ChangedCount();
    // The count line follows the table even when nothing changes: 1 gives "1 Wert ändert sich", 0
    // or 3 take the plural form.
    html += QStringLiteral("<p style=\"color:%1\">%2</p>")
                .arg(kDimmed, changed == 1 ? QStringLiteral("1 Wert ändert sich")
                                           : QStringLiteral("%1 Werte ändern sich").arg(changed));
    return html;
}

} // namespace PreviewTable

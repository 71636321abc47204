#include "ui/modButtonToolbar.h"

#include "app/SharedState.h"
#include "ui/ImageList.h"
#include "ui/Twips.h"

#include <QAction>
#include <QKeySequence>
#include <QLayout>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace modButtonToolbar {
namespace {

struct CommandKeys {
    QList<QKeySequence> keys;
    QString shownAs; ///< as the tooltip names them
};

/// The keys of a command by its key in the button table; none for others.
CommandKeys keysOf(const QString& key) {
    if (key == QLatin1String("do")) {
        // Return on the main block and Enter on the number pad.
        return {{QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                QStringLiteral("Strg+Eingabe")};
    }
    if (key == QLatin1String("help")) {
        return {{QKeySequence(Qt::Key_F1)}, QStringLiteral("F1")};
    }
    if (key == QLatin1String("exit")) {
        return {{QKeySequence(Qt::Key_Escape)}, QStringLiteral("Esc")};
    }
    return {};
}

/// The tooltip of a button: its text, and its keys in brackets.
QString tooltipOf(const ToolbarButton& entry) {
    const CommandKeys keys = keysOf(entry.Key);
    return keys.keys.isEmpty()
               ? entry.Tooltip
               : entry.Tooltip + QStringLiteral(" (") + keys.shownAs + QLatin1Char(')');
}

} // namespace

QString ButtonTooltip(const QString& key) {
    for (int row = 1; row <= modApp::ToolbarButtons.Count(); ++row) {
        if (modApp::ToolbarButtons(row).Key == key) {
            return tooltipOf(modApp::ToolbarButtons(row));
        }
    }
    return QString();
}

void BuildToolbar(QToolBar& toolbar, int32_t width, int16_t docking, int32_t left, int32_t height,
                  int32_t top, int16_t buttonStyle, const QList<int>& rows,
                  const ui::ImageList& images) {
    // The window has no docking area: every toolbar stands where it is put.
    static_cast<void>(docking);
    toolbar.setMovable(false);
    toolbar.setFloatable(false);
    toolbar.setOrientation(Qt::Vertical);
    toolbar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    Twips::SetWidth(toolbar, width);
    Twips::SetHeight(toolbar, height);
    Twips::SetLeft(toolbar, left);
    Twips::SetTop(toolbar, top);
    toolbar.setIconSize(images.ImageSize());
    // Three buttons fill the bar's height: no margins or gaps around them.
    toolbar.setContentsMargins(0, 0, 0, 0);
    if (toolbar.layout()) {
        toolbar.layout()->setContentsMargins(0, 0, 0, 0);
        toolbar.layout()->setSpacing(0);
    }

    for (const int row : rows) {
        if (row < 1 || row > modApp::ToolbarButtons.Count()) {
            continue;
        }
        const ToolbarButton& entry = modApp::ToolbarButtons(row);
        auto* action = new QAction(&toolbar);
        action->setObjectName(entry.Key);
        action->setIcon(QIcon(QPixmap::fromImage(images.Picture(entry.Key))));
        action->setCheckable(buttonStyle == 1);
        const QString tooltip = tooltipOf(entry);
        action->setShortcuts(keysOf(entry.Key).keys);
        action->setToolTip(tooltip);
        toolbar.addAction(action);
        if (QWidget* button = toolbar.widgetForAction(action)) {
            button->setObjectName(QStringLiteral("tlbAction_") + entry.Key);
            button->setToolTip(tooltip);
        }
    }
}

} // namespace modButtonToolbar

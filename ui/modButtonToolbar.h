// modButtonToolbar: builds a toolbar from rows of the button table
// ToolbarButtons with the pictures of an image list.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class QToolBar;

namespace ui {
class ImageList;
}

namespace modButtonToolbar {

/// Sets the toolbar's docking (0: not docked, the only kind the window
/// uses), width, height, left and top (twips), attaches `images`, and adds
/// for each row number of `rows`, in order, a button without caption whose
/// key (objectName) and tooltip are the row's and whose picture is the image
/// with that key. Button style 0 is a push button, 1 a check button. Rows
/// outside ToolbarButtons are skipped. The commands "do", "help" and "exit"
/// get the keys a Windows user expects (Ctrl+Enter, F1, Esc), named in
/// their tooltips.
void BuildToolbar(QToolBar& toolbar, int32_t width, int16_t docking, int32_t left, int32_t height,
                  int32_t top, int16_t buttonStyle, const QList<int>& rows,
                  const ui::ImageList& images);

/// The tooltip BuildToolbar gives the button of row key `key` ("do" reads
/// e.g. "Übernehmen (Strg+Eingabe)"); empty for a key not in the table.
QString ButtonTooltip(const QString& key);

} // namespace modButtonToolbar

// modAddIcon: installs the program's button in the CAD application. The
// window's pop-up command "Installieren" first writes the button's picture as
// a Windows bitmap next to the program (CreateIconBitmap), then adds the
// button to the command bar "VOLX" of the current environment or updates the
// one already there (AddMacroButton, reached through LoadMakro of the
// controller and of its CAD object).
//
// The pictures come from the window layer's image list, which installs them
// through SetPictureSource; the border colour comes from the desktop palette
// unless a test sets its own source. ResetSharedState empties the bitmap path
// and removes both sources. User-interface thread only.
#pragma once

#include "seservices/automation/Automation.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace modAddIcon {

/// The picture at a position (from 1) of the image list; a null image when
/// there is none.
using PictureSource = std::function<QImage(int position)>;
/// Installs the source of the pictures; an empty function removes it.
void SetPictureSource(PictureSource source);

/// The colour of an active window's frame. The default reads the desktop
/// palette of the running QGuiApplication: the active group's Window colour,
/// which frames and borders of the desktop's windows are drawn with. Without
/// a QGuiApplication there is no palette and the default gives an invalid
/// colour.
using BorderColourSource = std::function<QColor()>;
/// Installs a source of the border colour; an empty function restores the
/// default.
void SetBorderColourSource(BorderColourSource source);

/// The bitmap path: AppPath + "Stelvarn.bmp" once CreateIconBitmap has run,
/// empty before.
QString BitmapPath();

/// Sets the bitmap path, takes picture `index` of the image list, turns every
/// pure white pixel (255, 255, 255) into the border colour, column by column
/// from the left and top down, and saves the picture as a Windows bitmap under
/// the bitmap path, replacing an existing file. False, with no message, when
/// there is no such picture, no border colour, or the file cannot be written;
/// an existing file is then left as it was.
bool CreateIconBitmap(int16_t index);

/// Adds the program's button to the command bar "VOLX" of the current
/// environment of `app` (adding the bar when it is missing), or reuses the
/// first control whose macro text is the program's own, the program folder
/// and `command` (compared whole, letter case counting), and gives it that
/// macro text, the bitmap path as its picture, `text1` and `text2` as its
/// texts and both switches on. Every
/// failing step is ignored and the next one runs, so with no application
/// nothing is installed and nothing is reported. The hourglass pointer shows
/// while it runs and the default pointer afterwards. `app` is not changed.
void AddMacroButton(const automation::ObjectPtr& app, const QString& command, const QString& text1,
                    const QString& text2);

} // namespace modAddIcon

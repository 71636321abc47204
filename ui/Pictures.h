// Pictures: the program's own pictures, painted in code: the 35 pictures of
// the image list Imldefault (26 x 26 pixels, each with a key) and the window
// icon. The system uses "do" (position 12), "exit" (13), "akt" (24, the
// picture of the installed button) and "help" (25); the others show the stock
// shapes and common commands.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace ui::Pictures {

constexpr int kCount = 35;
constexpr int kSize = 26;

/// Key of the picture at `position` (1 to kCount); empty outside.
QString Key(int position);
/// The picture at `position` (1 to kCount), kSize x kSize, ARGB; null outside.
QImage Draw(int position);
/// The picture of the window icon, an I-beam cross-section, at `size` x
/// `size` pixels, ARGB: the one source of the program's icon, for the window
/// and for the desktop's icon files the build writes.
QImage WindowIconPicture(int size);
/// The window icon: WindowIconPicture in several sizes.
QIcon WindowIcon();

} // namespace ui::Pictures

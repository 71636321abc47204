// frmImage: the form that holds the program's pictures and is never shown:
// the image list Imldefault (35 pictures of 26 x 26 pixels), the picture box
// Picture1 that the button installation draws into, and a timer without a
// handler. One instance lives as long as the main window.
#pragma once

#include "ui/ImageList.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace ui {

class frmImage : public QWidget {
public:
    frmImage();

    QLabel* Picture1;
    QTimer* Timer1;
    ImageList Imldefault;
};

} // namespace ui

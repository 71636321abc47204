/*
 * Builds the form at fixed twips positions and fills its image list once, in the constructor, with
 * one drawn picture per position.
 */
#include "ui/frmImage.h"

#include "ui/Pictures.h"
#include "ui/Twips.h"

namespace ui {

frmImage::frmImage()
    : Picture1(new QLabel(this)), Timer1(new QTimer(this)),
      Imldefault(QSize(Pictures::kSize, Pictures::kSize)) {
    setObjectName(QStringLiteral("frmImage"));
    setWindowTitle(QStringLiteral("Image"));
    Twips::SetGeometry(*this, QRect(60, 315, 4680, 3195));

    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::NoFrame);
    Twips::SetGeometry(*Picture1, QRect(1440, 120, 615, 615));

    Timer1->setObjectName(QStringLiteral("Timer1"));

    // Positions count from 1 up to and including kCount, and Key supplies the name for each
    // picture.
    for (int position = 1; position <= Pictures::kCount; ++position) {
        Imldefault.Add(Pictures::Key(position), Pictures::Draw(position));
    }
}

} // namespace ui

// Writes the program's icon for the desktop as PNG files of the hicolor icon
// theme (FOLDER/SIZExSIZE/apps/stelvarn.png), from the picture the program
// paints for its window: one source of the picture.
//
//   stelvarn-icons FOLDER SIZE...
#include "ui/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("Aufruf: stelvarn-icons ORDNER GRÖSSE...\n", stderr);
        return 1;
    }
    // The pictures are painted without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "stelvarn-icons: keine Größe: %s\n", argv[i]);
            return 1;
        }
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        QSaveFile file(apps + QStringLiteral("/stelvarn.png"));
        if (!QDir().mkpath(apps) || !file.open(QIODevice::WriteOnly) ||
            !QImageWriter(&file, "png").write(ui::Pictures::WindowIconPicture(size)) ||
            !file.commit()) {
            std::fprintf(stderr, "stelvarn-icons: %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}

#include "app/ToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace ToolkitTexts {

bool InstallGerman() {
    // Lives as long as the application: the texts are looked up in it.
    static QTranslator* installed = nullptr;
    if (installed) {
        return true;
    }
    auto texts = std::make_unique<QTranslator>();
    if (!texts->load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(texts.get())) {
        return false;
    }
    installed = texts.release();
    return true;
}

} // namespace ToolkitTexts

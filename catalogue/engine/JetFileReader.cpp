#include "catalogue/engine/JetFileReader.h"

#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/TableLoader.h"

namespace engine {

void LoadJetFile(const QString& path, const FileHeader&, TableLoader&) {
    throw EngineError(QStringLiteral("Nicht erkanntes Datenbankformat '%1'.").arg(path));
}

} // namespace engine

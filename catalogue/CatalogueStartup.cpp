/*
 * Replaces the shared connection and recordset with new objects; a failed connect still leaves
 * DbConnection set, so only the result shows success.
 */
#include "catalogue/CatalogueStartup.h"

#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/engine/Recordset.h"

namespace CatalogueStartup {

bool CreateConnectionAndConnect(const QString& dbPath) {
    modApp::DbConnection = std::make_shared<ADOConncls>();
    return modApp::DbConnection->Connect(dbPath);
}

void CreateRecordset() {
    modApp::DbRecordset = std::make_shared<engine::Recordset>();
}

} // namespace CatalogueStartup

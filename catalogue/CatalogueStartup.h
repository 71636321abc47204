// The catalogue's steps of the start-up: opening the catalogue and creating
// the shared recordset. The composition root (main/main.cpp) puts them, with
// modApp::LookupSetting, into modApp's start-up steps; nothing here changes
// that table.
#pragma once

#include <QString>

namespace CatalogueStartup {

/// Creates DbConnection and connects it to `dbPath`; true when the catalogue
/// is open. On failure LastMessage holds the engine's reason.
bool CreateConnectionAndConnect(const QString& dbPath);

/// Creates DbRecordset, not yet open.
void CreateRecordset();

} // namespace CatalogueStartup

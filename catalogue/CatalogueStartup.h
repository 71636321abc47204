// The catalogue's part of the start-up: installs into modApp::StartupSteps the
// real steps that open the catalogue, create the shared recordset and read
// the catalogue settings. Called once when the program is assembled.
#pragma once

/// Fills CreateConnectionAndConnect, CreateRecordset and LookupSetting of
/// modApp's start-up steps; the other steps stay as they are.
void InstallCatalogueStartupSteps();

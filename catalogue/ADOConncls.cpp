/*
 * Opens the catalogue connection, runs queries on it and closes it again. Connect has to succeed
 * before GetRecordset can deliver rows, since each query opens its recordset on connection_.
 * Engine errors end here as results: Connect answers false and leaves a reason in LastMessage for
 * InitApp to show, while GetRecordset answers -1 and drops the reason.
 */
#include "catalogue/ADOConncls.h"

#include "app/Errors.h"
#include "app/INIcls.h"
#include "app/SharedState.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/engine/Database.h"

#include <new>

ADOConncls::ADOConncls() = default;

ADOConncls::~ADOConncls() {
    // Clean-up must not throw; a failing Close leaves nothing to undo.
    IgnoreFailure("a recordset that cannot be closed is released all the same", [] {
        // The recordset is closed while the connection is still open; one that was never opened is
        // left alone.
        if (modApp::DbRecordset && modApp::DbRecordset->State() == engine::adStateOpen) {
            modApp::DbRecordset->Close();
        }
    });
    // Stands outside the guarded step so that the pointer is dropped even when Close failed.
    modApp::DbRecordset.reset();
    IgnoreFailure("the connection ends with this object either way", [this] {
        if (connection_.State() == engine::adStateOpen) {
            connection_.Close();
        }
    });
}

bool ADOConncls::Connect(const QString& sMDB) {
    try {
        connection_.setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        connection_.setProperty(QStringLiteral("Data Source"), Variant(sMDB));
        QString password;
        if (modMain::IniFile) {
            password = modMain::IniFile->GetVal(modMain::IniPath, QStringLiteral("Global"),
                                                QStringLiteral("DbPassword"));
        }
        if (!password.isEmpty()) {
            connection_.setProperty(QStringLiteral("Jet OLEDB:Database Password"),
                                    Variant(password));
        }
        connection_.Open(QString(), QString(), QString(), -1);
        noteOfflineStart();
        return true;
    } catch (const AppError& e) {
        // The first message wins. InitApp cuts at the last CR LF to drop the source, so a
        // description with line breaks of its own stays whole.
        if (modApp::LastMessage.isEmpty()) {
            modApp::LastMessage = e.Description() + QStringLiteral("\r\n") + e.Source();
        }
    } catch (const std::bad_alloc&) {
        // Opening copies the whole catalogue into memory: a catalogue too
        // large for it is a failure of the connection, not of the program.
        if (modApp::LastMessage.isEmpty()) {
            modApp::LastMessage =
                QStringLiteral("Zu wenig Arbeitsspeicher, um den Katalog zu öffnen");
        }
    }
    return false;
}

void ADOConncls::noteOfflineStart() {
    const std::shared_ptr<engine::Database> db = connection_.database();
    if (!db || !db->offlineSince().isValid()) {
        // Removes the note of an earlier Connect, which InitApp would otherwise log again.
        modApp::CatalogueNotice.clear();
        return;
    }
    modApp::CatalogueNotice =
        QStringLiteral("Katalog vom %1 – Server nicht erreichbar")
            .arg(db->offlineSince().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

int32_t ADOConncls::GetRecordset(engine::Recordset& RS, const QString& SQLCommand, bool bSort,
                                 const QString& sortOrder) {
    try {
        if (RS.State() == engine::adStateOpen) {
            RS.Close();
        }
        if (!bSort) {
            // With bSort set but an empty sortOrder neither branch runs, and the recordset keeps
            // the sort order it had.
            RS.setSort(QString());
        } else if (!sortOrder.isEmpty()) {
            // The sort order comes from the catalogue; only plain column names
            // may reach the engine.
            if (!AdditionalDB::IsPlainNameList(sortOrder, true)) {
                // RS is already closed here, so a refused sort order leaves no rows of the
                // previous query behind.
                return -1;
            }
            RS.setCursorLocation(engine::adUseClient);
            RS.setSort(sortOrder);
        }
        RS.Open(SQLCommand, connection_, engine::adOpenForwardOnly, engine::adLockReadOnly,
                engine::adCmdText);
        // Both ends are true at once only for an empty result.
        return (RS.Bof() && RS.Eof()) ? 0 : 1;
    } catch (const AppError&) {
        // Callers must compare with 1 or test for above 0, because -1 counts as true in a plain
        // condition.
        return -1;
    }
}

int32_t ADOConncls::GetRecordset(const std::shared_ptr<engine::Recordset>& RS,
                                 const QString& SQLCommand, bool bSort, const QString& sortOrder) {
    return RS ? GetRecordset(*RS, SQLCommand, bSort, sortOrder) : -1;
}

/*
 * Builds the engine's errors, each pairing a German description with a source and a number. The
 * wrong-password and damage errors both go through EngineError, so they share its source; only the
 * former replaces the default number.
 */
#include "catalogue/engine/EngineErrors.h"

namespace engine {

QString EngineSource() {
    return QStringLiteral("Microsoft JET Database Engine");
}
QString ConnectionSource() {
    return QStringLiteral("ADODB.Connection");
}
QString RecordsetSource() {
    return QStringLiteral("ADODB.Recordset");
}

DatabaseError EngineError(const QString& description, int32_t number) {
    return DatabaseError(description, EngineSource(), number);
}

DatabaseError WrongPasswordError(const QString& path) {
    return EngineError(QStringLiteral("Kein zulässiges Kennwort für die Datenbank '%1'.").arg(path),
                       PasswordErrorNumber);
}

DatabaseError DamagedError(const QString& path, const QString& detail) {
    // Both values go into one arg call, so a "%2" within the path stays text and is not replaced
    // by the detail.
    return EngineError(
        QStringLiteral("Die Datenbank '%1' ist beschädigt und kann nicht gelesen werden (%2).")
            .arg(path, detail));
}

} // namespace engine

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

DatabaseError WrongPasswordError() {
    return EngineError(QStringLiteral("Kein zulässiges Kennwort."), PasswordErrorNumber);
}

} // namespace engine

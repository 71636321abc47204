// The errors of the engine layer: the descriptions and sources that a failing
// connection, query or recordset operation carries, worded as the Jet engine
// and ADO word them (in German). No text ever contains a password.
#pragma once

#include "app/Errors.h"

#include <QString>

#include <cstdint>

namespace engine {

/// Source of the errors the database engine raises (opening, queries).
QString EngineSource();
/// Source of the errors of the connection and recordset objects.
QString ConnectionSource();
QString RecordsetSource();

/// The error numbers: E_FAIL for most engine errors, Jet's own code for a
/// wrong password, and ADO's codes of the object errors.
inline constexpr int32_t EngineErrorNumber = -2147467259;   // 0x80004005
inline constexpr int32_t PasswordErrorNumber = -2147217843; // 0x80040E4D
inline constexpr int32_t ObjectClosedNumber = 3704;         // adErrObjectClosed
inline constexpr int32_t ObjectOpenNumber = 3705;           // adErrObjectOpen
inline constexpr int32_t NoCurrentRecordNumber = 3021;      // adErrNoCurrentRecord
inline constexpr int32_t ItemNotFoundNumber = 3265;         // adErrItemNotFound
inline constexpr int32_t ProviderNotFoundNumber = 3706;     // adErrProviderNotFound
inline constexpr int32_t ConnectionInvalidNumber = 3709;    // adErrInvalidConnection

/// An error of the database engine with the given description.
DatabaseError EngineError(const QString& description, int32_t number = EngineErrorNumber);

/// "Kein zulässiges Kennwort für die Datenbank '<path>'.": a wrong or missing
/// database password. The password itself is never part of the text.
DatabaseError WrongPasswordError(const QString& path);

/// "Die Datenbank '<path>' ist beschädigt und kann nicht gelesen werden
/// (<detail>).": a file that libmdb or SQLite cannot read to the end.
DatabaseError DamagedError(const QString& path, const QString& detail);

} // namespace engine

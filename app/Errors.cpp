/*
 * Each constructor passes number, text and source down to AppError, where what() holds the
 * description as UTF-8 and Description() the QString.
 */
#include "app/Errors.h"

AppError::AppError(int32_t number, const QString& description, const QString& source)
    : std::runtime_error(description.toStdString()), number_(number), description_(description),
      source_(source) {}

namespace {
QString conversionText(ConversionError::Kind kind) {
    switch (kind) {
    case ConversionError::Overflow:
        return QStringLiteral("Überlauf");
    case ConversionError::TypeMismatch:
        return QStringLiteral("Typen unverträglich");
    case ConversionError::InvalidUseOfNull:
        return QStringLiteral("Unzulässige Verwendung von Null");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("Konvertierungsfehler");
}
} // namespace

// The kind doubles as the error number: Overflow gives Number() 6, which kind() casts back.
ConversionError::ConversionError(Kind kind)
    : AppError(kind, conversionText(kind), QStringLiteral("Stelvarn")) {}

DatabaseError::DatabaseError(const QString& description, const QString& source, int32_t number)
    : AppError(number, description, source) {}

/*
 * Reads JSON files into type-checked values and writes values back. ReadJsonFile delivers the root
 * object, callers wrap it in a JsonNode, and children() hands out nested nodes whose place text
 * grows with each level, so fail can name the exact spot. Value and WriteValue are a pair: the
 * type names written by one are understood by the other, so they have to change together.
 */
#include "seservices/standin/SessionJson.h"

#include "app/AtomicFile.h"

#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {

SessionError::SessionError(const QString& description)
    : AppError(-1, description, QStringLiteral("Stelvarn.Standin")) {}

JsonNode::JsonNode(QJsonObject object, QString where)
    : object_(std::move(object)), where_(std::move(where)) {}

// Also true for a key that holds null, which the typed accessors treat as missing.
bool JsonNode::has(const char* key) const {
    return object_.contains(QLatin1String(key));
}

// Joins the node's place and the key, leaving out whichever is empty: "documents[0]" and "name"
// give "documents[0].name", while at the root only "name" remains.
void JsonNode::fail(const QString& key, const QString& problem) const {
    const QString place = where_.isEmpty() ? key : (key.isEmpty() ? where_ : where_ + "." + key);
    throw SessionError(place + QStringLiteral(": ") + problem);
}

// Nothing is coerced: a number under the key fails instead of becoming text. The fallback serves
// only a missing or null key.
QString JsonNode::text(const char* key, const QString& fallback) const {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        return fallback;
    }
    if (!v.isString()) {
        fail(QLatin1String(key), QStringLiteral("Text erwartet"));
    }
    return v.toString();
}

QString JsonNode::requiredText(const char* key) const {
    if (!has(key)) {
        fail(QLatin1String(key), QStringLiteral("fehlt"));
    }
    return text(key);
}

double JsonNode::number(const char* key, double fallback) const {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        return fallback;
    }
    if (!v.isDouble()) {
        fail(QLatin1String(key), QStringLiteral("Zahl erwartet"));
    }
    return v.toDouble();
}

int32_t JsonNode::integer(const char* key, int32_t fallback) const {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        return fallback;
    }
    // JSON numbers arrive as doubles, so 2.0 is accepted and 2.5 refused. The range is checked
    // before the cast because converting an out-of-range double to int32_t is undefined behaviour.
    const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!v.isDouble() || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0) {
        fail(QLatin1String(key), QStringLiteral("ganze Zahl (32 Bit) erwartet"));
    }
    return static_cast<int32_t>(d);
}

bool JsonNode::flag(const char* key, bool fallback) const {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        return fallback;
    }
    if (!v.isBool()) {
        fail(QLatin1String(key), QStringLiteral("true oder false erwartet"));
    }
    return v.toBool();
}

std::vector<double> JsonNode::numbers(const char* key, int size) const {
    std::vector<double> result;
    const QJsonValue v = object_.value(QLatin1String(key));
    // A missing list returns before the count check, so even a caller that demands a fixed size
    // must be ready for an empty result.
    if (v.isUndefined() || v.isNull()) {
        return result;
    }
    if (!v.isArray()) {
        fail(QLatin1String(key), QStringLiteral("Liste von Zahlen erwartet"));
    }
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isDouble()) {
            fail(QLatin1String(key), QStringLiteral("Liste von Zahlen erwartet"));
        }
        result.push_back(item.toDouble());
    }
    // A size of 0 accepts any length.
    if (size > 0 && static_cast<int>(result.size()) != size) {
        fail(QLatin1String(key), QStringLiteral("genau %1 Zahlen erwartet").arg(size));
    }
    return result;
}

std::vector<JsonNode> JsonNode::children(const char* key) const {
    std::vector<JsonNode> result;
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        return result;
    }
    if (!v.isArray()) {
        fail(QLatin1String(key), QStringLiteral("Liste erwartet"));
    }
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Indexes in messages count from 0. In a node at "documents[0]", the second entry of
        // "models" gets the place "documents[0].models[1]".
        const QString place = QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i);
        // One entry that is not an object fails the whole list; nothing is skipped.
        if (!array[i].isObject()) {
            fail(place, QStringLiteral("Objekt erwartet"));
        }
        result.emplace_back(array[i].toObject(), where_.isEmpty() ? place : where_ + "." + place);
    }
    return result;
}

Variant JsonNode::value(const char* key, const char* typeKey) const {
    const QJsonValue v = object_.value(QLatin1String(key));
    const QString type = text(typeKey);
    const QString k = QLatin1String(key);
    if (v.isUndefined() || v.isNull()) {
        // A type without a value is an error; when both are missing the result is Empty, which is
        // how WriteValue's omitted values come back.
        if (!type.isEmpty()) {
            fail(k, QStringLiteral("Wert fehlt"));
        }
        return {};
    }
    // An empty type text counts as no type. Each number then becomes a double, so a bare 3 reads
    // as 3.0, and the integer types have to be named.
    if (type.isEmpty()) {
        if (v.isString()) {
            return v.toString();
        }
        if (v.isBool()) {
            return v.toBool();
        }
        if (v.isDouble()) {
            return v.toDouble();
        }
        fail(k, QStringLiteral("Text, Zahl oder true/false erwartet"));
    }
    if (type == QLatin1String("text")) {
        if (!v.isString()) {
            fail(k, QStringLiteral("Text erwartet"));
        }
        return v.toString();
    }
    if (type == QLatin1String("double")) {
        // The value is known to be present here, so the fallbacks of number, integer and flag
        // cannot hide a missing one.
        return number(key);
    }
    if (type == QLatin1String("long")) {
        return integer(key);
    }
    if (type == QLatin1String("integer")) {
        const int32_t i = integer(key);
        // Checked before narrowing, since 40000 cast to 16 bits would turn into -25536.
        if (i < -32768 || i > 32767) {
            fail(k, QStringLiteral("ganze Zahl (16 Bit) erwartet"));
        }
        return static_cast<int16_t>(i);
    }
    if (type == QLatin1String("boolean")) {
        return flag(key);
    }
    if (type == QLatin1String("date")) {
        // Text() refuses anything but a string first; text that does not parse as an ISO date
        // gives an invalid QDateTime.
        const QDateTime date = QDateTime::fromString(text(key), Qt::ISODate);
        if (!date.isValid()) {
            fail(k, QStringLiteral("Datum (JJJJ-MM-TTThh:mm:ss) erwartet"));
        }
        return date;
    }
    // Reached only with an unknown type name. The call does not return, so no result is needed
    // after it.
    fail(QLatin1String(typeKey), QStringLiteral("unbekannter Typ \"%1\"").arg(type));
}

// Adds a type only where value() would otherwise guess differently: a 16-bit 5 without "integer"
// would come back as the double 5.0. Booleans, doubles and strings are recognised from their JSON
// type. Keys are only inserted, so an entry already in the object stays when the value is left
// out.
void WriteValue(QJsonObject& object, const Variant& value, const char* key, const char* typeKey) {
    const QString k = QLatin1String(key);
    const QString t = QLatin1String(typeKey);
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
    case Variant::Type::Object:
    case Variant::Type::Array:
        // Nothing a file can hold: the value is left out (read back as Empty).
        break;
    case Variant::Type::Boolean:
        object.insert(k, value.toBool());
        break;
    case Variant::Type::Integer:
        object.insert(k, value.toInteger());
        object.insert(t, QStringLiteral("integer"));
        break;
    case Variant::Type::Long:
        object.insert(k, value.toLong());
        object.insert(t, QStringLiteral("long"));
        break;
    case Variant::Type::Double:
        object.insert(k, value.toDouble());
        break;
    case Variant::Type::Date:
        object.insert(k, value.toDate().toString(Qt::ISODate));
        object.insert(t, QStringLiteral("date"));
        break;
    case Variant::Type::String:
        object.insert(k, value.toText());
        break;
    }
}

QJsonObject ReadJsonFile(const QString& path) {
    // Opened without waiting (a FIFO would block the host for good) and
    // checked on the open descriptor, so nothing can be swapped in between.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw SessionError(QStringLiteral("%1: Datei kann nicht gelesen werden").arg(path));
    }
    struct stat info {};
    // Until QFile has taken over the descriptor, each failure has to close it by hand.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw SessionError(QStringLiteral("%1: keine gewöhnliche Datei").arg(path));
    }
    QFile file;
    // From here on AutoCloseHandle makes QFile the owner, so the descriptor is closed on return
    // and on every throw below.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw SessionError(QStringLiteral("%1: Datei kann nicht gelesen werden").arg(path));
    }
    // Read one byte past the limit: a file that grows meanwhile is caught too.
    const QByteArray data = file.read(MaxJsonFileBytes + 1);
    // The first test uses the size at opening, the second the bytes actually read. Exactly
    // 16777216 bytes pass and one more is refused; the shift by 20 turns the limit into 16 for the
    // message.
    if (info.st_size > MaxJsonFileBytes || data.size() > MaxJsonFileBytes) {
        throw SessionError(QStringLiteral("%1: Datei zu groß (höchstens %2 MiB)")
                               .arg(path)
                               .arg(MaxJsonFileBytes >> 20));
    }
    // Tested before parsing, because data cut short by a read error would otherwise be reported as
    // invalid JSON.
    if (file.error() != QFileDevice::NoError) {
        throw SessionError(QStringLiteral("%1: Datei kann nicht gelesen werden").arg(path));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        throw SessionError(QStringLiteral("%1: kein gültiges JSON (Zeichen %2: %3)")
                               .arg(path)
                               .arg(error.offset)
                               .arg(error.errorString()));
    }
    // An array at the root is valid JSON too, but JsonNode needs an object.
    if (!document.isObject()) {
        throw SessionError(QStringLiteral("%1: JSON-Objekt erwartet").arg(path));
    }
    return document.object();
}

void WriteJsonFile(const QString& path, const QJsonObject& object) {
    QString error;
    // The text is complete in memory before the write begins.
    if (!AtomicFile::Write(path, QJsonDocument(object).toJson(QJsonDocument::Indented), &error)) {
        throw SessionError(
            QStringLiteral("%1: Datei kann nicht geschrieben werden (%2)").arg(path, error));
    }
}

// Counterpart of numbers(), with the order kept. An empty vector gives an empty array, not a
// missing key, and numbers() refuses that when a size is demanded.
QJsonArray ToJsonArray(const std::vector<double>& values) {
    QJsonArray array;
    for (double v : values) {
        array.append(v);
    }
    return array;
}

} // namespace standin

// Reading and writing the stand-in's JSON files (session files and document
// files). Everything read is untrusted: each accessor checks the type of what
// it reads and fails with a SessionError that names the place in the file
// ("documents[0].models[0].volume: Zahl erwartet").
#pragma once

#include "app/Errors.h"
#include "app/Variant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace standin {

/// A session or document file that cannot be read as one.
class SessionError : public AppError {
public:
    explicit SessionError(const QString& description);
};

/// One JSON object of a file, with its place in the file for messages.
class JsonNode {
public:
    JsonNode(QJsonObject object, QString where);

    const QJsonObject& object() const { return object_; }
    const QString& where() const { return where_; }
    bool has(const char* key) const;

    QString text(const char* key, const QString& fallback = QString()) const;
    QString requiredText(const char* key) const;
    double number(const char* key, double fallback = 0.0) const;
    int32_t integer(const char* key, int32_t fallback = 0) const;
    bool flag(const char* key, bool fallback = false) const;
    /// An array of numbers; `size` > 0 demands exactly that many.
    std::vector<double> numbers(const char* key, int size = 0) const;
    /// The objects of an array (missing: none).
    std::vector<JsonNode> children(const char* key) const;

    /// A typed value: "value" with an optional "type" ("text", "double",
    /// "long", "integer", "boolean", "date"); without "type" the JSON type
    /// decides (string text, number double, true/false Boolean).
    Variant value(const char* key = "value", const char* typeKey = "type") const;

    [[noreturn]] void fail(const QString& key, const QString& problem) const;

private:
    QJsonObject object_;
    QString where_;
};

/// Writes `value` as "value" (and "type" where the JSON type does not tell).
void WriteValue(QJsonObject& object, const Variant& value, const char* key = "value",
                const char* typeKey = "type");

/// The largest session or document file read.
constexpr qint64 MaxJsonFileBytes = 16ll << 20;

/// Reads a whole JSON file holding one object; fails with SessionError, also
/// for anything but a regular file (a FIFO, a device) and for a file larger
/// than MaxJsonFileBytes.
QJsonObject ReadJsonFile(const QString& path);
/// Writes a JSON object to a file, replacing it only when the whole file was
/// written; fails with SessionError.
void WriteJsonFile(const QString& path, const QJsonObject& object);

QJsonArray ToJsonArray(const std::vector<double>& values);

} // namespace standin

// Variant: the one value type that the catalogue, the automation layer and the
// shared state pass around, with the conversions the program relies on: to
// text (at most 15 significant digits), to 16- and 32-bit integers (rounding
// half to even, overflow outside the range), to double, Boolean and date.
//
// Conversions throw ConversionError (type mismatch, overflow, invalid use of
// Null); callers catch them at their boundary. Numbers converted to or from
// text go through UserLocale, so tests can run them in German or English.
// Arrays are values (copied with the variant); object references are shared
// and released when the last holder lets go.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

/// Base of everything a Variant can reference as an object (automation objects,
/// the stand-in's objects). Only the automation layer derives from it.
class VariantObject {
public:
    virtual ~VariantObject();
};

using ObjectRef = std::shared_ptr<VariantObject>;

class Variant {
public:
    enum class Type { Empty, Null, Boolean, Integer, Long, Double, Date, String, Object, Array };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(int16_t value) : value_(value) {}
    Variant(int32_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(const QDateTime& value) : value_(value) {}
    Variant(const QString& value) : value_(value) {}
    Variant(const char* utf8) : value_(QString::fromUtf8(utf8)) {}
    Variant(ObjectRef object) : value_(std::move(object)) {}
    Variant(std::vector<Variant> items);

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept = default;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept = default;
    ~Variant() = default;

    /// The database Null.
    static Variant Null();

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    bool isString() const { return type() == Type::String; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }
    /// Boolean, Integer, Long or Double: the kinds a collection reads as a position.
    bool isNumber() const;

    QString toText() const;     ///< numbers as UserLocale::FormatDouble, Booleans "True"/"False"
    int32_t toLong() const;     ///< round half to even, overflow outside 32 bits
    int16_t toInteger() const;  ///< round half to even, overflow outside 16 bits
    double toDouble() const;    ///< text read in the user locale
    bool toBool() const;        ///< "True"/"False" in any case, or a number
    QDateTime toDate() const;   ///< a date, or a day serial (DateToSerial)
    ObjectRef toObject() const; ///< the reference (null for Nothing); type mismatch otherwise

    /// The object as the given class, or null when it is Nothing or another class.
    template <class T> std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    /// Elements of an array variant; type mismatch for any other variant.
    const std::vector<Variant>& array() const;
    std::vector<Variant>& array();

    /// Same type and same value (objects: same reference); for tests and lookups.
    bool operator==(const Variant& other) const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    struct ArrayBox {
        std::unique_ptr<std::vector<Variant>> items;
        bool operator==(const ArrayBox& other) const;
    };

    std::variant<std::monostate, NullTag, bool, int16_t, int32_t, double, QDateTime, QString,
                 ObjectRef, ArrayBox>
        value_;
};

/// Days since 30.12.1899, the day count in which catalogue and CAD dates are
/// stored as numbers.
double DateToSerial(const QDateTime& date);
QDateTime SerialToDate(double serial);

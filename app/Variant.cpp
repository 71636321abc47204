#include "app/Variant.h"

#include "app/Errors.h"
#include "app/UserLocale.h"

#include <cmath>

VariantObject::~VariantObject() = default;

namespace {

// Day zero of the serials. dateText also compares with its day to recognise a value that is only a
// time.
const QDateTime& serialEpoch() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

/// Round half to even: 2.5 becomes 2, 3.5 becomes 4.
double roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) {
        return floor + 1.0;
    }
    if (diff < 0.5) {
        return floor;
    }
    // An exact half goes to the even neighbour. For -2.5 the floor is -3, fmod gives -1 and the
    // result is -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

double roundChecked(double value, double min, double max) {
    if (!std::isfinite(value)) {
        throw ConversionError(ConversionError::Overflow);
    }
    const double rounded = roundHalfEven(value);
    if (rounded < min || rounded > max) {
        throw ConversionError(ConversionError::Overflow);
    }
    return rounded;
}

QString dateText(const QDateTime& date) {
    const QLocale locale = UserLocale::Current();
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Without this test a "yyyy" already in the format would be doubled to eight letters.
    if (!dateFormat.contains(QLatin1String("yyyy"))) {
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Adds the seconds that a short format leaves out: "HH:mm" becomes "HH:mm:ss".
    if (!timeFormat.contains(QLatin1String("ss"))) {
        timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    }
    const bool hasDate = date.date() != serialEpoch().date();
    const bool hasTime = date.time() != QTime(0, 0);
    // Midnight on the epoch day has neither part and is written as a time too.
    if (!hasDate) {
        return locale.toString(date.time(), timeFormat); // a time of day alone
    }
    if (!hasTime) {
        return locale.toString(date.date(), dateFormat);
    }
    return locale.toString(date.date(), dateFormat) + QLatin1Char(' ') +
           locale.toString(date.time(), timeFormat);
}

bool textToBool(const QString& text, bool& result) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        result = true;
        return true;
    }
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        result = false;
        return true;
    }
    // Number text counts as a flag as well: "0" is false, "2" is true.
    double number = 0;
    if (UserLocale::ParseDouble(trimmed, number)) {
        result = number != 0.0;
        return true;
    }
    return false;
}

QDateTime textToDate(const QString& text) {
    const QString trimmed = text.trimmed();
    const QLocale locale = UserLocale::Current();
    // The order decides how ambiguous text is read: the user's own formats come before the fixed
    // ones.
    const QStringList formats = {
        locale.dateTimeFormat(QLocale::ShortFormat),
        locale.dateFormat(QLocale::ShortFormat),
        QStringLiteral("dd.MM.yyyy HH:mm:ss"),
        QStringLiteral("dd.MM.yyyy HH:mm"),
        QStringLiteral("dd.MM.yyyy"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"),
        QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
        QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("HH:mm:ss"),
    };
    for (const QString& format : formats) {
        QDateTime parsed = locale.toDateTime(trimmed, format);
        if (parsed.isValid()) {
            return parsed;
        }
        const QDate dateOnly = locale.toDate(trimmed, format);
        if (dateOnly.isValid()) {
            return QDateTime(dateOnly, QTime(0, 0));
        }
        const QTime timeOnly = locale.toTime(trimmed, format);
        if (timeOnly.isValid()) {
            return QDateTime(serialEpoch().date(), timeOnly);
        }
    }
    throw ConversionError(ConversionError::TypeMismatch);
}

} // namespace

// Counts calendar days and clock time separately, so a daylight-saving change between the two
// dates does not shift the result.
double DateToSerial(const QDateTime& date) {
    const qint64 days = serialEpoch().date().daysTo(date.date());
    const double fraction = date.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero: -1.25 is 29.12.1899 06:00,
    // so serials written by other programs read back as the same time of day.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime SerialToDate(double serial) {
    // Checked before the casts below, which are undefined for NaN and for values outside the
    // integer range.
    if (!std::isfinite(serial) || serial < -657434.0 || serial > 2958465.99999999) {
        throw ConversionError(ConversionError::Overflow);
    }
    const double whole = std::trunc(serial);
    // The inverse of DateToSerial: the fraction counts forward within the day whatever the sign,
    // so -1.25 gives day -1 and 0.25, which is 06:00.
    const double fraction = std::fabs(serial - whole);
    const QDate date = serialEpoch().date().addDays(static_cast<qint64>(whole));
    const int msecs = static_cast<int>(std::llround(fraction * 86400000.0));
    // Rounding to milliseconds can reach a full day, which QTime cannot hold: 1.999999999999
    // becomes 86400000 ms and so midnight of the day after.
    if (msecs >= 86400000) {
        return QDateTime(date.addDays(1), QTime(0, 0));
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs));
}

Variant::Variant(std::vector<Variant> items)
    : value_(ArrayBox{std::make_unique<std::vector<Variant>>(std::move(items))}) {}

Variant::Variant(const Variant& other) : value_(std::monostate{}) {
    *this = other;
}

// ArrayBox owns its items through a unique_ptr, which rules out a default copy. Arrays are
// therefore copied element by element, nested ones through this same code, while an object variant
// copies only the reference and shares the object.
Variant& Variant::operator=(const Variant& other) {
    if (this == &other) {
        return *this;
    }
    if (const auto* box = std::get_if<ArrayBox>(&other.value_)) {
        value_ = ArrayBox{std::make_unique<std::vector<Variant>>(*box->items)};
    } else {
        std::visit(
            [this](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // visit compiles the lambda for each alternative, so the assignment must be
                // removed at compile time for ArrayBox, which has no copy assignment.
                if constexpr (!std::is_same_v<T, ArrayBox>) {
                    value_ = v;
                }
            },
            other.value_);
    }
    return *this;
}

// Null is not Empty: Empty converts to "", 0 and false, whereas Null makes these conversions
// throw.
Variant Variant::Null() {
    Variant v;
    v.value_ = NullTag{};
    return v;
}

bool Variant::isNumber() const {
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
    case Type::Long:
    case Type::Double:
        return true;
    default:
        return false;
    }
}

QString Variant::toText() const {
    switch (type()) {
    case Type::Empty:
        return QString();
    case Type::Null:
        throw ConversionError(ConversionError::InvalidUseOfNull);
    case Type::Boolean:
        return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer:
        return QString::number(std::get<int16_t>(value_));
    case Type::Long:
        return QString::number(std::get<int32_t>(value_));
    case Type::Double:
        return UserLocale::FormatDouble(std::get<double>(value_));
    case Type::Date:
        return dateText(std::get<QDateTime>(value_));
    case Type::String:
        return std::get<QString>(value_);
    case Type::Object:
    case Type::Array:
        break;
    }
    throw ConversionError(ConversionError::TypeMismatch);
}

double Variant::toDouble() const {
    switch (type()) {
    case Type::Empty:
        return 0.0;
    case Type::Null:
        throw ConversionError(ConversionError::InvalidUseOfNull);
    case Type::Boolean:
        // True is -1, not 1, and toLong and toInteger pass that on.
        return std::get<bool>(value_) ? -1.0 : 0.0;
    case Type::Integer:
        return std::get<int16_t>(value_);
    case Type::Long:
        return std::get<int32_t>(value_);
    case Type::Double:
        return std::get<double>(value_);
    case Type::Date:
        return DateToSerial(std::get<QDateTime>(value_));
    case Type::String: {
        double number = 0;
        // Read as a number first; only text that is no number is tried as a flag word.
        if (UserLocale::ParseDouble(std::get<QString>(value_), number)) {
            return number;
        }
        // "True" and "False" read as the numbers of the Boolean values.
        bool flag = false;
        if (textToBool(std::get<QString>(value_), flag)) {
            return flag ? -1.0 : 0.0;
        }
        break;
    }
    case Type::Object:
    case Type::Array:
        break;
    }
    throw ConversionError(ConversionError::TypeMismatch);
}

int32_t Variant::toLong() const {
    if (type() == Type::Long) {
        return std::get<int32_t>(value_);
    }
    // The range check keeps the cast defined. In German the text "2,5" gives 2 and "3,5" gives 4.
    return static_cast<int32_t>(roundChecked(toDouble(), -2147483648.0, 2147483647.0));
}

int16_t Variant::toInteger() const {
    if (type() == Type::Integer) {
        return std::get<int16_t>(value_);
    }
    return static_cast<int16_t>(roundChecked(toDouble(), -32768.0, 32767.0));
}

bool Variant::toBool() const {
    switch (type()) {
    case Type::Empty:
        return false;
    case Type::Null:
        throw ConversionError(ConversionError::InvalidUseOfNull);
    case Type::Boolean:
        return std::get<bool>(value_);
    case Type::String: {
        bool result = false;
        if (textToBool(std::get<QString>(value_), result)) {
            return result;
        }
        throw ConversionError(ConversionError::TypeMismatch);
    }
    case Type::Object:
    case Type::Array:
        throw ConversionError(ConversionError::TypeMismatch);
    default:
        // Dates come here too: only midnight on the epoch day, serial 0, is false.
        return toDouble() != 0.0;
    }
}

QDateTime Variant::toDate() const {
    switch (type()) {
    case Type::Null:
        throw ConversionError(ConversionError::InvalidUseOfNull);
    case Type::Date:
        return std::get<QDateTime>(value_);
    case Type::String:
        return textToDate(std::get<QString>(value_));
    case Type::Object:
    case Type::Array:
        throw ConversionError(ConversionError::TypeMismatch);
    default:
        // Numbers are taken as day serials. Empty becomes the epoch itself, and True, as -1, the
        // day before it.
        return SerialToDate(toDouble());
    }
}

// Empty does not pass for a null reference; it is a type mismatch.
ObjectRef Variant::toObject() const {
    if (const auto* object = std::get_if<ObjectRef>(&value_)) {
        return *object;
    }
    throw ConversionError(ConversionError::TypeMismatch);
}

// The reference points into this variant, so it must not be used after the variant is assigned to
// or destroyed.
const std::vector<Variant>& Variant::array() const {
    if (const auto* box = std::get_if<ArrayBox>(&value_)) {
        return *box->items;
    }
    throw ConversionError(ConversionError::TypeMismatch);
}

std::vector<Variant>& Variant::array() {
    if (auto* box = std::get_if<ArrayBox>(&value_)) {
        return *box->items;
    }
    throw ConversionError(ConversionError::TypeMismatch);
}

// Compares the elements; comparing the pointers would make an array differ from its own copy.
bool Variant::ArrayBox::operator==(const ArrayBox& other) const {
    return *items == *other.items;
}

// The type counts as well, so Integer 1 and Long 1 are not equal. Two Nulls are equal, unlike in
// SQL, and a Double NaN does not equal itself.
bool Variant::operator==(const Variant& other) const {
    return value_ == other.value_;
}

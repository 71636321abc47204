// The Variant on the wire and the session-bus check shared by the tool and the
// CAD host. A value from the bus is checked tag by tag: an unknown tag or a
// payload of another D-Bus type is a server fault, never a crash.
#include "seservices/automation/BusProtocol.h"

#include <QDBusMetaType>
#include <QMetaType>

namespace cadbus {

namespace {

const QString kSource = QStringLiteral("Stelvarn.Bus");
// Writing and parsing share this one pattern, so a date survives the trip to the millisecond: 5
// March 2024, 14:07:09.25 travels as "2024-03-05T14:07:09.250". The text carries no offset, so the
// reader takes it as local time.
const QString kDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Being noreturn, it lets callers go on after a failed check without a fallback value, and lets
// FromWire end in it without returning a Variant.
[[noreturn]] void badValue(const QString& what) {
    throw automation::AutomationError(
        RPC_E_SERVERFAULT, QStringLiteral("Ungültiger Wert vom Bus: %1").arg(what), kSource);
}

// The C++ type held by the payload decides the D-Bus type sent: short becomes n, int becomes i,
// qulonglong becomes t. Callers must therefore pass exactly the type the tag promises.
WireValue make(Tag tag, const QVariant& payload) {
    return WireValue{static_cast<uchar>(tag), QDBusVariant(payload)};
}

/// The payload as `T`, which must be exactly its D-Bus type.
template <class T> T payloadAs(const WireValue& value, const char* expected) {
    const QVariant& v = value.payload.variant();
    // Compares types exactly because QVariant::value converts silently: a double 2.5 under
    // Tag::Long would otherwise arrive as a rounded integer instead of being refused.
    if (v.metaType() != QMetaType::fromType<T>()) {
        badValue(QStringLiteral("Tag %1 erwartet %2, erhalten %3")
                     .arg(value.tag)
                     .arg(QLatin1String(expected), QLatin1String(v.typeName())));
    }
    return v.value<T>();
}

/// A received argument as `T`: as it stands when it was passed in-process,
/// else demarshalled from the bus's form, which must have `signature`.
template <class T>
T unmarshalled(const QVariant& argument, const QString& expected, QLatin1String signature) {
    if (argument.metaType() == QMetaType::fromType<T>()) {
        return argument.value<T>();
    }
    // QtDBus hands over structs and arrays it has not converted as a QDBusArgument; anything else,
    // such as a bare string, has nothing to demarshal.
    if (argument.metaType() != QMetaType::fromType<QDBusArgument>()) {
        badValue(QStringLiteral("%1 erwartet").arg(expected));
    }
    const auto dbus = argument.value<QDBusArgument>();
    // Checked before reading, since the extraction below assumes this layout and does not report a
    // mismatch itself.
    if (dbus.currentSignature() != signature) {
        badValue(QStringLiteral("%1 erwartet, erhalten %2").arg(expected, dbus.currentSignature()));
    }
    T value;
    dbus >> value;
    return value;
}

} // namespace

void RegisterTypes() {
    // The initialiser of a function-local static runs once, even with concurrent first callers, so
    // repeated calls cost nothing.
    static const bool registered = [] {
        qDBusRegisterMetaType<WireValue>();
        qDBusRegisterMetaType<WireList>();
        // The exported slots name the types by these spellings.
        qRegisterMetaType<WireValue>("cadbus::WireValue");
        qRegisterMetaType<WireList>("cadbus::WireList");
        return true;
    }();
    (void)registered;
}

WireValue ToWire(const Variant& value, const ObjectToWire& object) {
    switch (value.type()) {
    case Variant::Type::Empty:
        return make(Tag::Empty, QString());
    case Variant::Type::Null:
        return make(Tag::Null, QString());
    case Variant::Type::Boolean:
        return make(Tag::Boolean, value.toBool());
    case Variant::Type::Integer:
        // The explicit short matters: a value widened to int would travel as i, and
        // payloadAs<short> on the other side would refuse it.
        return make(Tag::Integer, QVariant::fromValue<short>(value.toInteger()));
    case Variant::Type::Long:
        return make(Tag::Long, static_cast<int>(value.toLong()));
    case Variant::Type::Double:
        return make(Tag::Double, value.toDouble());
    case Variant::Type::Date:
        return make(Tag::Date, value.toDate().toString(kDateFormat));
    case Variant::Type::String:
        return make(Tag::String, value.toText());
    case Variant::Type::Object: {
        const ObjectRef ref = value.toObject();
        if (!ref) {
            // Nothing is encoded here as handle 0, so the callback can rely on a non-null
            // reference.
            return make(Tag::Object, QVariant::fromValue<qulonglong>(0));
        }
        // The callback picks the tag too, because only it can tell a plain object from an event
        // source.
        return object(ref);
    }
    case Variant::Type::Array:
        // Nested arrays recurse through the list overload with the same callback. RegisterTypes
        // must have run before such a payload is sent, or QtDBus cannot marshal the list.
        return make(Tag::Array, QVariant::fromValue(ToWire(value.array(), object)));
    }
    return make(Tag::Empty, QString());
}

WireList ToWire(const std::vector<Variant>& values, const ObjectToWire& object) {
    WireList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const Variant& v : values) {
        list.append(ToWire(v, object));
    }
    return list;
}

// Any byte may be cast to Tag, so an unknown one, say 12, matches no case and drops out of the
// switch to the error at the end.
Variant FromWire(const WireValue& value, const WireToObject& object) {
    switch (static_cast<Tag>(value.tag)) {
    case Tag::Empty:
        return {};
    case Tag::Null:
        return Variant::Null();
    case Tag::Boolean:
        return payloadAs<bool>(value, "b");
    case Tag::Integer:
        return static_cast<int16_t>(payloadAs<short>(value, "n"));
    case Tag::Long:
        return static_cast<int32_t>(payloadAs<int>(value, "i"));
    case Tag::Double:
        return payloadAs<double>(value, "d");
    case Tag::Date: {
        const QDateTime date = QDateTime::fromString(payloadAs<QString>(value, "s"), kDateFormat);
        if (!date.isValid()) {
            badValue(QStringLiteral("kein Datum"));
        }
        return date;
    }
    case Tag::String:
        return payloadAs<QString>(value, "s");
    case Tag::Object:
    case Tag::ApplicationEvents:
    case Tag::OtherEvents: {
        const quint64 handle = payloadAs<qulonglong>(value, "t");
        // Handle 0 means Nothing under all three tags and does not reach the callback.
        if (handle == 0) {
            return Variant(ObjectRef());
        }
        return Variant(object(static_cast<Tag>(value.tag), handle));
    }
    case Tag::Array: {
        const QVariant& v = value.payload.variant();
        if (v.metaType() != QMetaType::fromType<QDBusArgument>()) {
            badValue(QStringLiteral("Feld erwartet"));
        }
        // WireListFrom checks the signature a(yv), then each element passes through the same tag
        // checks again.
        return Variant(FromWire(WireListFrom(v), object));
    }
    }
    badValue(QStringLiteral("unbekanntes Tag %1").arg(value.tag));
}

// Order is kept, and one bad element throws away the whole list rather than leaving a gap.
std::vector<Variant> FromWire(const WireList& values, const WireToObject& object) {
    std::vector<Variant> result;
    result.reserve(static_cast<size_t>(values.size()));
    for (const WireValue& v : values) {
        result.push_back(FromWire(v, object));
    }
    return result;
}

WireValue WireValueFrom(const QVariant& argument) {
    return unmarshalled<WireValue>(argument, QStringLiteral("Wert (yv)"), QLatin1String("(yv)"));
}

WireList WireListFrom(const QVariant& argument) {
    return unmarshalled<WireList>(argument, QStringLiteral("Liste a(yv)"), QLatin1String("a(yv)"));
}

bool SessionBusIsLocal(QString* why) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // Without an address the bus library looks for the per-user socket in
    // the runtime folder, which is local.
    const QStringList entries = address.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // An address may list several alternatives separated by semicolons, and the library may
    // connect through any of them. One entry that is not unix therefore refuses the whole address:
    // a unix entry followed by a tcp entry gives false.
    for (const QString& entry : entries) {
        const QString transport = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (transport != QLatin1String("unix")) {
            if (why) {
                *why = QStringLiteral("Der Sitzungsbus verwendet die Übertragung \"%1\"; nur "
                                      "lokale Unix-Sockets sind erlaubt")
                           .arg(transport);
            }
            return false;
        }
    }
    return true;
}

} // namespace cadbus

// Tag first, then payload, inside one structure: this order yields the signature (yv) that
// unmarshalled compares against, and the reading operator must mirror it.
QDBusArgument& operator<<(QDBusArgument& argument, const cadbus::WireValue& value) {
    argument.beginStructure();
    argument << value.tag << value.payload;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, cadbus::WireValue& value) {
    argument.beginStructure();
    argument >> value.tag >> value.payload;
    argument.endStructure();
    return argument;
}

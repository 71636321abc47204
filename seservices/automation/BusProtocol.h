// The wire protocol between the tool and the CAD host program (stelvarn-cad)
// on the D-Bus session bus: the bus name, object paths and interfaces, the
// interface version both sides check, the HRESULTs of a failed transport, and
// how a Variant travels: a struct (yv) of a tag byte and a D-Bus variant
// holding the value; object references travel as 64-bit handles that the
// host hands out per client (see seservices/cadhost/README.md).
//
// Used by the client back end (BusClient) and by the host (seservices/cadhost).
// Values read from the bus come from another process and are checked here.
#pragma once

#include "app/Variant.h"
#include "seservices/automation/Automation.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace cadbus {

/// The well-known name of the running CAD application on the session bus.
constexpr const char* ServiceName = "de.stelvarn.SolidEdge";
/// The automation object (interface AutomationInterface).
constexpr const char* AutomationPath = "/de/stelvarn/SolidEdge";
constexpr const char* AutomationInterface = "de.stelvarn.SolidEdge.Automation";
/// The host's own controls for tests and scripts (interface HostInterface).
constexpr const char* HostPath = "/de/stelvarn/SolidEdge/Host";
constexpr const char* HostInterface = "de.stelvarn.SolidEdge.Host";
/// Answered by InterfaceVersion(); a peer answering another one is not called.
constexpr uint32_t InterfaceVersion = 1;

/// Transport failures as automation errors.
constexpr int32_t RPC_E_DISCONNECTED = static_cast<int32_t>(0x80010108u);
constexpr int32_t RPC_E_SERVERFAULT = static_cast<int32_t>(0x80010105u);
constexpr int32_t RPC_E_VERSION_MISMATCH = static_cast<int32_t>(0x80010110u);
constexpr int32_t RPC_E_TIMEOUT = static_cast<int32_t>(0x8001011Fu);

/// The tag of a value on the wire; the payload's D-Bus type follows from it.
enum class Tag : uchar {
    Empty = 0,             ///< payload ignored
    Null = 1,              ///< payload ignored
    Boolean = 2,           ///< b
    Integer = 3,           ///< n (16 bit)
    Long = 4,              ///< i
    Double = 5,            ///< d
    Date = 6,              ///< s "yyyy-MM-ddTHH:mm:ss.zzz", local time
    String = 7,            ///< s
    Object = 8,            ///< t handle, 0 for Nothing
    ApplicationEvents = 9, ///< t handle of the application's event source
    OtherEvents = 10,      ///< t handle of another event source (a document's)
    Array = 11             ///< a(yv)
};

/// One value on the wire, D-Bus signature (yv).
struct WireValue {
    uchar tag = 0;
    QDBusVariant payload;
};
using WireList = QList<WireValue>;

/// Registers WireValue and WireList with the meta-type system and QtDBus.
/// Safe to call more than once.
void RegisterTypes();

/// Converts a Variant to the wire; `object` gives the tag and handle of an
/// object reference (never called for Nothing).
using ObjectToWire = std::function<WireValue(const ObjectRef& object)>;
WireValue ToWire(const Variant& value, const ObjectToWire& object);
WireList ToWire(const std::vector<Variant>& values, const ObjectToWire& object);

/// Converts a value from the wire; `object` turns a tag (Object or an event
/// source) and a non-zero handle into the reference. Throws AutomationError
/// (RPC_E_SERVERFAULT) for a tag that is unknown or a payload of the wrong
/// type.
using WireToObject = std::function<ObjectRef(Tag tag, quint64 handle)>;
Variant FromWire(const WireValue& value, const WireToObject& object);
std::vector<Variant> FromWire(const WireList& values, const WireToObject& object);

/// A WireValue or WireList out of a message argument as QtDBus delivers it.
/// Throws AutomationError (RPC_E_SERVERFAULT) when it is of another type.
WireValue WireValueFrom(const QVariant& argument);
WireList WireListFrom(const QVariant& argument);

/// True when the session bus address names only local transports (a Unix
/// socket), so that nothing of the CAD session leaves the machine; `why`
/// receives the reason when false (no bus, or a TCP address).
bool SessionBusIsLocal(QString* why = nullptr);

} // namespace cadbus

Q_DECLARE_METATYPE(cadbus::WireValue)

QDBusArgument& operator<<(QDBusArgument& argument, const cadbus::WireValue& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, cadbus::WireValue& value);

// The automation object of the host: calls from the bus run on the stand-in
// objects as in-process calls would, through their fault injection.
#include "seservices/cadhost/AutomationService.h"

#include "app/Errors.h"
#include "seservices/standin/Delays.h"
#include "seservices/standin/Session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace cadhost {

using automation::AutomationError;
using automation::ObjectPtr;
using cadbus::Tag;
using cadbus::WireValue;

namespace {

const QString kSource = QStringLiteral("SolidEdge.Host");

// The identity check comes before the cast, so the application's event object gets its own tag
// whether or not it also passes the cast to EventSource. Without a current session only the cast
// decides.
cadbus::Tag classify(const ObjectPtr& object) {
    const auto app = standin::Session::Current();
    if (app && object == app->Events()) {
        return Tag::ApplicationEvents;
    }
    return std::dynamic_pointer_cast<automation::EventSource>(object) ? Tag::OtherEvents
                                                                      : Tag::Object;
}

/// Runs `work`, turning its failure into the (code, description, source) of
/// the reply.
template <class Work> int answer(QString& description, QString& source, Work work) {
    // On success description and source keep what they held on entry; on failure all three parts
    // of the reply come from the one exception.
    try {
        work();
        return automation::S_OK;
    } catch (const AppError& e) {
        description = e.Description();
        source = e.Source();
        // An error that carries number 0 would read as S_OK at the client, so it goes out as
        // E_FAIL. A number such as -1 passes through unchanged.
        return e.Number() == 0 ? automation::E_FAIL : e.Number();
    }
}

// D-Bus cannot carry an invalid variant, so a payload is present even here; the Empty tag is what
// says there is no value.
WireValue nothing() {
    return WireValue{static_cast<uchar>(Tag::Empty), QDBusVariant(QString())};
}

} // namespace

// bus_ is declared first and so initialised first, which lets the watcher use the member after the
// parameter was moved from. The sink captures `this` but runs only through subscriptions, and
// those begin with the first Hand. Names to watch are added one at a time by client().
AutomationService::AutomationService(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      handles_([this](const QString& client, quint64 source, const QString& eventName,
                      std::vector<Variant>& args) { sendEvent(client, source, eventName, args); },
               classify),
      clients_(new QDBusServiceWatcher(QString(), bus_, QDBusServiceWatcher::WatchForUnregistration,
                                       this)) {
    cadbus::RegisterTypes();
    connect(clients_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& client) {
                clients_->removeWatchedService(client);
                // Dropped before Called is emitted, so a listener that reads LiveReferences() or
                // EventSources() already sees the reduced counts.
                handles_.DropClient(client);
                Q_EMIT Called(false);
            });
}

// Only members marked scriptable are exported, so Event shows up on the bus while Called stays a
// signal inside the host.
bool AutomationService::Register(QString* error) {
    if (!bus_.registerObject(QString::fromLatin1(cadbus::AutomationPath), this,
                             QDBusConnection::ExportScriptableSlots |
                                 QDBusConnection::ExportScriptableSignals)) {
        if (error) {
            *error = bus_.lastError().message();
        }
        return false;
    }
    return true;
}

// Names the caller of the current bus call and makes sure its departure will be noticed. message()
// is valid only while a slot runs on behalf of a bus call, so this must not be used from timers or
// event sinks.
QString AutomationService::client() {
    const QString name = message().service();
    // HasClient turns true once Hand has made a table for the name, so a caller whose calls handed
    // out nothing so far, for example after a failed GetActiveObject, comes through this block
    // again.
    if (!handles_.HasClient(name)) {
        // The first call of a client: its references go when it leaves the bus.
        clients_->addWatchedService(name);
        // A client that left before the watch was in place is never reported
        // by it; asked once this call is answered, so that what the call
        // hands out goes too.
        QTimer::singleShot(0, this, [this, name] {
            const QDBusReply<bool> present = bus_.interface()->isServiceRegistered(name);
            // A query that failed says nothing about the client, so its references stay and the
            // watcher remains in charge of them.
            if (present.isValid() && !present.value()) {
                clients_->removeWatchedService(name);
                handles_.DropClient(name);
                Q_EMIT Called(false);
            }
        });
    }
    return name;
}

uint AutomationService::InterfaceVersion() {
    return cadbus::InterfaceVersion;
}

int AutomationService::GetActiveObject(const QString& progId, QString& description, QString& source,
                                       WireValue& object) {
    // Set before the work because the reply carries the out value on failure too, and Hand assigns
    // it only when everything before it succeeded.
    object = nothing();
    const QString caller = client();
    return answer(description, source, [&] {
        object = handles_.Hand(caller, automation::RunningObjects::GetActiveObject(progId));
    });
}

int AutomationService::CreateObject(const QString& progId, QString& description, QString& source,
                                    WireValue& object) {
    object = nothing();
    const QString caller = client();
    const int code = answer(description, source, [&] {
        object = handles_.Hand(caller, automation::RunningObjects::CreateObject(progId));
    });
    // Emitted even when `code` reports a failure, and after the hand-out, so listeners find the
    // new reference already counted.
    Q_EMIT Called(true);
    return code;
}

int AutomationService::Invoke(qulonglong handle, const QString& memberName, int dispId, int kind,
                              const cadbus::WireList& args, QString& description, QString& source,
                              WireValue& result, cadbus::WireList& written) {
    result = nothing();
    // On failure the client gets its own arguments back as it sent them; they are replaced only
    // after the target has run.
    written = args;
    const QString caller = client();
    // Each object converted through this counts as one hand-out to the caller. An object that
    // passes through it twice in one call keeps one handle, but its count rises by two, and the
    // client has to give both back.
    const auto toWire = [this, &caller](const ObjectRef& object) {
        return handles_.Hand(caller, object);
    };
    bool changes = false;
    // Only what this call asks for counts.
    standin::Delays::TakeNoted();
    const int code = answer(description, source, [&] {
        // The search covers the caller's own table only, so a handle given to another client finds
        // nothing, just like one already released.
        const ObjectPtr target = handles_.Find(caller, handle);
        if (!target) {
            throw AutomationError(cadbus::RPC_E_DISCONNECTED,
                                  QStringLiteral("Kein Objekt mit dem Verweis %1").arg(handle),
                                  kSource);
        }
        // `kind` arrives as a plain int and is checked before the cast to InvokeKind below. The
        // test takes Method as the lowest and PropertyPut as the highest enumerator, so a new kind
        // outside that span needs a change here.
        if (kind < static_cast<int>(automation::InvokeKind::Method) ||
            kind > static_cast<int>(automation::InvokeKind::PropertyPut)) {
            throw AutomationError(automation::E_INVALIDARG,
                                  QStringLiteral("Unbekannte Aufrufart %1").arg(kind), kSource);
        }
        // Object references among the arguments are looked up in the caller's table as well. One
        // stale handle ends the call here, before the target has been invoked.
        std::vector<Variant> values = cadbus::FromWire(args, [&](Tag, quint64 h) -> ObjectRef {
            const ObjectPtr object = handles_.Find(caller, h);
            if (!object) {
                throw AutomationError(cadbus::RPC_E_DISCONNECTED,
                                      QStringLiteral("Kein Objekt mit dem Verweis %1").arg(h),
                                      kSource);
            }
            return object;
        });
        const auto invokeKind = static_cast<automation::InvokeKind>(kind);
        // Set just before the target runs: a call refused earlier, say for a stale handle, is
        // reported with Called(false), while a put that fails inside the target is reported as a
        // possible change.
        changes = invokeKind != automation::InvokeKind::PropertyGet;
        const automation::Member member =
            memberName.isEmpty() ? automation::Member(static_cast<automation::DispId>(dispId))
                                 : automation::Member(memberName);
        const Variant value = target->Invoke(member, invokeKind, values);
        result = cadbus::ToWire(value, toWire);
        // Converted after Invoke because the target may have written to the elements of `values`;
        // this is how by-reference arguments get back to the client.
        written = cadbus::ToWire(values, toWire);
    });
    Q_EMIT Called(changes);
    if (const int wait = standin::Delays::TakeNoted(); wait > 0) {
        // The answer goes out later; meanwhile the host serves its controls,
        // its window and other calls, as a CAD system busy with one call of
        // the tool still takes what its user does.
        setDelayedReply(true);
        // With a delayed reply QtDBus ignores the slot's return value, so the reply is built by
        // hand: the return code first, then the out parameters in the order the slot declares
        // them. It is built now because message() no longer refers to this call when the timer
        // fires.
        QDBusMessage reply = message().createReply(QVariantList{
            code, description, source, QVariant::fromValue(result), QVariant::fromValue(written)});
        QTimer::singleShot(wait, this, [this, reply] { bus_.send(reply); });
    }
    return code;
}

// Takes the sender's name directly instead of through client(), since giving references back needs
// no new watch on the caller.
void AutomationService::Release(qulonglong handle, uint count) {
    handles_.Release(message().service(), handle, count);
    Q_EMIT Called(false);
}

// Called by the subscription that HandleTable::Hand set up, with the client's handle as `source`.
// Objects among the arguments are handed out and counted like results, so the client must release
// them too.
void AutomationService::sendEvent(const QString& client, quint64 source, const QString& eventName,
                                  std::vector<Variant>& args) {
    cadbus::WireList wire;
    try {
        wire = cadbus::ToWire(args, [this, &client](const ObjectRef& object) {
            return handles_.Hand(client, object);
        });
    } catch (const AutomationError&) {
        // An argument that cannot be handed out, for example because the client holds its limit,
        // drops this one event; the error does not reach the code that raised it.
        return;
    }
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        client, QString::fromLatin1(cadbus::AutomationPath),
        QString::fromLatin1(cadbus::AutomationInterface), QStringLiteral("Event"));
    signal << QVariant::fromValue<qulonglong>(source) << eventName << QVariant::fromValue(wire);
    bus_.send(signal);
}

} // namespace cadhost

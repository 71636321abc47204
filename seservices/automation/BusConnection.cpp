// The client back end on the session bus: attach with the version check,
// calls with a timeout, proxies with their handle counts, and the host's
// event signals raised on the connection's thread.
#include "seservices/automation/BusConnection.h"

#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <vector>

namespace cadbus {

using automation::AutomationError;
using automation::InvokeKind;
using automation::Member;
using automation::ObjectPtr;

namespace {

const QString kSource = QStringLiteral("Stelvarn.Bus");
const QString kService = QString::fromLatin1(ServiceName);
const QString kAutomationPath = QString::fromLatin1(AutomationPath);
const QString kAutomation = QString::fromLatin1(AutomationInterface);

/// What a proxy knows of its host object: the handle and how often the host
/// handed it out to this client, which is what the release gives back.
struct ProxyCore {
    std::shared_ptr<BusConnection> connection;
    quint64 handle = 0;
    quint32 received = 1;

    void release() const {
        if (connection) {
            connection->ReleaseHandle(handle, received);
        }
    }
};

class BusObject : public automation::Object {
public:
    explicit BusObject(ProxyCore core) : core(std::move(core)) {}
    ~BusObject() override { core.release(); }
    Variant Invoke(const Member& member, InvokeKind kind, std::vector<Variant>& args) override {
        return core.connection->Invoke(core.handle, member, kind, args);
    }
    ProxyCore core;
};

class BusEventSource : public automation::EventSource {
public:
    explicit BusEventSource(ProxyCore core) : core(std::move(core)) {}
    ~BusEventSource() override { core.release(); }
    Variant Invoke(const Member& member, InvokeKind kind, std::vector<Variant>& args) override {
        return core.connection->Invoke(core.handle, member, kind, args);
    }
    ProxyCore core;

protected:
    void SubscribersChanged() override {
        // Subscribers hold the source only weakly; while any is there the
        // connection holds it, so the host keeps sending its events.
        if (const auto self = weak_from_this().lock()) {
            core.connection->Keep(core.handle, self, SubscriberCount() > 0);
        }
    }
};

ProxyCore* coreOf(const ObjectPtr& object) {
    if (auto* plain = dynamic_cast<BusObject*>(object.get())) {
        return &plain->core;
    }
    if (auto* events = dynamic_cast<BusEventSource*>(object.get())) {
        return &events->core;
    }
    return nullptr;
}

[[noreturn]] void unavailable(const QString& text) {
    throw AutomationError(automation::MK_E_UNAVAILABLE, text, kSource);
}

bool isTimeout(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

bool isGone(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

/// A method call to the bus daemon itself, waiting at most `timeoutMs`.
QDBusMessage daemonCall(QDBusConnection& bus, const QString& method, const QVariantList& args,
                        int timeoutMs) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, timeoutMs);
}

CallBudget* currentBudget = nullptr;

/// The wait a call may take: the call timeout, or what is left of the budget.
int allowedWait(int timeoutMs) {
    return currentBudget ? std::min(timeoutMs, currentBudget->Remaining()) : timeoutMs;
}

/// A call that waits at most allowedWait, its wait charged to the budget.
/// `budgetCut` tells whether the budget, not the call timeout, set the wait.
QDBusMessage budgetedCall(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs,
                          bool& budgetCut) {
    const int wait = allowedWait(timeoutMs);
    budgetCut = wait < timeoutMs;
    QElapsedTimer clock;
    clock.start();
    QDBusMessage reply = bus.call(message, QDBus::Block, wait);
    if (currentBudget) {
        currentBudget->Charge(clock.elapsed());
    }
    return reply;
}

} // namespace

CallBudget::CallBudget(int budgetMs, SpentHandler onSpent)
    : budgetMs_(budgetMs), onSpent_(std::move(onSpent)) {
    currentBudget = this;
}

CallBudget::~CallBudget() {
    if (currentBudget == this) {
        currentBudget = nullptr;
    }
}

CallBudget* CallBudget::Current() {
    return currentBudget;
}

int CallBudget::Remaining() const {
    return spent_ ? 0 : static_cast<int>(std::max<qint64>(budgetMs_ - usedMs_, 0));
}

void CallBudget::Charge(qint64 ms) {
    usedMs_ += ms;
}

automation::AutomationError CallBudget::SpentError(const QString& what) {
    const QString seconds =
        QString::number(budgetMs_ / 1000.0, 'g', 3).replace(QLatin1Char('.'), QLatin1Char(','));
    const automation::AutomationError error(
        RPC_E_TIMEOUT,
        QStringLiteral("%1: Die CAD-Anwendung antwortet zu langsam (Anmeldung und erste Erkennung "
                       "brauchten mehr als %2 s)")
            .arg(what, seconds),
        kSource);
    if (!spent_) {
        spent_ = true;
        if (onSpent_) {
            onSpent_(error);
        }
    }
    return error;
}

BusConnection::BusConnection(QDBusConnection bus, QString peer, int timeoutMs)
    : bus_(std::move(bus)), peer_(std::move(peer)), timeoutMs_(timeoutMs) {}

BusConnection::~BusConnection() {
    bus_.disconnect(peer_, kAutomationPath, kAutomation, QStringLiteral("Event"), this,
                    SLOT(onEvent(QDBusMessage)));
}

std::shared_ptr<BusConnection> BusConnection::Open(int timeoutMs) {
    RegisterTypes();
    QString why;
    if (!SessionBusIsLocal(&why)) {
        unavailable(why);
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        unavailable(
            QStringLiteral("Kein Sitzungsbus erreichbar: %1").arg(bus.lastError().message()));
    }
    const QDBusMessage owner =
        daemonCall(bus, QStringLiteral("GetNameOwner"), {kService}, timeoutMs);
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty()) {
        unavailable(QStringLiteral("Keine CAD-Anwendung auf dem Sitzungsbus (%1)").arg(kService));
    }
    const QString peer = owner.arguments().front().toString();

    // The version check is the only call made before the peer is trusted.
    QDBusMessage ask = QDBusMessage::createMethodCall(peer, kAutomationPath, kAutomation,
                                                      QStringLiteral("InterfaceVersion"));
    ask.setAutoStartService(false);
    if (currentBudget && currentBudget->Remaining() == 0) {
        throw currentBudget->SpentError(QStringLiteral("InterfaceVersion"));
    }
    bool budgetCut = false;
    const QDBusMessage answer = budgetedCall(bus, ask, timeoutMs, budgetCut);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        if (isTimeout(answer.errorName()) && budgetCut) {
            throw currentBudget->SpentError(QStringLiteral("InterfaceVersion"));
        }
        if (isTimeout(answer.errorName())) {
            throw AutomationError(
                RPC_E_TIMEOUT,
                QStringLiteral("Der Teilnehmer %1 (%2) antwortet nicht innerhalb von %3 ms")
                    .arg(kService, peer)
                    .arg(timeoutMs),
                kSource);
        }
        if (isGone(answer.errorName())) {
            unavailable(
                QStringLiteral("Keine CAD-Anwendung auf dem Sitzungsbus (%1)").arg(kService));
        }
        throw AutomationError(RPC_E_VERSION_MISMATCH,
                              QStringLiteral("Der Teilnehmer %1 (%2) bietet die Schnittstelle %3 "
                                             "nicht an (%4); er wird nicht gerufen")
                                  .arg(kService, peer, kAutomation, answer.errorMessage()),
                              kSource);
    }
    const QVariantList values = answer.arguments();
    const bool isNumber = values.size() == 1 && values.front().metaType().id() == QMetaType::UInt;
    if (!isNumber || values.front().toUInt() != InterfaceVersion) {
        throw AutomationError(RPC_E_VERSION_MISMATCH,
                              QStringLiteral("Der Teilnehmer %1 (%2) antwortet mit der "
                                             "Schnittstellenversion %3 statt %4; er wird nicht "
                                             "gerufen")
                                  .arg(kService, peer,
                                       isNumber ? QString::number(values.front().toUInt())
                                                : QStringLiteral("(keine Zahl)"))
                                  .arg(InterfaceVersion),
                              kSource);
    }

    std::shared_ptr<BusConnection> connection(new BusConnection(bus, peer, timeoutMs));
    connection->bus_.connect(peer, kAutomationPath, kAutomation, QStringLiteral("Event"),
                             connection.get(), SLOT(onEvent(QDBusMessage)));
    connection->watcher_ = new QDBusServiceWatcher(kService, connection->bus_,
                                                   QDBusServiceWatcher::WatchForOwnerChange |
                                                       QDBusServiceWatcher::WatchForUnregistration,
                                                   connection.get());
    BusConnection* self = connection.get();
    connect(connection->watcher_, &QDBusServiceWatcher::serviceOwnerChanged, self,
            [self](const QString&, const QString& oldOwner, const QString&) {
                if (oldOwner == self->peer_) {
                    self->hostLeft();
                }
            });
    connect(connection->watcher_, &QDBusServiceWatcher::serviceUnregistered, self,
            [self](const QString&) { self->hostLeft(); });
    return connection;
}

void BusConnection::failUnusable(const QString& what) const {
    throw AutomationError(failure_, QStringLiteral("%1: %2").arg(what, failureText_), kSource);
}

void BusConnection::failBudgetSpent(CallBudget& budget, const QString& what) {
    const AutomationError error = budget.SpentError(what);
    // As after a call timeout: later calls fail at once.
    failure_ = RPC_E_TIMEOUT;
    failureText_ = error.Description().mid(what.size() + 2);
    throw error;
}

QDBusMessage BusConnection::call(const QString& interface, const QString& method,
                                 const QVariantList& args, const QString& what) {
    if (!Usable()) {
        failUnusable(what);
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(peer_, kAutomationPath, interface, method);
    message.setAutoStartService(false);
    message.setArguments(args);
    if (currentBudget && currentBudget->Remaining() == 0) {
        failBudgetSpent(*currentBudget, what);
    }
    bool budgetCut = false;
    QDBusMessage reply = budgetedCall(bus_, message, timeoutMs_, budgetCut);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return reply;
    }
    if (isTimeout(reply.errorName()) && budgetCut) {
        failBudgetSpent(*currentBudget, what);
    }
    if (isTimeout(reply.errorName())) {
        // A host that let one call run out will not answer the next in time
        // either; later calls fail at once instead of waiting again.
        failure_ = RPC_E_TIMEOUT;
        failureText_ =
            QStringLiteral("Die CAD-Anwendung antwortet nicht (Zeitlimit %1 ms)").arg(timeoutMs_);
        failUnusable(what);
    }
    if (isGone(reply.errorName())) {
        // Unusable at once, told in the event loop's next turn: no event
        // comes in the middle of a call, whose caller may be ended by it.
        failure_ = RPC_E_DISCONNECTED;
        failureText_ = QStringLiteral("Die CAD-Anwendung hat den Sitzungsbus verlassen");
        if (auto* application = QCoreApplication::instance()) {
            std::weak_ptr<BusConnection> weak = weak_from_this();
            QTimer::singleShot(0, application, [weak] {
                if (const auto self = weak.lock()) {
                    self->hostLeft();
                }
            });
            // Kept alive until that turn; released after the call above.
            holdUntilLater();
        }
        failUnusable(what);
    }
    throw AutomationError(
        RPC_E_SERVERFAULT,
        QStringLiteral("%1: %2 (%3)").arg(what, reply.errorMessage(), reply.errorName()), kSource);
}

namespace {

/// The (i hresult, s description, s source) head of a reply; throws the
/// automation error it reports.
void checkResult(const QVariantList& values, qsizetype expected, const QString& what) {
    if (values.size() != expected || values[0].metaType().id() != QMetaType::Int) {
        throw AutomationError(
            RPC_E_SERVERFAULT,
            QStringLiteral("%1: Antwort der CAD-Anwendung unvollständig").arg(what), kSource);
    }
    const int32_t code = values[0].toInt();
    if (code != automation::S_OK) {
        throw AutomationError(code, values[1].toString(), values[2].toString());
    }
}

} // namespace

ObjectPtr BusConnection::objectFromReply(const QDBusMessage& reply, const QString& what) {
    const QVariantList values = reply.arguments();
    checkResult(values, 4, what);
    const Variant result = FromWire(WireValueFrom(values[3]),
                                    [this](Tag tag, quint64 handle) { return proxy(tag, handle); });
    return automation::AsObject(result);
}

ObjectPtr BusConnection::GetActiveObject(const QString& progId) {
    const QString what = QStringLiteral("GetActiveObject(%1)").arg(progId);
    return objectFromReply(call(kAutomation, QStringLiteral("GetActiveObject"), {progId}, what),
                           what);
}

ObjectPtr BusConnection::CreateObject(const QString& progId) {
    const QString what = QStringLiteral("CreateObject(%1)").arg(progId);
    return objectFromReply(call(kAutomation, QStringLiteral("CreateObject"), {progId}, what), what);
}

Variant BusConnection::Invoke(quint64 handle, const Member& member, InvokeKind kind,
                              std::vector<Variant>& args) {
    const ObjectToWire toWire = [](const ObjectRef& object) -> WireValue {
        const auto* core = coreOf(std::dynamic_pointer_cast<automation::Object>(object));
        if (!core) {
            throw AutomationError(automation::E_INVALIDARG,
                                  QStringLiteral("Nur Objekte der CAD-Anwendung können an sie "
                                                 "übergeben werden"),
                                  kSource);
        }
        return WireValue{static_cast<uchar>(Tag::Object),
                         QDBusVariant(QVariant::fromValue<qulonglong>(core->handle))};
    };
    const QString what = QStringLiteral("Aufruf von %1").arg(member.text());
    const QDBusMessage reply =
        call(kAutomation, QStringLiteral("Invoke"),
             {QVariant::fromValue<qulonglong>(handle), member.byId() ? QString() : member.name,
              static_cast<int>(member.byId() ? member.id : automation::DISPID_UNKNOWN),
              static_cast<int>(kind), QVariant::fromValue(ToWire(args, toWire))},
             what);
    const QVariantList values = reply.arguments();
    checkResult(values, 5, what);
    const WireToObject toObject = [this](Tag tag, quint64 h) { return proxy(tag, h); };
    Variant result = FromWire(WireValueFrom(values[3]), toObject);
    std::vector<Variant> written = FromWire(WireListFrom(values[4]), toObject);
    if (written.size() != args.size()) {
        throw AutomationError(RPC_E_SERVERFAULT,
                              QStringLiteral("%1: Argumentzahl der Antwort falsch").arg(what),
                              kSource);
    }
    args = std::move(written);
    return result;
}

ObjectRef BusConnection::proxy(Tag tag, quint64 handle) {
    const auto it = proxies_.constFind(handle);
    if (it != proxies_.constEnd()) {
        if (const ObjectPtr alive = it->object.lock()) {
            ++coreOf(alive)->received;
            return alive;
        }
    }
    ProxyCore core{shared_from_this(), handle, 1};
    ObjectPtr object;
    if (tag == Tag::Object) {
        object = std::make_shared<BusObject>(std::move(core));
    } else {
        object = std::make_shared<BusEventSource>(std::move(core));
    }
    proxies_.insert(handle, ProxyEntry{object, tag});
    return object;
}

int BusConnection::LiveProxies() const {
    int live = 0;
    for (const ProxyEntry& entry : proxies_) {
        live += entry.object.expired() ? 0 : 1;
    }
    return live;
}

void BusConnection::ReleaseHandle(quint64 handle, quint32 count) {
    proxies_.remove(handle);
    if (!Usable()) {
        return;
    }
    // No answer is awaited: the release never blocks the tool.
    QDBusMessage message = QDBusMessage::createMethodCall(peer_, kAutomationPath, kAutomation,
                                                          QStringLiteral("Release"));
    message.setAutoStartService(false);
    message.setArguments({QVariant::fromValue<qulonglong>(handle), QVariant::fromValue(count)});
    bus_.send(message);
}

void BusConnection::Keep(quint64 handle, const ObjectPtr& source, bool keep) {
    if (keep) {
        kept_.insert(handle, source);
    } else {
        // Taken out first: dropping it may end the proxy, which comes back here.
        const ObjectPtr dropped = kept_.take(handle);
        (void)dropped;
    }
}

namespace {

/// The connections held by holdUntilLater. Never destroyed with the
/// process's statics: a connection must end while the application lives.
std::vector<std::shared_ptr<BusConnection>>& heldConnections() {
    static auto* held = new std::vector<std::shared_ptr<BusConnection>>();
    return *held;
}

// The holds of events and the call budget are not reset: each belongs to a
// scope object (HeldEvents, CallBudget) that ends them itself.
[[maybe_unused]] const bool kStateReset = RegisterStateReset(&BusConnection::ReleaseHeld);

} // namespace

void BusConnection::holdUntilLater() {
    // An event handler may drop the tool's last proxy, and with it this
    // connection, while Qt is still inside this object's slot; the last
    // reference goes in a later turn of the event loop instead. The posted
    // call itself holds nothing: when the application is destroyed with it
    // still pending, destroying a connection there would wait for a lock
    // that the application holds.
    if (auto* application = QCoreApplication::instance()) {
        heldConnections().push_back(shared_from_this());
        QTimer::singleShot(0, application, [] { ReleaseHeld(); });
    }
}

void BusConnection::ReleaseHeld() {
    // Swapped out first: a connection ending here may hold another one.
    std::vector<std::shared_ptr<BusConnection>> released;
    released.swap(heldConnections());
}

namespace {

int eventHolds = 0;

/// The connections with events kept while held.
std::vector<std::weak_ptr<BusConnection>>& holdingConnections() {
    static std::vector<std::weak_ptr<BusConnection>> connections;
    return connections;
}

} // namespace

BusConnection::HeldEvents::HeldEvents() {
    ++eventHolds;
}

BusConnection::HeldEvents::~HeldEvents() {
    if (--eventHolds == 0 && !holdingConnections().empty()) {
        if (auto* application = QCoreApplication::instance()) {
            QTimer::singleShot(0, application, [] { raiseHeld(); });
        }
    }
}

void BusConnection::raiseHeld() {
    std::vector<std::weak_ptr<BusConnection>> connections;
    connections.swap(holdingConnections());
    for (const auto& weak : connections) {
        const auto connection = weak.lock();
        if (!connection) {
            continue;
        }
        // A handler may hold events again; what is left waits for that hold.
        while (!connection->heldEvents_.empty() && eventHolds == 0) {
            const QDBusMessage message = connection->heldEvents_.front();
            connection->heldEvents_.pop_front();
            connection->raise(message);
        }
        if (connection->heldEvents_.empty() && connection->hostLeftHeld_ && eventHolds == 0) {
            connection->hostLeftHeld_ = false;
            connection->tellHostLeft();
        }
        if (!connection->heldEvents_.empty() || connection->hostLeftHeld_) {
            holdingConnections().push_back(connection);
        }
    }
}

void BusConnection::onEvent(const QDBusMessage& message) {
    if (eventHolds > 0 || !heldEvents_.empty()) {
        // Behind the events already kept, so that the order stays.
        if (heldEvents_.empty() && !hostLeftHeld_) {
            holdingConnections().push_back(shared_from_this());
        }
        heldEvents_.push_back(message);
        if (eventHolds == 0) {
            QTimer::singleShot(0, QCoreApplication::instance(), [] { raiseHeld(); });
        }
        return;
    }
    raise(message);
}

void BusConnection::raise(const QDBusMessage& message) {
    holdUntilLater();
    const QVariantList values = message.arguments();
    if (message.service() != peer_ || values.size() != 3 ||
        values[0].metaType().id() != QMetaType::ULongLong ||
        values[1].metaType().id() != QMetaType::QString) {
        qWarning("Stelvarn: unvollständiges Ereignis der CAD-Anwendung übergangen");
        return;
    }
    std::vector<Variant> args;
    try {
        args = FromWire(WireListFrom(values[2]),
                        [this](Tag tag, quint64 handle) { return proxy(tag, handle); });
    } catch (const AutomationError& e) {
        qWarning("Stelvarn: Ereignis der CAD-Anwendung übergangen: %s",
                 qPrintable(e.Description()));
        return;
    }
    const auto it = proxies_.constFind(values[0].toULongLong());
    if (it == proxies_.constEnd()) {
        return;
    }
    const auto source = std::dynamic_pointer_cast<automation::EventSource>(it->object.lock());
    if (source) {
        source->Raise(values[1].toString(), std::move(args));
    }
}

void BusConnection::hostLeft() {
    if (hostLeftTold_) {
        return;
    }
    hostLeftTold_ = true;
    failure_ = RPC_E_DISCONNECTED;
    failureText_ = QStringLiteral("Die CAD-Anwendung hat den Sitzungsbus verlassen");
    if (eventHolds > 0 || !heldEvents_.empty()) {
        // Told as an event: after the ones kept, once the hold has gone.
        if (heldEvents_.empty()) {
            holdingConnections().push_back(shared_from_this());
        }
        hostLeftHeld_ = true;
        if (eventHolds == 0) {
            QTimer::singleShot(0, QCoreApplication::instance(), [] { raiseHeld(); });
        }
        return;
    }
    tellHostLeft();
}

void BusConnection::tellHostLeft() {
    holdUntilLater();
    // The tool can no longer work on its document: tell it as the CAD system
    // tells a change of the active document, with no document.
    std::vector<std::shared_ptr<automation::EventSource>> sources;
    for (const ProxyEntry& entry : proxies_) {
        if (entry.tag == Tag::ApplicationEvents) {
            if (auto source =
                    std::dynamic_pointer_cast<automation::EventSource>(entry.object.lock())) {
                sources.push_back(std::move(source));
            }
        }
    }
    for (const auto& source : sources) {
        source->Raise(QString::fromLatin1(seid::ApplicationEvents::AfterActiveDocumentChange),
                      {Variant(ObjectRef())});
    }
}

} // namespace cadbus

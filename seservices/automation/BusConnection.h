// The tool's connection to the CAD host program on the session bus: the
// client back end behind the automation interface. Objects of the host come
// back as proxies (automation::Object) whose calls go over the bus; event
// sources come back as automation::EventSource proxies that raise the host's
// event signals on the thread the connection lives on (the user-interface
// thread), in the order the host raised them.
//
// Every call waits at most the connection's timeout and never runs the event
// loop while it waits, so no event arrives in the middle of a call. A host
// that does not answer in time makes the call fail with RPC_E_TIMEOUT, and
// every later call fails at once; a host that leaves the bus makes every call
// fail with RPC_E_DISCONNECTED and raises AfterActiveDocumentChange (without
// a document) on the application event sources the tool holds, so the tool
// ends as on a change of the active document.
//
// References: a proxy holds the host's object until the last Variant holding
// the proxy lets go; then the handle is released (a message without reply).
// An event source proxy with subscriptions is kept alive by the connection
// until its last subscription ends.
#pragma once

#include "seservices/automation/Automation.h"
#include "seservices/automation/BusProtocol.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace cadbus {

/// How long a call waits for the host's answer.
constexpr int DefaultTimeoutMs = 3000;
/// How long the waits of attach and first identification may take together.
constexpr int StartupBudgetMs = 10000;

/// While one lives, the waits of every call of every connection (the version
/// check included) count against one budget: the start-up attaches and
/// identifies the part with a hundred calls, and a host that answers each
/// just under the call timeout must not keep the window away for minutes.
/// A call waits at most what is left. When the budget is spent, the call
/// fails with RPC_E_TIMEOUT ("Die CAD-Anwendung antwortet zu langsam ..."),
/// its connection becomes unusable as after a call timeout, and `onSpent`
/// runs once with that error. Only time spent waiting for the host counts.
/// One at a time, user-interface thread only.
class CallBudget {
public:
    using SpentHandler = std::function<void(const automation::AutomationError& error)>;
    explicit CallBudget(int budgetMs, SpentHandler onSpent = {});
    ~CallBudget();
    CallBudget(const CallBudget&) = delete;
    CallBudget& operator=(const CallBudget&) = delete;

    /// The budget in force, or null.
    static CallBudget* Current();
    /// Milliseconds left (0 once spent).
    int Remaining() const;
    bool Spent() const { return spent_; }

    /// For the connections: counts a wait; the error of a spent budget,
    /// reported to `onSpent` the first time.
    void Charge(qint64 ms);
    automation::AutomationError SpentError(const QString& what);

private:
    int budgetMs_;
    qint64 usedMs_ = 0;
    bool spent_ = false;
    SpentHandler onSpent_;
};

class BusConnection : public QObject, public std::enable_shared_from_this<BusConnection> {
    Q_OBJECT
public:
    /// Connects to the host owning ServiceName on the session bus and checks
    /// its interface version; calls nothing else of it. Throws
    /// AutomationError: MK_E_UNAVAILABLE when no session bus or no host is
    /// there (or the bus is not local), RPC_E_VERSION_MISMATCH for a peer
    /// answering another interface or version, RPC_E_TIMEOUT for a peer that
    /// does not answer within `timeoutMs`.
    static std::shared_ptr<BusConnection> Open(int timeoutMs = DefaultTimeoutMs);
    ~BusConnection() override;

    /// Lets go of the connections that event handling kept alive until the
    /// event loop's next turn. Called by that turn, and before the
    /// application object goes (a connection must end while it lives).
    static void ReleaseHeld();

    /// While one lives, the host's events are kept and raised, in the order
    /// they came, in the event loop's turn after the last one has gone. A
    /// message box that waits for the user runs the event loop, and an event
    /// raised there (another part selected in the CAD application) would
    /// start a second refresh in the middle of the operation that showed it.
    /// The host leaving the bus meanwhile makes calls fail at once as ever;
    /// it is told (as AfterActiveDocumentChange) after the events kept.
    class HeldEvents {
    public:
        HeldEvents();
        ~HeldEvents();
        HeldEvents(const HeldEvents&) = delete;
        HeldEvents& operator=(const HeldEvents&) = delete;
    };

    /// False once the host left the bus or stopped answering.
    bool Usable() const { return failure_ == 0; }
    /// The host's unique name on the bus.
    const QString& Peer() const { return peer_; }

    /// The host's running instance of `progId` ("SolidEdge.Application").
    automation::ObjectPtr GetActiveObject(const QString& progId);
    /// A new object of the host's class `progId` ("SolidEdge.FileProperties").
    automation::ObjectPtr CreateObject(const QString& progId);

    /// A late-bound call of the object `handle`; by-reference results are
    /// written back into `args`. Throws AutomationError.
    Variant Invoke(quint64 handle, const automation::Member& member, automation::InvokeKind kind,
                   std::vector<Variant>& args);

    /// Number of host objects the tool holds proxies of (for tests).
    int LiveProxies() const;

    // For the proxies.
    void ReleaseHandle(quint64 handle, quint32 count);
    void Keep(quint64 handle, const automation::ObjectPtr& source, bool keep);

private Q_SLOTS:
    void onEvent(const QDBusMessage& message);

private:
    BusConnection(QDBusConnection bus, QString peer, int timeoutMs);
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args,
                      const QString& what);
    automation::ObjectPtr objectFromReply(const QDBusMessage& reply, const QString& what);
    ObjectRef proxy(Tag tag, quint64 handle);
    void hostLeft();
    void tellHostLeft();
    void holdUntilLater();
    void raise(const QDBusMessage& message);
    static void raiseHeld();
    [[noreturn]] void failUnusable(const QString& what) const;
    [[noreturn]] void failBudgetSpent(CallBudget& budget, const QString& what);

    QDBusConnection bus_;
    QString peer_;
    int timeoutMs_;
    int32_t failure_ = 0;
    bool hostLeftTold_ = false;
    /// The host left while events were held: told after them.
    bool hostLeftHeld_ = false;
    QString failureText_;
    struct ProxyEntry {
        std::weak_ptr<automation::Object> object;
        Tag tag;
    };
    QHash<quint64, ProxyEntry> proxies_;
    QHash<quint64, automation::ObjectPtr> kept_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::deque<QDBusMessage> heldEvents_;
};

} // namespace cadbus

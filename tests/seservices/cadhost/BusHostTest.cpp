// Tests of what only the bus back end has: references released back to the
// host (its live-reference count), a host that leaves the bus or hangs, no
// host at all, and peers on the host's name that are not the host.
#include "HostProcess.h"

#include "seservices/automation/BusConnection.h"
#include "seservices/automation/BusLookup.h"
#include "seservices/automation/DispIds.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

using namespace automation;
using cadhosttest::HostProcess;
using cadhosttest::WaitUntil;

namespace {

const QByteArray kSession = R"({
  "activeDocument": "Gestell.asm",
  "documents": [
    {"name": "Rohr.par", "type": "part", "variables": [{"name": "L", "value": 1.5}],
     "models": [{"volume": 0.0002, "features": [{"name": "Rohr"}]}]},
    {"name": "Gestell.asm", "type": "assembly",
     "occurrences": [{"name": "Rohr.par:1", "document": "Rohr.par"}]}]
})";

constexpr int kTimeoutMs = 500;

/// Waits until no connection owns `name` on the session bus, asking the bus
/// on a connection of its own and handling no event of this thread meanwhile
/// (a test of what the tool hears only in its next turn must not let it hear
/// anything). Once the bus has dropped the name, it has told every watcher
/// and has passed on every message the owner had sent.
bool waitUntilUnowned(const QString& name, int timeoutMs = 3000) {
    QDBusConnection watcher =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        ask << name;
        const QDBusMessage reply = watcher.call(ask, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            !reply.arguments().front().toBool()) {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

class BusHost : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!cadhosttest::SessionBusAvailable(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        cadbus::BusLookup::Install(kTimeoutMs);
    }
    void TearDown() override {
        host.Quit();
        cadbus::BusLookup::Remove();
    }
    void startHost() { ASSERT_TRUE(host.StartHost(kSession)) << host.Output().toStdString(); }
    ObjectPtr attach() {
        return RunningObjects::GetActiveObject(QString::fromLatin1(seid::Application::ProgId));
    }
    /// The live-reference count once the releases sent so far have arrived
    /// (they travel without answer, ahead of this call).
    int liveReferences() { return host.LiveReferences(); }

    /// For the fixture's whole life: made inside a test, the recorders' reset
    /// of the shared state would undo the lookup that SetUp installs.
    testsupport::SeamRecorder seams;
    HostProcess host;
};

int32_t codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AutomationError& e) {
        return e.Code();
    }
    return S_OK;
}

TEST_F(BusHost, ReleasedReferencesLeaveTheHostAndALongRunLeaksNone) {
    startHost();
    {
        ObjectPtr app = attach();
        const ObjectPtr doc = GetObject(app, seid::Application::ActiveDocument);
        const ObjectPtr again = GetObject(app, seid::Application::ActiveDocument);
        EXPECT_EQ(liveReferences(), 2); // application and document, the document once
        for (int i = 0; i < 300; ++i) {
            const ObjectPtr rohr =
                GetObject(app, seid::Application::Documents, {QStringLiteral("Rohr.par")});
            Get(GetObject(rohr, seid::Document::Variables), seid::Collection::Count);
        }
        EXPECT_EQ(liveReferences(), 2);
        app.reset();
        EXPECT_EQ(Get(doc, seid::Document::Name).toText(), "Gestell.asm");
        EXPECT_EQ(liveReferences(), 1);
    }
    EXPECT_EQ(liveReferences(), 0);
}

TEST_F(BusHost, ClientsThatLeaveRightAfterTheirFirstCallLeaveNoReferences) {
    startHost();
    // Each asks for the application and leaves the bus without waiting for
    // the answer, before the host can watch it.
    QStringList clients;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("kurz%1").arg(i);
        {
            QDBusConnection client =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            clients << client.baseService();
            QDBusMessage call =
                QDBusMessage::createMethodCall(QString::fromLatin1(cadbus::ServiceName),
                                               QString::fromLatin1(cadbus::AutomationPath),
                                               QString::fromLatin1(cadbus::AutomationInterface),
                                               QStringLiteral("GetActiveObject"));
            call.setArguments({QString::fromLatin1(seid::Application::ProgId)});
            ASSERT_TRUE(client.send(call));
        }
        QDBusConnection::disconnectFromBus(name);
    }
    // Once the bus has seen them all leave, it has passed their calls on to
    // the host ahead of the next call of this test: the host has answered
    // them all when it answers the count. What it handed out must go.
    for (const QString& client : clients) {
        ASSERT_TRUE(waitUntilUnowned(client)) << client.toStdString();
    }
    EXPECT_TRUE(WaitUntil([this] { return liveReferences() == 0; }, 3000)) << liveReferences();
}

TEST_F(BusHost, ASubscribedSourceLivesOnItsSubscriptionAlone) {
    startHost();
    ObjectPtr app = attach();
    QStringList events;
    Subscription subscription =
        Subscribe(Get(app, seid::Application::ApplicationEvents),
                  [&events](const QString& name, std::vector<Variant>&) { events << name; });
    app.reset();
    EXPECT_EQ(liveReferences(), 1); // the application goes, its event source stays
    EXPECT_EQ(host.Control(QStringLiteral("EventSources")).value(0).toUInt(), 1u);
    host.Control(QStringLiteral("Activate"), {QStringLiteral("Rohr.par")});
    ASSERT_TRUE(WaitUntil([&events] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{"AfterActiveDocumentChange"});
    // The document argument of the event was released after the handler.
    EXPECT_EQ(liveReferences(), 1);
    subscription.Unsubscribe();
    EXPECT_EQ(liveReferences(), 0);
}

TEST_F(BusHost, TheHostLeavingEndsAsAnActiveDocumentChange) {
    startHost();
    ObjectPtr app = attach();
    QStringList events;
    bool withoutDocument = false;
    Subscription subscription =
        Subscribe(Get(app, seid::Application::ApplicationEvents),
                  [&](const QString& name, std::vector<Variant>& args) {
                      events << name;
                      withoutDocument = !args.empty() && args[0].isObject() && !args[0].toObject();
                  });
    host.Kill();
    ASSERT_TRUE(WaitUntil([&events] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{"AfterActiveDocumentChange"});
    EXPECT_TRUE(withoutDocument);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocumentType); }),
              cadbus::RPC_E_DISCONNECTED);
    EXPECT_LT(clock.elapsed(), kTimeoutMs); // fails at once, without waiting
    // A later attach finds no host.
    EXPECT_EQ(codeOf([&] { attach(); }), MK_E_UNAVAILABLE);
}

TEST_F(BusHost, AHostGoneBeforeTheToolHeardOfItIsToldAfterTheCallThatFoundOut) {
    startHost();
    ObjectPtr app = attach();
    QStringList events;
    Subscription subscription =
        Subscribe(Get(app, seid::Application::ApplicationEvents),
                  [&events](const QString& name, std::vector<Variant>&) { events << name; });
    host.Kill();
    // The tool is busy and hears nothing of the bus until its next call; the
    // bus has told it of the host's end by then.
    ASSERT_TRUE(waitUntilUnowned(QString::fromLatin1(cadbus::ServiceName)));
    EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocumentType); }),
              cadbus::RPC_E_DISCONNECTED);
    EXPECT_TRUE(events.isEmpty()) << "an event came in the middle of the call";
    ASSERT_TRUE(WaitUntil([&events] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{"AfterActiveDocumentChange"});
}

TEST_F(BusHost, TheHostLeavingWhileEventsAreHeldIsToldAfterThem) {
    startHost();
    ObjectPtr app = attach();
    QStringList events;
    Subscription subscription =
        Subscribe(Get(app, seid::Application::ApplicationEvents), [&](const QString& name,
                                                                      std::vector<Variant>& args) {
            const bool document = !args.empty() && args[0].isObject() && args[0].toObject();
            events << name + (document ? QStringLiteral("(Dokument)") : QString());
        });
    {
        const cadbus::BusConnection::HeldEvents held;
        host.Control(QStringLiteral("Activate"), {QStringLiteral("Rohr.par")});
        host.Kill();
        // The event loop runs meanwhile, as under a message box.
        WaitUntil([] { return false; }, 500);
        EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocumentType); }),
                  cadbus::RPC_E_DISCONNECTED);
    }
    ASSERT_TRUE(WaitUntil([&events] { return events.size() >= 2; }));
    EXPECT_EQ(events.join(QLatin1Char(' ')),
              "AfterActiveDocumentChange(Dokument) AfterActiveDocumentChange");
}

TEST_F(BusHost, ADelayedAnswerWaitsWhileTheHostServesItsUserWhoseEventsComeFirst) {
    cadbus::BusLookup::Remove();
    cadbus::BusLookup::Install(cadbus::DefaultTimeoutMs);
    ASSERT_TRUE(
        host.StartHost(kSession, {QStringLiteral("--delay"), QStringLiteral("app|#76|1000")}))
        << host.Output().toStdString();
    ObjectPtr app = attach();
    QStringList events;
    Subscription subscription =
        Subscribe(Get(app, seid::Application::ApplicationEvents),
                  [&events](const QString& name, std::vector<Variant>&) { events << name; });
    host.ControlLater(200, QStringLiteral("Activate"), {QStringLiteral("Rohr.par")});
    QElapsedTimer clock;
    clock.start();
    // Asked by name, the member armed by its dispatch id.
    EXPECT_EQ(Get(app, "ActiveDocumentType").toLong(), 3);
    EXPECT_GE(clock.elapsed(), 1000);
    host.WaitForLaterControls();
    EXPECT_FALSE(host.Output().contains(QLatin1String("Steuerung: ")))
        << host.Output().toStdString();
    // The answer still tells the state of its call; the user's change is
    // told by its event, which no call interrupted.
    EXPECT_TRUE(events.isEmpty());
    ASSERT_TRUE(WaitUntil([&events] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{"AfterActiveDocumentChange"});
    // Armed once: the next call answers at once.
    clock.restart();
    EXPECT_EQ(Get(app, seid::Application::ActiveDocumentType).toLong(), 1);
    EXPECT_LT(clock.elapsed(), 500);
    // A delay on a path that leads nowhere is refused with its reason.
    EXPECT_THROW(host.Control(QStringLiteral("ArmDelay"),
                              {QStringLiteral("doc:Fehlt.par"), QStringLiteral("Name"), 10, 1}),
                 std::runtime_error);
}

TEST_F(BusHost, AHangingHostFailsTheCallWithinTheTimeoutAndTheRestAtOnce) {
    startHost();
    ObjectPtr app = attach();
    const ObjectPtr doc = GetObject(app, seid::Application::ActiveDocument);
    host.Pause();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(codeOf([&] { Get(doc, seid::Document::Name); }), cadbus::RPC_E_TIMEOUT);
    EXPECT_LT(clock.elapsed(), kTimeoutMs + 1500);
    clock.restart();
    EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocumentType); }),
              cadbus::RPC_E_TIMEOUT);
    EXPECT_LT(clock.elapsed(), kTimeoutMs);
    host.Resume();
}

TEST_F(BusHost, NoHostIsNoRunningApplicationAndNoFilePropertiesComponent) {
    EXPECT_EQ(codeOf([&] { attach(); }), MK_E_UNAVAILABLE);
    EXPECT_EQ(codeOf([] {
                  RunningObjects::CreateObject(QString::fromLatin1(seid::FileProperties::ProgId));
              }),
              MK_E_UNAVAILABLE);
}

TEST_F(BusHost, TheFilePropertiesComponentIsCreatedOnTheHost) {
    startHost();
    const ObjectPtr component =
        RunningObjects::CreateObject(QString::fromLatin1(seid::FileProperties::ProgId));
    ASSERT_TRUE(component);
    EXPECT_EQ(liveReferences(), 1);
}

struct BadPeerCase {
    const char* name;
    const char* mode;
    int32_t code;
    const char* message; ///< part of the error's description
    int calls = 1;       ///< the calls that reach the peer: the version check, ...
};

class BadPeer : public BusHost, public ::testing::WithParamInterface<BadPeerCase> {};

TEST_P(BadPeer, IsRefusedWithAClearMessageWithoutBeingCalled) {
    ASSERT_TRUE(host.StartBadPeer(QLatin1String(GetParam().mode)));
    QElapsedTimer clock;
    clock.start();
    try {
        attach();
        FAIL() << "attached to a bad peer";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), GetParam().code);
        EXPECT_TRUE(e.Description().contains(QLatin1String(GetParam().message)))
            << e.Description().toStdString();
    }
    EXPECT_LT(clock.elapsed(), kTimeoutMs + 1500);
    // The user reads the same reason in a message box.
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_TRUE(seams.messages.front().text.contains(QLatin1String(GetParam().message)))
        << seams.messages.front().text.toStdString();
    // Nothing but the version check reached the peer (a silent peer never
    // gets to write what it received).
    if (GetParam().code != cadbus::RPC_E_TIMEOUT) {
        ASSERT_TRUE(
            WaitUntil([this] { return host.Output().contains(QLatin1String("Aufruf: ")); }));
        WaitUntil([] { return false; }, 100);
        EXPECT_EQ(host.Output().count(QLatin1String("Aufruf: ")), GetParam().calls)
            << host.Output().toStdString();
        EXPECT_TRUE(host.Output().contains(QLatin1String("Aufruf: InterfaceVersion")));
    }
    host.Kill();
}

TEST_F(BusHost, AttachAndIdentificationAreBoundedTogether) {
    // Every call is answered just under its timeout; one after the other they
    // would hold the start up without end.
    ASSERT_TRUE(host.StartBadPeer(QStringLiteral("langsam")));
    constexpr int kBudgetMs = 600;
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    QString failure;
    int32_t code = S_OK;
    {
        const cadbus::BusLookup::StartupBounds startup(kBudgetMs);
        try {
            const ObjectPtr application = attach();
            for (; answered < 100; ++answered) {
                Get(application, "Name");
            }
        } catch (const AutomationError& e) {
            code = e.Code();
            failure = e.Description();
        }
    }
    EXPECT_EQ(code, cadbus::RPC_E_TIMEOUT);
    EXPECT_TRUE(failure.contains(QStringLiteral("Die CAD-Anwendung antwortet zu langsam")))
        << failure.toStdString();
    EXPECT_LE(answered, 4);
    EXPECT_LT(clock.elapsed(), kBudgetMs + kTimeoutMs + 1000);
    // Told once, in the box of a refused host.
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_TRUE(seams.messages.front().text.startsWith(
        QStringLiteral("Die CAD-Anwendung auf dem Sitzungsbus kann nicht verwendet werden.\n")));
    EXPECT_TRUE(seams.messages.front().text.contains(QStringLiteral("antwortet zu langsam")));
    host.Kill();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, BadPeer,
    ::testing::Values(
        BadPeerCase{"OtherVersion", "version", cadbus::RPC_E_VERSION_MISMATCH,
                    "Schnittstellenversion 2 statt 1"},
        BadPeerCase{"OtherInterface", "fremd", cadbus::RPC_E_VERSION_MISMATCH, "nicht an"},
        BadPeerCase{"NeverAnswers", "stumm", cadbus::RPC_E_TIMEOUT, "antwortet nicht"},
        BadPeerCase{"StopsAnsweringAfterTheVersionCheck", "haengt", cadbus::RPC_E_TIMEOUT,
                    "antwortet nicht"},
        // An object whose payload is a text: the attach itself fails.
        BadPeerCase{"MalformedReplyAfterTheVersionCheck", "kaputt", cadbus::RPC_E_SERVERFAULT,
                    "Wert vom Bus: Tag 8", 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

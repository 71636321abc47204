// One suite, two back ends: the stand-in's behaviour that the program's tests
// rely on (calls by name and dispatch id, by-reference results, errors with
// their codes, events in order, references held and compared), run against
// the in-process stand-in and against the CAD host through the session bus.
#include "HostProcess.h"

#include "seservices/automation/BusLookup.h"
#include "seservices/automation/DispIds.h"
#include "seservices/cadhost/HostSession.h"
#include "seservices/standin/Session.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace automation;
using cadhosttest::WaitUntil;

namespace {

// Runs each test once per back end: the parameter picks a Backend, whose Start loads this session,
// and the test then works through the automation calls on `app` alone. What a user would do in the
// CAD application goes through the Backend instead, as do armed faults and the view of the saved
// session. The lookup of `app` needs a started back end, and `app` is let go before the back end
// ends. The expected values rest on this text, including its order: Rohr.par is the first document
// and Blech.psm:1 the second occurrence.
const QByteArray kSession = R"({
  "activeDocument": "Gestell.asm",
  "documents": [
    {"name": "Rohr.par", "type": "part",
     "variables": [{"name": "L", "value": 1.5}],
     "properties": [{"name": "Custom", "properties": [{"name": "WST", "value": "S235"}]}],
     "models": [{"volume": 0.0002, "area": 0.03, "centerOfGravity": [0.1, 0, 0.2],
                 "features": [{"name": "Rohr"}]}]},
    {"name": "Blech.psm", "type": "sheetmetal"},
    {"name": "Gestell.asm", "type": "assembly",
     "occurrences": [{"name": "Rohr.par:1", "document": "Rohr.par"},
                     {"name": "Blech.psm:1", "document": "Blech.psm"}]}]
})";

/// What the suite needs of a back end: the session running, the user's
/// actions in the CAD application, and a wait for events raised so far.
class Backend {
public:
    // The fixture deletes back ends through this base, and their destructors are what end the
    // session or the host.
    virtual ~Backend() = default;
    /// Starts kSession; false with `why` when the back end cannot run here.
    virtual bool Start(QString* why) = 0;
    virtual void Activate(const QString& document) = 0;
    virtual void Select(const QStringList& occurrences) = 0;
    virtual void LeaveEnvironment() = 0;
    // `path` names the object; `member` may be a dispatch id written as "#76". Both
    // implementations arm the fault for a single call.
    virtual void ArmFault(const QString& path, const QString& member, int32_t code) = 0;
    virtual QJsonObject SessionJson() = 0;
    /// Runs until `done`; in-process events have arrived already.
    virtual bool WaitFor(const std::function<bool()>& done) = 0;
};

class InProcess : public Backend {
public:
    // The session is static state that outlives this object, so it has to be stopped here or it
    // would run on into the next test.
    ~InProcess() override { standin::Session::Stop(); }
    bool Start(QString*) override {
        standin::Session::StartFromText(kSession);
        return true;
    }
    void Activate(const QString& document) override { session_.Activate(document); }
    void Select(const QStringList& occurrences) override {
        // The assembly is named outright, so a selection does not depend on which document is
        // active.
        session_.Select(QStringLiteral("Gestell.asm"), occurrences);
    }
    void LeaveEnvironment() override { session_.LeaveEnvironment(); }
    void ArmFault(const QString& path, const QString& member, int32_t code) override {
        session_.ArmFault(path, member, code, 1, {});
    }
    QJsonObject SessionJson() override { return standin::Session::ToJson(); }
    // Asks once and does not wait: an event that has not arrived by now counts as missing.
    bool WaitFor(const std::function<bool()>& done) override { return done(); }

private:
    cadhost::HostSession session_;
};

class OverTheBus : public Backend {
public:
    // Also runs after a Start that returned false, when the host may never have started and the
    // lookup was never installed.
    ~OverTheBus() override {
        host_.Quit();
        cadbus::BusLookup::Remove();
    }
    bool Start(QString* why) override {
        if (!cadhosttest::SessionBusAvailable(why)) {
            return false;
        }
        if (!host_.StartHost(kSession)) {
            *why = QStringLiteral("stelvarn-cad startet nicht: ") + host_.Output();
            return false;
        }
        // Comes last, so a failed start leaves the lookup as it was. From here on RunningObjects
        // finds the application on the bus.
        cadbus::BusLookup::Install();
        return true;
    }
    void Activate(const QString& document) override {
        host_.Control(QStringLiteral("Activate"), {document});
    }
    void Select(const QStringList& occurrences) override {
        // The occurrences go as one nested list, so the control call has two arguments however
        // many are selected.
        host_.Control(QStringLiteral("Select"), {QStringLiteral("Gestell.asm"), occurrences});
    }
    void LeaveEnvironment() override { host_.Control(QStringLiteral("LeaveEnvironment")); }
    void ArmFault(const QString& path, const QString& member, int32_t code) override {
        host_.Control(QStringLiteral("ArmFault"), {path, member, code, 1, QString()});
    }
    QJsonObject SessionJson() override { return host_.SessionJson(); }
    bool WaitFor(const std::function<bool()>& done) override { return WaitUntil(done); }

private:
    cadhosttest::HostProcess host_;
};

class BackendSuite : public ::testing::TestWithParam<const char*> {
protected:
    // A skip returns from here with `app` still empty; the test body does not run, but TearDown
    // does.
    void SetUp() override {
        if (QLatin1String(GetParam()) == QLatin1String("Bus")) {
            backend = std::make_unique<OverTheBus>();
        } else {
            backend = std::make_unique<InProcess>();
        }
        QString why;
        if (!backend->Start(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        app = RunningObjects::GetActiveObject(QString::fromLatin1(seid::Application::ProgId));
    }
    // The reference goes first, while the session or host it belongs to still exists. References
    // held by the test body are gone already, since its locals end before this runs.
    void TearDown() override {
        app.reset();
        backend.reset();
    }

    ObjectPtr document(const QString& name) {
        return GetObject(app, seid::Application::Documents, {name});
    }

    std::unique_ptr<Backend> backend;
    ObjectPtr app;
};

struct Failure {
    // S_OK stands for a call that did not throw, so a test expecting an error code fails when the
    // call goes through.
    int32_t code = S_OK;
    QString description;
    QString source;
};

// Catches AutomationError alone; another exception leaves the helper and fails the test.
Failure failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AutomationError& e) {
        return {e.Code(), e.Description(), e.Source()};
    }
    return {};
}

TEST_P(BackendSuite, CallsByNameAndDispatchIdReachTheSameMember) {
    EXPECT_EQ(Get(app, seid::Application::ActiveDocumentType).toLong(), 3);
    // The lower-case spelling must find the same member: names are matched without regard to case.
    EXPECT_EQ(Get(app, "activedocumenttype").toLong(), 3);
    const ObjectPtr active = GetObject(app, seid::Application::ActiveDocument);
    EXPECT_EQ(Get(active, seid::Document::Name).toText(), "Gestell.asm");
    EXPECT_EQ(Get(GetObject(app, "Documents"), seid::Collection::Count).toLong(), 3);

    // A put goes through and is what the session then holds.
    const ObjectPtr variable = GetObject(GetObject(document("Rohr.par"), seid::Document::Variables),
                                         seid::Default, {QStringLiteral("L")});
    Put(variable, "Value", 2.25);
    EXPECT_DOUBLE_EQ(Get(variable, "Value").toDouble(), 2.25);
    // Reads the session itself and not the variable object, so the new value must have reached the
    // back end. It started as 1.5, which rules out a put that did nothing.
    const QJsonObject saved = backend->SessionJson();
    const QJsonValue rohr = saved.value("documents").toArray().at(0);
    EXPECT_DOUBLE_EQ(rohr["variables"][0]["value"].toDouble(), 2.25);
}

TEST_P(BackendSuite, ValuesKeepTheirTypeBothWays) {
    // Text, Boolean, 16- and 32-bit integers, double, date, Null, Empty and
    // arrays as arguments of a by-reference call come back as they went.
    const ObjectPtr custom = GetObject(GetObject(document("Rohr.par"), seid::Document::Properties),
                                       seid::Default, {QStringLiteral("Custom")});
    const QDateTime date(QDate(2021, 3, 15), QTime(10, 20, 30, 400));
    // The values are picked to show losses: 70000 does not fit into 16 bits, -7 needs its sign,
    // the text has letters beyond ASCII and the date has milliseconds.
    const std::vector<Variant> values{Variant(QStringLiteral("Stahl äöü")),
                                      Variant(true),
                                      Variant(int16_t(-7)),
                                      Variant(int32_t(70000)),
                                      Variant(0.1),
                                      Variant(date)};
    for (size_t i = 0; i < values.size(); ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        // Each value gets a property of its own, P0 to P5, and is read back through a fresh lookup
        // by name, not from what Add returned.
        Call(custom, "Add", {name, values[i]});
        const Variant back = Get(GetObject(custom, seid::Default, {name}), "Value");
        EXPECT_EQ(back, values[i]) << name.toStdString();
    }
}

TEST_P(BackendSuite, ByReferenceResultsComeBack) {
    // Collections count from 1, so this is the first and only model.
    const ObjectPtr model = GetObject(document("Rohr.par"), seid::Document::Models, {int32_t(1)});
    // All 13 slots are passed by reference. Slot 0 carries the density in; the results are read
    // from the same vector after the call.
    std::vector<Variant> fields(13, Variant(0.0));
    fields[0] = 7850.0;
    fields[12] = int32_t(0);
    CallRef(model, seid::Model::ComputePhysicalProperties, fields);
    EXPECT_DOUBLE_EQ(fields[2].toDouble(), 0.0002);
    // Mass is density times volume: 7850 * 0.0002 = 1.57.
    EXPECT_DOUBLE_EQ(fields[4].toDouble(), 1.57);
    ASSERT_TRUE(fields[5].isArray());
    ASSERT_EQ(fields[5].array().size(), 3u);
    EXPECT_DOUBLE_EQ(fields[5].array()[2].toDouble(), 0.2);
    EXPECT_EQ(fields[12].type(), Variant::Type::Long);

    std::vector<Variant> back(13);
    // The density sits at index 1 here, not 0. The session text gives none, so 7850 can only come
    // from the call before: the model keeps it between calls.
    CallRef(model, seid::Model::GetPhysicalProperties, back);
    EXPECT_EQ(back[0].toLong(), 0);
    EXPECT_DOUBLE_EQ(back[1].toDouble(), 7850.0);
}

TEST_P(BackendSuite, ErrorsCarryCodeDescriptionAndSource) {
    const Failure byName = failureOf([&] { Get(app, "Nichts"); });
    EXPECT_EQ(byName.code, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(byName.source, "SolidEdge.Application");
    // An unknown dispatch id has a code different from that of an unknown name. The next two cases
    // reach a real member and fail on its arguments.
    EXPECT_EQ(failureOf([&] { Get(app, DispId(4711)); }).code, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(failureOf([&] { document("Fehlt.par"); }).code, E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { Call(app, seid::Application::StartCommand); }).code,
              DISP_E_BADPARAMCOUNT);

    backend->ArmFault(QStringLiteral("app"), QStringLiteral("#76"), E_ACCESSDENIED);
    const Failure armed = failureOf([&] { Get(app, seid::Application::ActiveDocumentType); });
    EXPECT_EQ(armed.code, E_ACCESSDENIED);
    // The member was armed by its id, yet the description gives its name.
    EXPECT_EQ(armed.description, "Fehler in Application.ActiveDocumentType");
    EXPECT_EQ(armed.source, "SolidEdge.Application");
    // Armed once: the next call goes through.
    EXPECT_EQ(Get(app, seid::Application::ActiveDocumentType).toLong(), 3);
}

TEST_P(BackendSuite, EventsArriveInOrderWithTheirArguments) {
    // Declared ahead of the subscriptions whose handlers write to it, so it is destroyed after
    // them.
    QStringList log;
    const ObjectPtr assembly = GetObject(app, seid::Application::ActiveDocument);
    bool onTheMainThread = true;
    Subscription appEvents =
        Subscribe(Get(app, seid::Application::ApplicationEvents), [&](const QString& name,
                                                                      std::vector<Variant>& args) {
            // Gathered over all calls: one event on another thread leaves it false until the check
            // at the end.
            onTheMainThread = onTheMainThread &&
                              QThread::currentThread() == QCoreApplication::instance()->thread();
            const ObjectPtr subject = AsObject(args.at(0));
            // An event may carry an empty object; it is logged as "-" because there is nothing to
            // ask for a name.
            log << name + QLatin1Char(':') +
                       (subject ? Get(subject, "Name").toText() : QStringLiteral("-"));
        });
    Subscription docEvents = Subscribe(
        Get(assembly, seid::Document::DocumentEvents),
        [&log](const QString& name, std::vector<Variant>& args) {
            // The handler calls back into the CAD application while the event runs.
            log << name + QLatin1Char(':') +
                       QString::number(Get(AsObject(args.at(0)), seid::Collection::Count).toLong());
        });

    // As a user acts: each step once the tool has taken in the one before
    // (over the bus the handler runs after the host's event call returned).
    const std::vector<std::function<void()>> steps{
        [&] { backend->Select({QStringLiteral("Rohr.par:1")}); },
        [&] {
            backend->Select({QStringLiteral("Rohr.par:1"), QStringLiteral("Blech.psm:1")});
        },
        [&] { backend->Select({}); }, [&] { backend->LeaveEnvironment(); },
        [&] { backend->Activate(QStringLiteral("Rohr.par")); }};
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        // Each step adds one entry: step 0 waits for a log of one, step 4 for a log of five.
        // ASSERT stops at the first missing event and shows what did arrive.
        ASSERT_TRUE(backend->WaitFor([&] { return log.size() > static_cast<qsizetype>(i); }))
            << log.join(", ").toStdString();
    }
    EXPECT_EQ(log, (QStringList{"SelectSetChanged:1", "SelectSetChanged:2", "SelectSetChanged:0",
                                "BeforeEnvironmentDeactivate:Assembly",
                                "AfterActiveDocumentChange:Rohr.par"}));

    // An ended subscription hears nothing; the other one still does.
    docEvents.Unsubscribe();
    log.clear();
    // With the document subscription still alive this would log SelectSetChanged:1. The Activate
    // after it raises the event being waited for, so a stray selection event would stand ahead of
    // it and fail the comparison.
    backend->Select({QStringLiteral("Blech.psm:1")});
    backend->Activate(QStringLiteral("Gestell.asm"));
    ASSERT_TRUE(backend->WaitFor([&log] { return !log.isEmpty(); }));
    EXPECT_EQ(log, QStringList{"AfterActiveDocumentChange:Gestell.asm"});
    EXPECT_TRUE(onTheMainThread);
}

TEST_P(BackendSuite, HeldReferencesStayValidAndCompareAsTheSameObject) {
    const ObjectPtr first = GetObject(app, seid::Application::ActiveDocument);
    EXPECT_EQ(GetObject(app, seid::Application::ActiveDocument), first);
    const ObjectPtr occurrences = GetObject(first, seid::Document::Occurrences);
    // Drops the application while objects reached through it are still held; they must go on
    // answering without it.
    app.reset();
    EXPECT_EQ(Get(occurrences, seid::Collection::Count).toLong(), 2);
    // An object handed back as an argument is the same object for the CAD side.
    const ObjectPtr selection = GetObject(first, seid::Document::SelectSet);
    EXPECT_EQ(Get(selection, seid::Collection::Count).toLong(), 0);
    // The same occurrence asked for by name and by its position, counted from 1, must compare
    // equal although two separate calls returned it.
    EXPECT_EQ(Get(occurrences, seid::Default, {QStringLiteral("Blech.psm:1")}).toObject(),
              Get(occurrences, seid::Default, {int32_t(2)}).toObject());
}

// SetUp compares with "Bus" exactly, and any other text selects the in-process back end. The texts
// also end the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Backends, BackendSuite, ::testing::Values("InProcess", "Bus"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

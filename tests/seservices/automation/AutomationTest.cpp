// Tests of the late-bound automation layer: by-reference arguments, errors
// with their codes, event subscriptions and their end, release of references,
// and the lookup of running instances and creatable classes.
#include "seservices/automation/Automation.h"

#include "app/SharedState.h"

#include <gtest/gtest.h>

using namespace automation;

namespace {

/// A small automation object: "Fill" writes a count and an array into its
/// by-reference slots, "Value" is a property, anything else is unknown.
class Probe : public Object {
public:
    Variant value = int32_t(0);
    int calls = 0;
    // Matches the member by name, except that id 7 also reaches the "Fill" branch. The call is
    // counted before the branches, so one that ends in the error counts too.
    Variant Invoke(const Member& member, InvokeKind kind, std::vector<Variant>& args) override {
        ++calls;
        if (member.name == QLatin1String("Fill") || member.id == 7) {
            // `at` throws std::out_of_range when the caller passes fewer slots than are written
            // here: two arguments, the second holding an array of at least two elements.
            args.at(0) = int32_t(2);
            // A reference, not a copy: the two writes below must land in the array inside `args`
            // for the caller to see them.
            std::vector<Variant>& slots = args.at(1).array();
            slots.at(0) = QStringLiteral("a");
            slots.at(1) = QStringLiteral("b");
            return true;
        }
        if (member.name == QLatin1String("Value")) {
            // Only a put stores; a call of any other kind falls through to the read below.
            if (kind == InvokeKind::PropertyPut) {
                // A property put carries the new value as its last argument, after any index
                // arguments.
                value = args.back();
                return {};
            }
            return value;
        }
        if (member.name == QLatin1String("Self")) {
            // shared_from_this needs an owner, so a probe has to be created with make_shared, not
            // on the stack.
            return ToVariant(shared_from_this());
        }
        // member.text() gives the name, or "#" and the number for a member addressed by id, so the
        // description names the member either way.
        throw AutomationError(DISP_E_UNKNOWNNAME, QStringLiteral("unbekannt: ") + member.text(),
                              QStringLiteral("Probe"));
    }
};

TEST(AutomationCall, ByReferenceSlotsComeBackFilled) {
    auto probe = std::make_shared<Probe>();
    // Ten empty slots of which "Fill" writes the first two: the array keeps its size, and the slot
    // at index 2 is still empty afterwards.
    std::vector<Variant> args{int32_t(0), Variant(std::vector<Variant>(10))};
    EXPECT_TRUE(CallRef(probe, "Fill", args).toBool());
    EXPECT_EQ(args[0].toLong(), 2);
    ASSERT_EQ(args[1].array().size(), 10u);
    EXPECT_EQ(args[1].array()[0].toText(), "a");
    EXPECT_EQ(args[1].array()[1].toText(), "b");
    EXPECT_TRUE(args[1].array()[2].isEmpty());

    // By dispatch id the same; by value the caller's slots stay untouched.
    std::vector<Variant> byId{int32_t(0), Variant(std::vector<Variant>(2))};
    CallRef(probe, 7, byId);
    EXPECT_EQ(byId[0].toLong(), 2);
    std::vector<Variant> byValue{int32_t(0), Variant(std::vector<Variant>(2))};
    Call(probe, "Fill", byValue);
    EXPECT_EQ(byValue[0].toLong(), 0);
}

// The double goes through the probe's stored Variant and back. "Self" then shows that an object
// result is the very same object, as the pointers are compared.
TEST(AutomationCall, PutPassesTheValueLastAndGetReadsIt) {
    auto probe = std::make_shared<Probe>();
    Put(probe, "Value", 12.5);
    EXPECT_DOUBLE_EQ(Get(probe, "Value").toDouble(), 12.5);
    EXPECT_EQ(GetObject(probe, "Self"), probe);
}

// Three sources of errors: the object itself, a call on a null object, and a value that is no
// object. Each FAIL stands behind the call, so a call that returns normally cannot pass unnoticed.
TEST(AutomationCall, ErrorsCarryCodeDescriptionAndSource) {
    auto probe = std::make_shared<Probe>();
    try {
        Call(probe, "Nothing");
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(e.Description(), "unbekannt: Nothing");
        EXPECT_EQ(e.Source(), "Probe");
    }
    try {
        Get(nullptr, "Value");
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), CTL_E_OBJECTNOTSET);
    }
    try {
        AsObject(Variant(3.0));
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), DISP_E_TYPEMISMATCH);
    }
    // A Variant made from a null object still counts as an object and converts back to null; only
    // a value of another kind, such as the 3.0 above, is a type mismatch.
    EXPECT_EQ(AsObject(ToVariant(nullptr)), nullptr);
    EXPECT_EQ(Member(5).text(), "#5");
}

TEST(AutomationRelease, ReferencesGoWhenTheLastHolderLetsGo) {
    // Watches the probe without owning it, so expired() tells exactly when the last strong
    // reference has gone.
    std::weak_ptr<Object> watch;
    Variant holder;
    {
        auto probe = std::make_shared<Probe>();
        watch = probe;
        // The returned Variant owns a reference, and once `probe` leaves this block it is the only
        // one left.
        holder = Get(probe, "Self");
    }
    EXPECT_FALSE(watch.expired());
    // Copying the Variant adds a second owner, so clearing `holder` alone does not end the object;
    // clearing `copy` does.
    Variant copy = holder;
    holder = Variant();
    EXPECT_FALSE(watch.expired());
    copy = Variant();
    EXPECT_TRUE(watch.expired());
}

// --- Events ------------------------------------------------------------------

struct Received {
    std::vector<QString> events;
    // The handler captures `this`, so the Received object has to stay alive as long as events can
    // arrive. Each event is noted as tag, colon and name, with "/" and the first argument when
    // there is one: "a:SelectSetChanged/x".
    EventHandler handler(const QString& tag) {
        return [this, tag](const QString& name, std::vector<Variant>& args) {
            events.push_back(tag + ":" + name +
                             (args.empty() ? QString() : "/" + args[0].toText()));
        };
    }
};

TEST(AutomationEvents, DeliveredSynchronouslyInSubscriptionOrder) {
    auto source = std::make_shared<EventSource>();
    Received got;
    // One subscription goes through the free function with the source wrapped in a Variant, the
    // other through the method; both end up in the same ordered list of the source.
    Subscription a = Subscribe(ToVariant(source), got.handler("a"));
    Subscription b = source->Subscribe(got.handler("b"));
    source->Raise("SelectSetChanged", {QStringLiteral("x")});
    EXPECT_EQ(got.events, (std::vector<QString>{"a:SelectSetChanged/x", "b:SelectSetChanged/x"}));
    EXPECT_TRUE(a.Active());
    EXPECT_EQ(source->SubscriberCount(), 2);
}

// Covers the ways a subscription ends: a holder leaving its scope, an explicit Unsubscribe, and an
// empty subscription assigned over an active one.
TEST(AutomationEvents, UnsubscribedOrReleasedHolderGetsNoMoreEvents) {
    auto source = std::make_shared<EventSource>();
    Received got;
    Subscription kept = source->Subscribe(got.handler("kept"));
    Subscription dropped = source->Subscribe(got.handler("dropped"));
    { Subscription released = source->Subscribe(got.handler("released")); }
    dropped.Unsubscribe();
    EXPECT_FALSE(dropped.Active());
    source->Raise("E");
    EXPECT_EQ(got.events, (std::vector<QString>{"kept:E"}));

    // Moving hands the subscription on; the moved-from one no longer counts.
    Subscription moved = std::move(kept);
    EXPECT_FALSE(kept.Active());
    EXPECT_TRUE(moved.Active());
    // The assignment replaces the last active subscription and thereby ends it, so the second
    // Raise adds nothing to the one event noted before.
    moved = Subscription();
    source->Raise("E");
    EXPECT_EQ(got.events.size(), 1u);
    EXPECT_EQ(source->SubscriberCount(), 0);
}

TEST(AutomationEvents, HandlerThatUnsubscribesAnotherStopsItInTheSameRaise) {
    auto source = std::make_shared<EventSource>();
    Received got;
    // Declared ahead of `first` because that handler captures it by reference; it is filled only
    // after `first` has subscribed, which puts `first` earlier in the delivery order.
    Subscription second;
    Subscription first = source->Subscribe([&](const QString& name, std::vector<Variant>&) {
        got.events.push_back("first:" + name);
        second.Unsubscribe();
    });
    second = source->Subscribe(got.handler("second"));
    source->Raise("E");
    EXPECT_EQ(got.events, (std::vector<QString>{"first:E"}));
}

TEST(AutomationEvents, SubscriptionDoesNotKeepTheSourceAlive) {
    auto source = std::make_shared<EventSource>();
    // The subscription `s` is still held when the source is reset; the weak pointer expires only
    // if `s` owns no reference to the source.
    std::weak_ptr<EventSource> watch = source;
    Received got;
    Subscription s = source->Subscribe(got.handler("s"));
    source.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(s.Active());
    s.Unsubscribe(); // harmless after the source went
}

TEST(AutomationEvents, HandlerMayReleaseTheLastReferenceToItsSource) {
    auto source = std::make_shared<EventSource>();
    std::weak_ptr<EventSource> watch = source;
    Received got;
    Subscription s = source->Subscribe([&](const QString&, std::vector<Variant>&) {
        // Drops the test's own reference while the event is still being delivered.
        source.reset();
        got.events.push_back("ran");
    });
    Subscription t = source->Subscribe(got.handler("t"));
    // The temporary from lock() owns the source until the end of this statement, so it outlives
    // the handler's reset and "t" is still reached. Right afterwards no owner is left and `watch`
    // has expired.
    watch.lock()->Raise("E");
    EXPECT_EQ(got.events, (std::vector<QString>{"ran", "t:E"}));
    EXPECT_TRUE(watch.expired());
}

TEST(AutomationEvents, SourceHeldByNoReferenceRefusesSubscriptions) {
    // Its subscription could not be ended: the holder would get events after
    // letting go.
    EventSource source;
    Received got;
    try {
        Subscription s = source.Subscribe(got.handler("s"));
        FAIL() << "subscribed";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), E_POINTER);
    }
    // The refused subscription must leave nothing behind: raising still works on such a source,
    // but no handler runs and the count stays at zero.
    source.Raise("E");
    EXPECT_TRUE(got.events.empty());
    EXPECT_EQ(source.SubscriberCount(), 0);
}

TEST(AutomationEvents, SubscribingToSomethingElseFails) {
    auto probe = std::make_shared<Probe>();
    try {
        // A probe is a valid automation object but no event source, so the failure is a missing
        // interface and not a type mismatch.
        Subscribe(ToVariant(probe), [](const QString&, std::vector<Variant>&) {});
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), E_NOINTERFACE);
    }
}

// --- Running objects -----------------------------------------------------------

class RunningObjectsTest : public ::testing::Test {
protected:
    // The registrations are static and shared by all tests of the process; clearing before and
    // after keeps each test independent of the order in which they run.
    void SetUp() override { RunningObjects::Clear(); }
    void TearDown() override { RunningObjects::Clear(); }
};

TEST_F(RunningObjectsTest, AttachFailsWithNothingRegistered) {
    try {
        RunningObjects::GetActiveObject("SolidEdge.Application");
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), MK_E_UNAVAILABLE);
    }
}

TEST_F(RunningObjectsTest, RegisteredInstanceIsFoundUntilRevoked) {
    auto app = std::make_shared<Probe>();
    std::weak_ptr<Object> watch = app;
    RunningObjects::Register("SolidEdge.Application", app);
    // Registered in mixed case and found in lower case: the lookup of the id ignores case.
    EXPECT_EQ(RunningObjects::GetActiveObject("solidedge.application"), app);
    // From here the registry is the only owner, so Revoke below both hides the instance and
    // destroys it.
    app.reset();
    EXPECT_FALSE(watch.expired()); // the registry holds it
    RunningObjects::Revoke("SolidEdge.Application");
    EXPECT_TRUE(watch.expired());
    EXPECT_THROW(RunningObjects::GetActiveObject("SolidEdge.Application"), AutomationError);
}

TEST_F(RunningObjectsTest, CreateObjectMakesANewObjectEachTime) {
    try {
        RunningObjects::CreateObject("SolidEdge.FileProperties");
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), REGDB_E_CLASSNOTREG);
    }
    // The factory runs once for each CreateObject, which is why `one` and `two` differ.
    RunningObjects::RegisterClass("SolidEdge.FileProperties",
                                  [] { return std::make_shared<Probe>(); });
    const ObjectPtr one = RunningObjects::CreateObject("SolidEdge.FileProperties");
    const ObjectPtr two = RunningObjects::CreateObject("SolidEdge.FileProperties");
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    RunningObjects::RevokeClass("SolidEdge.FileProperties");
    EXPECT_THROW(RunningObjects::CreateObject("SolidEdge.FileProperties"), AutomationError);
}

// Instance, lookup and class are held separately under the same id. Each is revoked in turn, and
// after each step the remaining kinds must still answer.
TEST_F(RunningObjectsTest, EachKindOfRegistrationUnderOneIdGoesOnItsOwn) {
    const auto running = std::make_shared<Probe>();
    const auto elsewhere = std::make_shared<Probe>();
    RunningObjects::Register("SolidEdge.Application", running);
    // Returns a different object from `running`, so the comparisons below show which registration
    // answered.
    RunningObjects::RegisterLookup("SolidEdge.Application", [elsewhere] { return elsewhere; });
    RunningObjects::RegisterClass("SolidEdge.Application",
                                  [] { return std::make_shared<Probe>(); });

    // The instance of this process comes before the lookup.
    EXPECT_EQ(RunningObjects::GetActiveObject("SolidEdge.Application"), running);
    RunningObjects::Revoke("SolidEdge.Application");
    EXPECT_EQ(RunningObjects::GetActiveObject("SolidEdge.Application"), elsewhere);
    RunningObjects::RevokeLookup("SolidEdge.Application");
    EXPECT_THROW(RunningObjects::GetActiveObject("SolidEdge.Application"), AutomationError);
    // Instance and lookup are both gone here, yet the class still creates objects: attaching and
    // creating do not stand in for each other.
    EXPECT_NE(RunningObjects::CreateObject("SolidEdge.Application"), nullptr);
    // A revoked class leaves a lookup registered again untouched.
    RunningObjects::RegisterLookup("SolidEdge.Application", [elsewhere] { return elsewhere; });
    RunningObjects::RevokeClass("SolidEdge.Application");
    EXPECT_THROW(RunningObjects::CreateObject("SolidEdge.Application"), AutomationError);
    EXPECT_EQ(RunningObjects::GetActiveObject("SolidEdge.Application"), elsewhere);
}

TEST_F(RunningObjectsTest, TheResetOfTheSharedStateRemovesEveryRegistration) {
    auto app = std::make_shared<Probe>();
    const std::weak_ptr<Object> watch = app;
    // Moved in, so that the test keeps no strong reference and `watch` can expire once the
    // registry lets go.
    RunningObjects::Register("SolidEdge.Application", std::move(app));
    RunningObjects::RegisterLookup("SolidEdge.Part", [] { return std::make_shared<Probe>(); });
    RunningObjects::RegisterClass("SolidEdge.FileProperties",
                                  [] { return std::make_shared<Probe>(); });

    // One registration of each kind is in place, under three different ids, so every check below
    // covers one kind.
    ResetSharedState();

    EXPECT_TRUE(watch.expired());
    EXPECT_THROW(RunningObjects::GetActiveObject("SolidEdge.Application"), AutomationError);
    EXPECT_THROW(RunningObjects::GetActiveObject("SolidEdge.Part"), AutomationError);
    EXPECT_THROW(RunningObjects::CreateObject("SolidEdge.FileProperties"), AutomationError);
}

} // namespace

// Tests of the bus protocol's own checks: values from the other process with
// an unknown tag or a payload of the wrong type are refused as server faults,
// object tags reach the object callback with their handle, and only a local
// session bus is accepted.
#include "seservices/automation/BusProtocol.h"

#include <gtest/gtest.h>

using namespace cadbus;

namespace {

// Hands hand-built WireValues to FromWire and bus addresses to SessionBusIsLocal; the tests
// themselves open no connection. The helper wire pairs a tag with a payload without checking that
// they fit, so mismatches can be built. codeOf turns the outcome into a number: the code of a
// thrown AutomationError, or S_OK when the conversion goes through. The address cases work through
// an environment variable instead, which the fixture saves and puts back.
int32_t codeOf(const WireValue& value) {
    try {
        FromWire(value, [](Tag, quint64) { return ObjectRef(); });
    } catch (const automation::AutomationError& e) {
        return e.Code();
    }
    return automation::S_OK;
}

WireValue wire(Tag tag, const QVariant& payload) {
    return WireValue{static_cast<uchar>(tag), QDBusVariant(payload)};
}

TEST(BusProtocol, BadValuesFromTheBusAreServerFaults) {
    EXPECT_EQ(codeOf(wire(static_cast<Tag>(99), QString())), RPC_E_SERVERFAULT);
    EXPECT_EQ(codeOf(wire(Tag::Long, QStringLiteral("7"))), RPC_E_SERVERFAULT);
    EXPECT_EQ(codeOf(wire(Tag::Integer, 7)), RPC_E_SERVERFAULT); // i, not n
    EXPECT_EQ(codeOf(wire(Tag::Object, 5)), RPC_E_SERVERFAULT);  // i, not t
    EXPECT_EQ(codeOf(wire(Tag::Date, QStringLiteral("gestern"))), RPC_E_SERVERFAULT);
    EXPECT_EQ(codeOf(wire(Tag::Array, 1.0)), RPC_E_SERVERFAULT);
    // The counterpart to the refusals above: a payload of the right type passes through the same
    // helper, so those codes come from the mismatch and not from how the value is built.
    EXPECT_EQ(codeOf(wire(Tag::Long, 7)), automation::S_OK);
}

TEST(BusProtocol, ObjectTagsReachTheCallbackWithTheirHandle) {
    std::vector<std::pair<Tag, quint64>> seen;
    const auto object = [&seen](Tag tag, quint64 handle) {
        seen.emplace_back(tag, handle);
        return ObjectRef();
    };
    // The type is spelled out because a plain 4 would travel as an int, which the test above
    // expects to be refused for an object tag.
    FromWire(wire(Tag::Object, QVariant::fromValue<qulonglong>(4)), object);
    FromWire(wire(Tag::ApplicationEvents, QVariant::fromValue<qulonglong>(9)), object);
    // Handle 0 is Nothing and needs no callback.
    const Variant nothing = FromWire(wire(Tag::Object, QVariant::fromValue<qulonglong>(0)), object);
    // Nothing is still a value of object type, only with an empty reference. A third entry in
    // `seen` would show that handle 0 had reached the callback.
    EXPECT_TRUE(nothing.isObject());
    EXPECT_FALSE(nothing.toObject());
    EXPECT_EQ(seen, (std::vector<std::pair<Tag, quint64>>{{Tag::Object, 4},
                                                          {Tag::ApplicationEvents, 9}}));
}

struct AddressCase {
    const char* name;
    const char* address;
    bool local;
};

class SessionBusAddress : public ::testing::TestWithParam<AddressCase> {
protected:
    // The environment belongs to the whole process, so a changed address would reach later tests.
    void SetUp() override { saved_ = qgetenv("DBUS_SESSION_BUS_ADDRESS"); }
    void TearDown() override { qputenv("DBUS_SESSION_BUS_ADDRESS", saved_); }

private:
    QByteArray saved_;
};

TEST_P(SessionBusAddress, OnlyLocalSocketsAreAccepted) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", GetParam().address);
    QString why;
    EXPECT_EQ(SessionBusIsLocal(&why), GetParam().local);
    // One flag checks both results: an accepted address leaves `why` empty, a refused one must
    // give a reason.
    EXPECT_EQ(why.isEmpty(), GetParam().local) << why.toStdString();
}

// An address may list several entries separated by semicolons. TcpAfterUnix expects refusal
// although its first entry is a local socket, so looking at the first entry alone would not do.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionBusAddress,
    ::testing::Values(AddressCase{"UnixPath", "unix:path=/run/user/1000/bus", true},
                      AddressCase{"UnixAbstract", "unix:abstract=/tmp/dbus-x,guid=1", true},
                      AddressCase{"NoneSet", "", true},
                      AddressCase{"Tcp", "tcp:host=10.0.0.5,port=5555", false},
                      AddressCase{"NonceTcp", "nonce-tcp:host=localhost,port=1", false},
                      AddressCase{"TcpAfterUnix", "unix:path=/x;tcp:host=h,port=1", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

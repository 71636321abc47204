// The host's reference table: the limit of references one client holds.
#include "seservices/cadhost/HandleTable.h"
#include "seservices/standin/StandinObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using automation::AutomationError;

// Checks that the limit counts the objects one client holds at a time, not the calls that hand
// them out. The table is built with a callback that does nothing and one that tags each object as
// a plain Object, so only the counting is under test. The single test fills one client's limit,
// goes past it and then frees a place by a release.
cadhost::HandleTable table(int limit) {
    return cadhost::HandleTable(
        [](const QString&, quint64, const QString&, std::vector<Variant>&) {},
        [](const automation::ObjectPtr&) { return cadbus::Tag::Object; }, limit);
}

TEST(HandleTable, AClientPastItsLimitGetsNoNewReferenceButKeepsItsOwn) {
    cadhost::HandleTable handles = table(3);
    std::vector<automation::ObjectPtr> objects;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(std::make_shared<standin::StandinObject>(QStringLiteral("Teil")));
    }
    for (int i = 0; i < 3; ++i) {
        handles.Hand(QStringLiteral(":1.1"), objects[i]);
    }
    try {
        handles.Hand(QStringLiteral(":1.1"), objects[3]);
        FAIL() << "a fourth reference was handed out";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), automation::E_OUTOFMEMORY);
        EXPECT_EQ(e.Description(),
                  QStringLiteral("Zu viele Objektverweise: ein Client hält höchstens 3 zugleich; "
                                 "nicht mehr gebrauchte Verweise zuerst freigeben"));
    }
    EXPECT_EQ(handles.Live(), 3);
    // One it holds comes again; another client has a limit of its own.
    const cadbus::WireValue again = handles.Hand(QStringLiteral(":1.1"), objects[0]);
    EXPECT_NO_THROW(handles.Hand(QStringLiteral(":1.2"), objects[3]));
    // A release makes room.
    handles.Release(QStringLiteral(":1.1"), again.payload.variant().toULongLong(), 2);
    EXPECT_NO_THROW(handles.Hand(QStringLiteral(":1.1"), objects[4]));
    // Client :1.1 now holds objects 1, 2 and 4 and client :1.2 holds object 3: 3 + 1 = 4.
    EXPECT_EQ(handles.Live(), 4);
}

} // namespace

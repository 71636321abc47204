// Tests of the CAD host's window: the tree of the open documents with the
// active one marked, the occurrences of the active assembly selected through
// the list (none, one, several) raising the selection event, and a value the
// tool wrote showing once the call is reported.
#include "seservices/cadhost/window/HostWindow.h"

#include "seservices/automation/DispIds.h"

#include <QDBusConnection>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace automation;

namespace {

const QByteArray kSession = R"({
  "activeDocument": "Gestell.asm",
  "documents": [
    {"name": "Rohr.par", "type": "part", "variables": [{"name": "L", "value": 1.5},
       {"name": "D1", "dimension": true, "marker": "Durchmesser", "kind": 1, "value": 0.0483},
       {"name": "A1", "dimension": true, "marker": "Winkel", "kind": 3, "value": 1.5708},
       {"name": "Anzahl", "value": 4, "units": 0}],
     "models": [{"volume": 0.0002, "features": [{"name": "Rohr"}]}]},
    {"name": "Gestell.asm", "type": "assembly",
     "occurrences": [{"name": "Rohr.par:1", "document": "Rohr.par"},
                     {"name": "Rohr.par:2", "document": "Rohr.par"}],
     "selection": [{"occurrence": "Rohr.par:2"}]}]
})";

// Each test gets its own session file, session, service and window. The session is loaded before
// the window is built on it, and the two widgets are found by their object names, so renaming them
// in the window makes SetUp fail.
class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "kein Sitzungsbus (die Tests laufen unter dbus-run-session)";
        }
        const QString path = dir.filePath(QStringLiteral("sitzung.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSession);
        file.close();
        session.Load(path);
        service = std::make_unique<cadhost::AutomationService>(QDBusConnection::sessionBus());
        window = std::make_unique<cadhost::HostWindow>(session, *service, QString());
        tree = window->findChild<QTreeWidget*>(QStringLiteral("tree"));
        list = window->findChild<QListWidget*>(QStringLiteral("occurrences"));
        ASSERT_TRUE(tree && list);
    }
    // Takes things down in the reverse order of SetUp: the window was built on the service and
    // goes first. This also runs after a skipped SetUp, when both pointers are still null and the
    // resets do nothing.
    void TearDown() override {
        window.reset();
        service.reset();
        standin::Session::Stop();
    }

    QTreeWidgetItem* topItem(const QString& name) {
        const auto found = tree->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The names are sorted because selectedItems promises no order.
    QStringList selectedInList() {
        QStringList names;
        for (const auto* item : list->selectedItems()) {
            names << item->text();
        }
        names.sort();
        return names;
    }

    QTemporaryDir dir;
    cadhost::HostSession session;
    std::unique_ptr<cadhost::AutomationService> service;
    std::unique_ptr<cadhost::HostWindow> window;
    // Both widgets belong to the window and must not be used once it is reset.
    QTreeWidget* tree = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(HostWindowTest, TreeShowsTheDocumentsAndMarksTheActiveOne) {
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    ASSERT_TRUE(topItem("Gestell.asm"));
    EXPECT_TRUE(topItem("Gestell.asm")->font(0).bold());
    EXPECT_EQ(topItem("Gestell.asm")->text(1), "aktiv");
    EXPECT_FALSE(topItem("Rohr.par")->font(0).bold());
    EXPECT_EQ(selectedInList(), QStringList{"Rohr.par:2"});

    // Another document active: the mark moves, the list of occurrences empties.
    session.Activate(QStringLiteral("Rohr.par"));
    // The mark moves with a later redraw, so the event loop has to run before the new state can be
    // seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return topItem("Rohr.par")->font(0).bold(); }, 1000));
    EXPECT_EQ(list->count(), 0);
}

// The millimetres are the metres times 1000, written with a decimal comma: 0.0483 m gives 48,3 mm.
// The angle A1 (kind 3) and the count Anzahl (units 0) carry no unit. The search is recursive
// because variables lie below their document's item.
TEST_F(HostWindowTest, LengthsShowInMetresWithTheirMillimetresAnglesAndPlainNumbersAsTheyAre) {
    for (const char* label :
         {"L = 1.5 m (1500 mm)", "D1 = 0.0483 m (48,3 mm)", "A1 = 1.5708", "Anzahl = 4"}) {
        EXPECT_FALSE(
            tree->findItems(QString::fromUtf8(label), Qt::MatchExactly | Qt::MatchRecursive)
                .isEmpty())
            << label;
    }
}

TEST_F(HostWindowTest, SelectingInTheListSelectsInTheAssemblyAndRaisesTheEvent) {
    const auto assembly = session.App()->FindDocument(QStringLiteral("Gestell.asm"));
    int events = 0;
    Subscription subscription =
        Subscribe(ToVariant(assembly->Events()),
                  [&events](const QString&, std::vector<Variant>&) { ++events; });
    // The session starts with Rohr.par:2 selected; adding item 0, Rohr.par:1, makes two.
    list->item(0)->setSelected(true); // now both
    EXPECT_EQ(assembly->Selection()->items.size(), 2u);
    list->clearSelection();
    EXPECT_TRUE(assembly->Selection()->items.empty());
    list->item(0)->setSelected(true);
    ASSERT_EQ(assembly->Selection()->items.size(), 1u);
    EXPECT_EQ(assembly->Selection()->items[0]->ItemName(), "Rohr.par:1");
    // One event for each of the three changes: the added item, the clearing and the new selection.
    EXPECT_EQ(events, 3);
    // The redraw keeps the selection the user made.
    auto* redraw = window->findChild<QTimer*>(QStringLiteral("refreshSoon"));
    ASSERT_TRUE(redraw && redraw->isActive()) << "the change asks for a redraw";
    // The selection is compared only after the pending redraw has run; before that the list would
    // still show the user's own clicks and prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !redraw->isActive(); }, 1000));
    EXPECT_EQ(selectedInList(), QStringList{"Rohr.par:1"});
}

TEST_F(HostWindowTest, AValueTheToolWroteShowsOnceTheCallIsReported) {
    const ObjectPtr variable = standin::Session::Resolve("doc:Rohr.par/Variables/Item(L)");
    // This writes straight to the object without passing the bus, so no call is reported by itself
    // and the signal has to be emitted by hand.
    Put(variable, "Value", 0.75);
    Q_EMIT service->Called(true); // as the bus service reports every call
    const auto shown = [&] {
        return !tree->findItems(QStringLiteral("L = 0.75 m (750 mm)"),
                                Qt::MatchExactly | Qt::MatchRecursive)
                    .isEmpty();
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 1000));
}

TEST_F(HostWindowTest, WritesShowWhileTheToolGoesOnCallingAndTheirItemStaysOpen) {
    const ObjectPtr variable = standin::Session::Resolve("doc:Rohr.par/Variables/Item(L)");
    const auto item = [&](const char* label) -> QTreeWidgetItem* {
        const auto found =
            tree->findItems(QString::fromUtf8(label), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    };
    QTreeWidgetItem* before = item("L = 1.5 m (1500 mm)");
    ASSERT_TRUE(before);
    // Opens the item and its parents up to the document, so the check at the end can tell whether
    // the redraw kept the state.
    for (QTreeWidgetItem* open = before; open; open = open->parent()) {
        open->setExpanded(true);
    }
    Put(variable, "Value", 0.75);
    // Calls less than the redraw's delay apart, for longer than that delay.
    bool shownMeanwhile = false;
    // Up to 20 rounds of 20 ms make about 400 ms of steady calls. A redraw put off anew by each
    // call would not come within the loop, and shownMeanwhile would stay false. Only the first
    // call is reported with true; the later ones must not cancel the redraw it asked for.
    for (int i = 0; i < 20 && !shownMeanwhile; ++i) {
        Q_EMIT service->Called(i == 0);
        QTest::qWait(20);
        shownMeanwhile = item("L = 0.75 m (750 mm)") != nullptr;
    }
    EXPECT_TRUE(shownMeanwhile);
    // Looked up again under its new text, since the pointer from before the redraw is not relied
    // on.
    QTreeWidgetItem* after = item("L = 0.75 m (750 mm)");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isExpanded());
}

} // namespace

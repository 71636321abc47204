// Tests of a stand-in assembly: occurrences with their documents, the
// selection set with occurrences, references and other objects, and the
// document event SelectSetChanged raised when a test selects.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Session.h"

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;

namespace {

// Assembly with three occurrences of two documents: Rohr.par is placed twice, Blech.psm once. The
// selection starts with a reference to Blech.psm:1, not with the occurrence itself, so the tests
// can tell the two kinds of selected object apart. They follow the links from selection to
// occurrence to document, then change the selection and watch the event it raises.
const QByteArray kAssembly = R"({
  "activeDocument": "Gestell.asm",
  "documents": [
    {"name": "Rohr.par", "type": "part"},
    {"name": "Blech.psm", "type": "sheetmetal"},
    {"name": "Gestell.asm", "type": "assembly",
     "occurrences": [{"name": "Rohr.par:1", "document": "Rohr.par"},
                     {"name": "Rohr.par:2", "document": "Rohr.par"},
                     {"name": "Blech.psm:1", "document": "Blech.psm"}],
     "selection": [{"reference": "Blech.psm:1"}]}]
})";

class StandinAssembly : public ::testing::Test {
protected:
    SessionScope session{kAssembly};
    DocumentPtr assembly = session.document("Gestell.asm");
    // Fetched once and read again after later Select calls, so this object has to show the current
    // selection, not the one at the time it was fetched.
    ObjectPtr selection = GetObject(assembly, seid::Document::SelectSet);
};

TEST_F(StandinAssembly, OccurrencesByNameShareTheirDocument) {
    const ObjectPtr occurrences = GetObject(assembly, seid::Document::Occurrences);
    const ObjectPtr one = GetObject(occurrences, seid::Occurrences::Item, {"Rohr.par:1"});
    const ObjectPtr two = GetObject(occurrences, seid::Occurrences::Item, {"Rohr.par:2"});
    EXPECT_EQ(Get(one, "Type").toLong(), secode::ObjectOccurrence);
    // Both occurrences must yield the identical document object; a change made through one is then
    // visible through the other.
    EXPECT_EQ(GetObject(one, seid::Occurrence::OccurrenceDocument), session.document("Rohr.par"));
    EXPECT_EQ(GetObject(two, seid::Occurrence::OccurrenceDocument), session.document("Rohr.par"));
    EXPECT_THROW(GetObject(occurrences, seid::Occurrences::Item, {"Fehlt:1"}), AutomationError);
}

TEST_F(StandinAssembly, SelectedReferenceLeadsToItsOccurrence) {
    EXPECT_EQ(Get(selection, seid::SelectSet::Count).toLong(), 1);
    const ObjectPtr selected = GetObject(selection, seid::SelectSet::Item, {int16_t(1)});
    EXPECT_EQ(Get(selected, seid::SelectedObject::Type).toLong(), secode::ObjectReference);
    // A reference is one step further from the document than an occurrence: Object leads to the
    // occurrence, whose OccurrenceDocument leads to Blech.psm.
    const ObjectPtr occurrence = GetObject(selected, seid::Reference::Object);
    EXPECT_EQ(Get(occurrence, "Name").toText(), "Blech.psm:1");
    EXPECT_EQ(Get(GetObject(occurrence, seid::Occurrence::OccurrenceDocument), "Type").toLong(),
              secode::DocumentSheetMetal);
}

TEST_F(StandinAssembly, SelectingRaisesSelectSetChangedWithTheSelectionSet) {
    std::vector<int32_t> counts;
    Subscription s =
        Subscribe(Get(assembly, seid::Document::DocumentEvents),
                  [&](const QString& name, std::vector<Variant>& args) {
                      EXPECT_EQ(name, seid::DocumentEvents::SelectSetChanged);
                      // The count is read inside the handler, so the set must already hold the new
                      // selection when the event is raised. The three Select calls below give 1, 2
                      // and 0.
                      counts.push_back(Get(AsObject(args.at(0)), seid::SelectSet::Count).toLong());
                  });
    // Select replaces the selection instead of adding to it: the initial reference is gone, so the
    // count is 1 and item 1 is Rohr.par:2.
    assembly->Select({assembly->Occurrences()->Find("Rohr.par:2")});
    const ObjectPtr selected = GetObject(selection, seid::SelectSet::Item, {int16_t(1)});
    EXPECT_EQ(Get(selected, seid::SelectedObject::Name).toText(), "Rohr.par:2");
    assembly->Select({assembly->ReferenceTo("Rohr.par:1"),
                      std::make_shared<SelectedObject>(QStringLiteral("Fläche 3"), 123)});
    // Clearing the selection raises the event as well, with a count of 0.
    assembly->Select({});
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_THROW(assembly->ReferenceTo("Fehlt:1"), AutomationError);
}

TEST_F(StandinAssembly, OnlyAssembliesHaveSelectionAndOccurrences) {
    const DocumentPtr part = session.document("Rohr.par");
    EXPECT_FALSE(part->HasMember(seid::Document::SelectSet));
    EXPECT_FALSE(part->HasMember(seid::Document::Occurrences));
    EXPECT_FALSE(assembly->HasMember("Models"));
    // Even an empty selection is refused on a part, so the failure comes from the document's type
    // and not from the objects passed.
    EXPECT_THROW(part->Select({}), AutomationError);
}

} // namespace

// Tests of the stand-in model's physical-property calculation: the thirteen
// by-reference fields, the mass from volume and density, the kept values, and
// the user physical properties of a part.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "seservices/standin/Session.h"

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;

namespace {

// Checks the mass calculation of a model through argument vectors that the calls fill in place.
// Computing takes the density from the vector, writes the results into it and keeps them in the
// model, where the read-back call and the document's user properties find them. Computing
// therefore has to come before either is read. One part has a model with known volume and area,
// the other has no model at all.
const QByteArray kPart = R"({
  "documents": [
    {"name": "Rohr.par", "type": "part",
     "models": [{"volume": 0.0002, "area": 0.03, "centerOfGravity": [0.1, 0, 0.2]}]},
    {"name": "Leer.par", "type": "part"}]
})";

// Builds a complete argument list for computing: thirteen entries, the density first and the
// status last as a whole number, the rest zero. Those zeros let a test see whether a refused call
// wrote anything.
std::vector<Variant> fields(double density) {
    std::vector<Variant> f(13, Variant(0.0));
    f[0] = density;
    f[12] = int32_t(0);
    return f;
}

TEST(StandinPhysicalProperties, ComputeFillsTheFieldsInOrder) {
    SessionScope session(kPart);
    const ObjectPtr model = Session::Resolve("doc:Rohr.par/Models(1)");
    std::vector<Variant> f = fields(7850.0);
    CallRef(model, seid::Model::ComputePhysicalProperties, f);
    EXPECT_DOUBLE_EQ(f[0].toDouble(), 7850.0); // the density stays as given
    EXPECT_DOUBLE_EQ(f[2].toDouble(), 0.0002); // volume
    EXPECT_DOUBLE_EQ(f[3].toDouble(), 0.03);   // area
    // 0.0002 * 7850 = 1.57.
    EXPECT_DOUBLE_EQ(f[4].toDouble(), 1.57);   // mass = volume * density
    ASSERT_EQ(f[5].array().size(), 3u);        // centre of gravity
    EXPECT_DOUBLE_EQ(f[5].array()[2].toDouble(), 0.2);
    EXPECT_EQ(f[7].array().size(), 6u);
    EXPECT_EQ(f[9].array().size(), 9u);
    EXPECT_EQ(f[12].type(), Variant::Type::Long); // status
    EXPECT_EQ(f[12].toLong(), 0);

    // Reading back: status first, then the density kept and the mass.
    std::vector<Variant> g(13);
    // The order differs from computing: status moves from 12 to 0, density from 0 to 1 and mass
    // from 4 to 5.
    CallRef(model, seid::Model::GetPhysicalProperties, g);
    EXPECT_EQ(g[0].toLong(), 0);
    EXPECT_DOUBLE_EQ(g[1].toDouble(), 7850.0);
    EXPECT_DOUBLE_EQ(g[5].toDouble(), 1.57);
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<Model>(model)->Density(), 7850.0);
}

TEST(StandinPhysicalProperties, DensityZeroGivesMassZeroAndBeforeAnyComputeStatusIsOne) {
    SessionScope session(kPart);
    const ObjectPtr model = Session::Resolve("doc:Rohr.par/Models(1)");
    std::vector<Variant> g(13);
    CallRef(model, seid::Model::GetPhysicalProperties, g);
    // Status 1 means nothing has been computed yet; the test above reads 0 after a computation.
    EXPECT_EQ(g[0].toLong(), 1);
    std::vector<Variant> f = fields(0.0);
    CallRef(model, seid::Model::ComputePhysicalProperties, f);
    EXPECT_DOUBLE_EQ(f[4].toDouble(), 0.0);
}

TEST(StandinPhysicalProperties, RefusesBadCallsWithoutFillingAnything) {
    SessionScope session(kPart);
    const ObjectPtr model = Session::Resolve("doc:Rohr.par/Models(1)");
    // One entry short of the thirteen required.
    std::vector<Variant> shortList(12, Variant(0.0));
    EXPECT_THROW(CallRef(model, seid::Model::ComputePhysicalProperties, shortList),
                 AutomationError);
    std::vector<Variant> negative = fields(-1.0);
    EXPECT_THROW(CallRef(model, seid::Model::ComputePhysicalProperties, negative), AutomationError);
    // The mass is still the zero from fields(), so the density was refused before results were
    // written.
    EXPECT_DOUBLE_EQ(negative[4].toDouble(), 0.0);
    // A document has no such member.
    std::vector<Variant> f = fields(7850.0);
    try {
        CallRef(session.document("Rohr.par"), seid::Model::ComputePhysicalProperties, f);
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), DISP_E_UNKNOWNNAME);
    }
    // The arguments in f are valid for a model, so this failure comes from the armed fault alone,
    // and the mass again stays zero.
    Faults::Arm(model, seid::Model::ComputePhysicalProperties);
    EXPECT_THROW(CallRef(model, seid::Model::ComputePhysicalProperties, f), AutomationError);
    EXPECT_DOUBLE_EQ(f[4].toDouble(), 0.0);
}

TEST(StandinPhysicalProperties, UserPhysicalPropertiesOfAPart) {
    SessionScope session(kPart);
    std::vector<Variant> f = fields(2700.0);
    CallRef(Session::Resolve("doc:Rohr.par/Models(1)"), seid::Model::ComputePhysicalProperties, f);
    std::vector<Variant> user(9);
    CallRef(session.document("Rohr.par"), seid::Document::GetUserPhysicalProperties, user);
    EXPECT_DOUBLE_EQ(user[0].toDouble(), 0.0002);
    // 0.0002 * 2700 = 0.54: the mass follows the density of the computation above. This list has
    // nine entries, with volume at 0 and mass at 2.
    EXPECT_DOUBLE_EQ(user[2].toDouble(), 0.54);
    std::vector<Variant> none(9);
    // "Leer.par" has no model to take values from, and the call reports that as an error rather
    // than returning zeros.
    EXPECT_THROW(
        CallRef(session.document("Leer.par"), seid::Document::GetUserPhysicalProperties, none),
        AutomationError);
}

} // namespace

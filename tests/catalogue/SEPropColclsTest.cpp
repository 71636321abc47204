// Tests of the property-definition collection: keys without regard to letter
// case, items without keys, values kept with their type.
#include "catalogue/SEPropColcls.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Fills in fixed values for everything but the name and the key, the two things these tests vary.
// It returns the shared pointer that Add gave, so a test can later check whether a lookup yields
// the very same item.
std::shared_ptr<SEPropItemcls> AddNamed(SEPropColcls& col, const QString& name,
                                        const QString& key) {
    return col.Add(name, QStringLiteral("Custom"), QStringLiteral("K"), true, false, false, 0,
                   nullptr, key);
}

TEST(SEPropColclsTest, AddStoresEveryValueAndLeavesTheValueUnset) {
    SEPropColcls col;
    auto prefix = std::make_shared<VariantObject>();
    const auto item =
        col.Add(QStringLiteral("Werkstoff"), QStringLiteral("Custom"), QStringLiteral("WST"), true,
                false, true, 3, prefix, QStringLiteral("Werkstoff"));
    EXPECT_EQ(item->PropName, QStringLiteral("Werkstoff"));
    EXPECT_EQ(item->SetName, QStringLiteral("Custom"));
    EXPECT_EQ(item->PropKey, QStringLiteral("WST"));
    EXPECT_TRUE(item->IsFeb);
    EXPECT_FALSE(item->IsAkt);
    EXPECT_TRUE(item->IsRead);
    EXPECT_EQ(item->SEPropType, 3);
    EXPECT_EQ(item->Präfix, prefix);
    EXPECT_FALSE(item->HasVal);
    EXPECT_TRUE(item->PropVal.isEmpty());
    EXPECT_EQ(col.Count(), 1);
}

TEST(SEPropColclsTest, KeysIgnoreLetterCase) {
    SEPropColcls col;
    const auto item = AddNamed(col, QStringLiteral("Blechstärke"), QStringLiteral("Blechstärke"));
    // Two shared pointers are equal when they hold the same object, so this finds the stored item
    // itself. The Ä shows that folding goes beyond ASCII letters.
    EXPECT_EQ(col.Item(QStringLiteral("BLECHSTÄRKE")), item);
    EXPECT_THROW(AddNamed(col, QStringLiteral("x"), QStringLiteral("blechSTÄRKE")),
                 CollectionError);
    EXPECT_EQ(col.Count(), 1);
}

TEST(SEPropColclsTest, ItemsWithoutKeyAreReachableByPositionOnly) {
    SEPropColcls col;
    for (int i = 0; i < 3; ++i) {
        AddNamed(col, QStringLiteral("p%1").arg(i), QString());
    }
    EXPECT_EQ(col.Count(), 3);
    // Positions count from 1: items p0, p1 and p2 stand at 1, 2 and 3.
    EXPECT_EQ(col.Item(Variant(int32_t{3}))->PropName, QStringLiteral("p2"));
    // An empty key matches none of the three items added with one, and a name such as p0 does not
    // stand in for a key.
    EXPECT_THROW(col.Item(QString()), CollectionError);
    EXPECT_THROW(col.Item(QStringLiteral("p0")), CollectionError);
}

TEST(SEPropColclsTest, PropValKeepsTheValueAndItsType) {
    SEPropColcls col;
    const auto date = AddNamed(col, QStringLiteral("Freigabedatum"), QStringLiteral("F"));
    const auto number = AddNamed(col, QStringLiteral("Gewicht"), QStringLiteral("G"));
    const QDateTime when(QDate(2021, 3, 15), QTime(0, 0));
    // The values are set through lookups, by key in the other letter case and by position, and
    // read back through the pointers from Add. That works only while the collection shares its
    // items instead of copying them.
    col.Item(QStringLiteral("f"))->PropVal = Variant(when);
    col.Item(Variant(int32_t{2}))->PropVal = Variant(1.994);
    EXPECT_EQ(date->PropVal.type(), Variant::Type::Date);
    EXPECT_EQ(date->PropVal.toDate(), when);
    EXPECT_EQ(number->PropVal, Variant(1.994));
}

} // namespace

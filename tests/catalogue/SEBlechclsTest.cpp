// Tests of the bend-value collection: positions, keys that are digits, shared
// items, refused duplicates.
#include "catalogue/SEBlechcls.h"

#include <gtest/gtest.h>

namespace {

class SEBlechclsTest : public ::testing::Test {
protected:
    // Ids 5, 7 and 9 sit at positions 1, 2 and 3, each with its id as text for a key. No id equals
    // a valid position, so a mix-up of the two cannot pass unnoticed.
    void SetUp() override {
        for (int id : {5, 7, 9}) {
            table.Add(id, QStringLiteral("R%1").arg(id), 1.5, 2.0, 0.42, id == 7,
                      QString::number(id));
        }
    }
    SEBlechcls table;
};

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F to share one.
TEST(SEBlechclsEmptyTest, NewCollectionIsEmpty) {
    SEBlechcls table;
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.ExistID(), 0);
    EXPECT_THROW(table.Item(Variant(int32_t{1})), CollectionError);
}

TEST_F(SEBlechclsTest, AddStoresEveryValue) {
    // Add returns the item it stored, so the result can be compared by pointer with what the key
    // finds.
    const auto item =
        table.Add(12, QStringLiteral("R1,5 eng"), 1.5, 1.0, 0.38, true, QStringLiteral("12"));
    EXPECT_EQ(item->ID, 12);
    EXPECT_EQ(item->Bezeichnung, QStringLiteral("R1,5 eng"));
    EXPECT_DOUBLE_EQ(item->Blechstärke, 1.5);
    EXPECT_DOUBLE_EQ(item->Biegeradius, 1.0);
    EXPECT_DOUBLE_EQ(item->NeutralFaktor, 0.38);
    EXPECT_TRUE(item->IsDef);
    EXPECT_EQ(table.Item(QStringLiteral("12")), item);
}

TEST_F(SEBlechclsTest, DigitTextIsAKeyAndANumberIsAPosition) {
    EXPECT_EQ(table.Item(QStringLiteral("7"))->ID, 7);
    EXPECT_EQ(table.Item(Variant(int32_t{2}))->ID, 7);
    EXPECT_EQ(table.Item(Variant(int16_t{3}))->ID, 9);
    EXPECT_EQ(table.Item(Variant(1.0))->ID, 5);
    // As a number, 7 is a position beyond the third item; as the text "7" it found the item above.
    EXPECT_THROW(table.Item(Variant(int32_t{7})), CollectionError);
    EXPECT_THROW(table.Item(Variant(int32_t{0})), CollectionError);
    // The reverse case: position 2 exists, but no item has the key "2". Digit text is never tried
    // as a position.
    EXPECT_THROW(table.Item(QStringLiteral("2")), CollectionError);
    EXPECT_THROW(table.Item(Variant::Null()), CollectionError);
}

TEST_F(SEBlechclsTest, ItemsAreSharedNotCopied) {
    // Changed through the key and read through the position: both give out the same object, so an
    // edit is seen by every holder.
    table.Item(QStringLiteral("9"))->Bezeichnung = QStringLiteral("geändert");
    EXPECT_EQ(table.Item(Variant(int32_t{3}))->Bezeichnung, QStringLiteral("geändert"));
}

TEST_F(SEBlechclsTest, DuplicateKeyIsRefusedAndNothingIsStored) {
    // Caught by hand because the kind of the error is checked as well. The new id 70 differs from
    // its key "7", so the last check can tell whether the old item was replaced.
    try {
        table.Add(70, QStringLiteral("doppelt"), 1, 1, 1, false, QStringLiteral("7"));
        FAIL() << "duplicate key accepted";
    } catch (const CollectionError& e) {
        EXPECT_EQ(e.kind(), CollectionError::DuplicateKey);
    }
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Item(QStringLiteral("7"))->ID, 7);
}

TEST_F(SEBlechclsTest, RemoveMovesLaterItemsUpAndKeepsTheirKeys) {
    // Positions close up after a removal: 7 moves from 2 to 1 and 9 from 3 to 2. Keys stay with
    // their items, so code that holds positions must look them up again.
    table.Remove(Variant(int32_t{1}));
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Item(Variant(int32_t{1}))->ID, 7);
    EXPECT_EQ(table.Item(QStringLiteral("7"))->ID, 7);
    EXPECT_THROW(table.Item(QStringLiteral("5")), CollectionError);
    table.Remove(QStringLiteral("9"));
    ASSERT_EQ(table.NewEnum().size(), 1u);
    EXPECT_EQ(table.NewEnum().front()->ID, 7);
    // One item is left, so position 2 is out of range. The refused removal must not change the
    // count.
    EXPECT_THROW(table.Remove(Variant(int32_t{2})), CollectionError);
    EXPECT_EQ(table.Count(), 1);
}

TEST_F(SEBlechclsTest, ExistIdIsStored) {
    // Stored separately from the items; a new collection starts with 0, which stands for no match.
    table.setExistID(7);
    EXPECT_EQ(table.ExistID(), 7);
}

} // namespace

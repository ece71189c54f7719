#include "Calculator/Scopes/ZCalcScopeIdentities.h"

#include <gtest/gtest.h>

namespace {

const QUuid kImmediate = QUuid::createUuid();
const QUuid kColumn = QUuid::createUuid();
const QUuid kModel = QUuid::createUuid();

} // namespace

TEST(ScopeIdentitiesTest, ResultKindsFallIntoThreeClassesAndNone)
{
    const struct
    {
        int kind;
        int dataClass;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 2}, {6, 3}, {7, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ZCalcScopeIdentities::DataClass(c.kind), c.dataClass) << "kind " << c.kind;
}

// A column edited into a single value and on into a model range: each source
// is found again from any other, and one record holds all three.
TEST(ScopeIdentitiesTest, OneRecordJoinsEveryClassTheLineHadAndFindsEachFromTheOthers)
{
    ZCalcScopeIdentities identities;
    identities.Record(2, kColumn, 1, kImmediate);
    identities.Record(1, kImmediate, 3, kModel);
    EXPECT_EQ(identities.GetCount(), 1);
    EXPECT_EQ(identities.Lookup(1, 2, kImmediate), kColumn);
    EXPECT_EQ(identities.Lookup(3, 2, kModel), kColumn);
    EXPECT_EQ(identities.Lookup(2, 3, kColumn), kModel);
    // Kinds of one class find the same source.
    EXPECT_EQ(identities.Lookup(4, 5, kImmediate), kColumn);

    // A later column for the same line replaces the first one in its record.
    const QUuid newer = QUuid::createUuid();
    identities.Record(1, kImmediate, 2, newer);
    EXPECT_EQ(identities.GetCount(), 1);
    EXPECT_EQ(identities.Lookup(1, 2, kImmediate), newer);

    identities.Clear();
    EXPECT_EQ(identities.GetCount(), 0);
    EXPECT_TRUE(identities.Lookup(1, 2, kImmediate).isNull());
}

TEST(ScopeIdentitiesTest, UnrelatedLinesKeepRecordsOfTheirOwnAndUnknownsFindNothing)
{
    ZCalcScopeIdentities identities;
    const QUuid otherColumn = QUuid::createUuid();
    const QUuid otherImmediate = QUuid::createUuid();
    identities.Record(2, kColumn, 1, kImmediate);
    identities.Record(2, otherColumn, 1, otherImmediate);
    EXPECT_EQ(identities.GetCount(), 2);
    EXPECT_EQ(identities.Lookup(1, 2, otherImmediate), otherColumn);
    EXPECT_EQ(identities.Lookup(1, 2, kImmediate), kColumn);

    EXPECT_TRUE(identities.Lookup(1, 3, kImmediate).isNull()) << "no model range recorded";
    EXPECT_TRUE(identities.Lookup(1, 2, QUuid::createUuid()).isNull()) << "an unknown source";
    EXPECT_TRUE(identities.Lookup(0, 2, kImmediate).isNull()) << "no class";
    EXPECT_TRUE(identities.Lookup(1, 0, kImmediate).isNull()) << "no class";
    EXPECT_TRUE(identities.Lookup(1, 2, QUuid()).isNull()) << "a null source matches no empty slot";
}

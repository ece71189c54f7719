/*
 * Checks how numbers are issued, deleted, restored, saved and loaded per namespace, and how the
 * factory turns them into names. A ZNumberedObjectID can be built by hand from prefix and number,
 * and it then acts on the table shared by all ids of that prefix. The tables outlive a test, so
 * the fixture clears them before and after each one.
 */
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"

#include <QDomDocument>
#include <gtest/gtest.h>

using Namespaces::ZNumberedObjectID;

namespace {

const QString kRunPrefix = QStringLiteral("Run");

class NumberingTest : public ::testing::Test
{
protected:
    void SetUp() override { Namespaces::ClearNamespaces(); }
    void TearDown() override { Namespaces::ClearNamespaces(); }

    // Leaves 1, 2 and 3 in use, provided the namespace was empty before.
    static void CreateThree()
    {
        for (int i = 0; i < 3; ++i)
            ZNumberedObjectID::Create(kRunPrefix);
    }
};

TEST_F(NumberingTest, CreateIssuesIncreasingNumbersPerNamespace)
{
    EXPECT_EQ(ZNumberedObjectID::Create(kRunPrefix).GetNumber(), 1);
    EXPECT_EQ(ZNumberedObjectID::Create(kRunPrefix).GetNumber(), 2);
    EXPECT_EQ(ZNumberedObjectID::Create(QStringLiteral("Other")).GetNumber(), 1);
    EXPECT_EQ(ZNumberedObjectID::Create(kRunPrefix), ZNumberedObjectID(kRunPrefix, 3));
}

TEST_F(NumberingTest, DeletedMiddleNumberIsNotReissuedAndCanBeRestored)
{
    CreateThree();
    ZNumberedObjectID two(kRunPrefix, 2);
    two.Delete(true);
    EXPECT_TRUE(two.IsDeleted());
    // The next number is one above the highest in use: with 1 and 3 left that is 4, and the gap at
    // 2 stays open.
    EXPECT_EQ(ZNumberedObjectID::Create(kRunPrefix).GetNumber(), 4);
    two.Undelete();
    EXPECT_FALSE(two.IsDeleted());
    // The restored 2 returns to its place between 1 and 3, not to the end.
    EXPECT_EQ(Namespaces::NumbersInUse(kRunPrefix), (QList<int>{1, 2, 3, 4}));
}

TEST_F(NumberingTest, ReissuedHighestNumberCanNoLongerBeRestored)
{
    CreateThree();
    ZNumberedObjectID three(kRunPrefix, 3);
    three.Delete(true);
    // With 3 deleted the highest in use is 2, so 3 is issued again and loses its deleted mark.
    // Undelete then has nothing to do; otherwise 3 would be listed twice.
    EXPECT_EQ(ZNumberedObjectID::Create(kRunPrefix).GetNumber(), 3);
    EXPECT_FALSE(three.IsDeleted());
    three.Undelete();
    EXPECT_EQ(Namespaces::NumbersInUse(kRunPrefix), (QList<int>{1, 2, 3}));
}

TEST_F(NumberingTest, DeleteWithoutKeepOrOfUnknownNumberLeavesNothingToRestore)
{
    CreateThree();
    ZNumberedObjectID two(kRunPrefix, 2);
    two.Delete(true);
    two.Delete(true);  // already deleted: no change
    two.Delete(false); // not in use any more: no change, stays restorable
    EXPECT_TRUE(two.IsDeleted());

    ZNumberedObjectID one(kRunPrefix, 1);
    // Deleted without keeping, so Undelete can't bring 1 back. As 2 is still deleted, only 3
    // remains in use.
    one.Delete(false);
    one.Undelete();
    EXPECT_EQ(Namespaces::NumbersInUse(kRunPrefix), (QList<int>{3}));

    // Number 9 was never issued, so deleting it leaves no mark.
    ZNumberedObjectID(kRunPrefix, 9).Delete(true);
    EXPECT_FALSE(ZNumberedObjectID(kRunPrefix, 9).IsDeleted());
}

TEST_F(NumberingTest, SaveAndLoadRoundTripNumbersInUse)
{
    CreateThree();
    ZNumberedObjectID(kRunPrefix, 2).Delete(true);
    // Issues 1 and drops it, which leaves a namespace without numbers. It is still saved, and
    // ahead of Run although it was created later.
    ZNumberedObjectID::Create(QStringLiteral("Empty")).Delete(false);

    QDomDocument document;
    QDomElement saved = document.createElement(QStringLiteral("NameFactory"));
    document.appendChild(saved);
    Namespaces::SaveNamespaces(saved);
    // An indent of -1 writes no line breaks or spaces between elements, so the text can be
    // compared as one string.
    EXPECT_EQ(document.toString(-1), QStringLiteral("<NameFactory><namespace name=\"Empty\"/>"
                                                    "<namespace name=\"Run\"><nameID value=\"1\"/>"
                                                    "<nameID value=\"3\"/></namespace></NameFactory>"));

    Namespaces::ClearNamespaces();
    // Created only to show that loading replaces the tables and does not add to them.
    ZNumberedObjectID::Create(QStringLiteral("Stale"));
    Namespaces::LoadNamespaces(saved);
    EXPECT_EQ(Namespaces::NumbersInUse(kRunPrefix), (QList<int>{1, 3}));
    EXPECT_TRUE(Namespaces::NumbersInUse(QStringLiteral("Stale")).isEmpty());
    EXPECT_FALSE(ZNumberedObjectID(kRunPrefix, 2).IsDeleted()); // deleted numbers are not saved
    EXPECT_EQ(ZNumberedObjectID::NextNumber(kRunPrefix), 4);
}

TEST_F(NumberingTest, LoadedUnsortedOrDuplicateNumbersNeverRepeatAnIssuedNumber)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<NameFactory><namespace name=\"Run\">"
                                                   "<nameID value=\"7\"/><nameID value=\"2\"/>"
                                                   "<nameID value=\"2\"/><nameID value=\"x\"/>"
                                                   "<other value=\"40\"/></namespace>"
                                                   "<skipped name=\"Lost\"/></NameFactory>")));
    Namespaces::LoadNamespaces(document.documentElement());
    // Loading keeps the document's order and the duplicate 2, reads x as 0, and skips elements
    // with other tags.
    EXPECT_EQ(Namespaces::NumbersInUse(kRunPrefix), (QList<int>{7, 2, 2, 0}));
    EXPECT_TRUE(Namespaces::NumbersInUse(QStringLiteral("Lost")).isEmpty());
    // One above the highest number, 7, and not above the last one read, which is 0.
    EXPECT_EQ(ZNumberedObjectID::Create(kRunPrefix).GetNumber(), 8);
}

TEST_F(NumberingTest, FactoryFormatsKnownNamespacesAndClearsTablesOnStop)
{
    auto* factory = new Namespaces::ZNamespaceFactory;
    Namespaces::ZNamespaceFactory::Install(factory);
    ASSERT_EQ(Namespaces::ZNamespaceFactory::Instance(), factory);
    factory->SetNameFormat(kRunPrefix, QStringLiteral("Run #%1"));
    EXPECT_EQ(factory->GetName(ZNumberedObjectID(kRunPrefix, 3)), QStringLiteral("Run #3"));
    // No format was set for this namespace, so the name is empty.
    EXPECT_EQ(factory->GetName(ZNumberedObjectID(QStringLiteral("Trial"), 3)), QString());
    EXPECT_EQ(factory->GetNullName(kRunPrefix), QStringLiteral("Bad namespace type"));
    EXPECT_EQ(factory->GetUnknownName(kRunPrefix), QStringLiteral("*"));

    ZNumberedObjectID::Create(kRunPrefix);
    factory->StopSubsystem();
    // The next number would be 2 if stopping had left the table in place.
    EXPECT_EQ(ZNumberedObjectID::NextNumber(kRunPrefix), 1);

    Namespaces::ZNamespaceFactory::Uninstall();
    // Asking for the instance after Uninstall makes a new factory, which has none of the formats
    // set before. It needs its own Uninstall below.
    Namespaces::ZNamespaceFactory* fresh = Namespaces::ZNamespaceFactory::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetName(ZNumberedObjectID(kRunPrefix, 3)), QString());
    Namespaces::ZNamespaceFactory::Uninstall();
}

} // namespace

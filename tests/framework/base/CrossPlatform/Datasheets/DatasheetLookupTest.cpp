/*
 * Asks the data store's static datasheet questions and checks that a registered lookup answers
 * them from its manager. The first test registers a lookup on a manager that has only been given a
 * folder, so the first question has to load the index. The second checks that repeated
 * process-wide registration keeps the first object.
 */
#include "Datasheets/DatasheetLookup.h"
#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "Datasheets/DatasheetManager.h"
#include "fakes/ScopedDatasheetLookup.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

// The data store's questions reach a manager that has not loaded its index yet.
TEST(DatasheetLookup, AnswersTheDataStoreFromItsManagerLoadingTheIndexOnFirstUse)
{
    DatasheetManager manager;
    manager.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR));
    DatasheetLookup lookup(manager);
    ScopedDatasheetLookup registered(&lookup);

    const QDomDocument index = ZDatasheetLookup::GetIndex();
    EXPECT_FALSE(index.documentElement().firstChildElement(QStringLiteral("Units")).isNull());
    EXPECT_EQ(QStringLiteral(KINETRA_FIXTURES_DIR "/"), manager.GetDatasheetFolder());

    // A start value that matches neither expected unit, so a result that was never written shows
    // up.
    int defaultUnit = -7;
    int usDefaultUnit = -7;
    EXPECT_TRUE(ZDatasheetLookup::GetDefaultUnitTypes(1001, 1, defaultUnit, usDefaultUnit));
    EXPECT_EQ(0x502, defaultUnit);
    EXPECT_EQ(0x504, usDefaultUnit);
    EXPECT_FALSE(ZDatasheetLookup::GetDefaultUnitTypes(4242, 1, defaultUnit, usDefaultUnit));
    EXPECT_TRUE(ZDatasheetLookup::IsSensorInGroup(1005, 3));
    EXPECT_FALSE(ZDatasheetLookup::IsSensorInGroup(1006, 3));
}

TEST(DatasheetLookup, ProcessWideRegistrationIsMadeOnce)
{
    // Begins with no lookup registered, so that the first registration below has something to do.
    ScopedDatasheetLookup restore(nullptr);
    DatasheetLookup::RegisterProcessWide();
    ZData::IDatasheetLookup* first = ZDatasheetLookup::Get();
    ASSERT_NE(nullptr, first);
    DatasheetLookup::RegisterProcessWide();
    EXPECT_EQ(first, ZDatasheetLookup::Get());
}

} // namespace

#include "DataStore/DataSet/ZSegmentStoreElements.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZIndexCache.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

struct StoreKindCase
{
    const char* storageType;
    const char* dataCacheType;
    int made; // the store kind made, -1 for none
};

class StoreElementKind : public ::testing::TestWithParam<StoreKindCase>
{
};

// Which store a saved element is read back into; an older numeric store of
// texts becomes a store of texts, and a kind no store is made for none.
TEST_P(StoreElementKind, TheStorageTypeNamesTheStoreMade)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DependentStorageElement"));
    if (GetParam().storageType)
        element.setAttribute(QStringLiteral("StorageType"), QString::fromLatin1(GetParam().storageType));
    if (GetParam().dataCacheType)
        element.setAttribute(QStringLiteral("DataCacheStorageType"),
                             QString::fromLatin1(GetParam().dataCacheType));
    std::unique_ptr<IDataStorage> store = ZSegmentStoreElements::Create(element);
    if (GetParam().made < 0) {
        EXPECT_EQ(store, nullptr);
        return;
    }
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetStorageType(), GetParam().made);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreElementKind,
                         ::testing::Values(StoreKindCase{nullptr, nullptr, IDataStorage::DataCache},
                                           StoreKindCase{"0", nullptr, IDataStorage::DataCache},
                                           StoreKindCase{"0", "-1", IDataStorage::StringCache},
                                           StoreKindCase{"1", nullptr, IDataStorage::IntervalCache},
                                           StoreKindCase{"4", nullptr, IDataStorage::IndexCache},
                                           StoreKindCase{"7", nullptr, IDataStorage::StringCache},
                                           StoreKindCase{"3", nullptr, -1},
                                           StoreKindCase{"seven", nullptr, -1}));

// A store written under a name comes back under it; a name not there is no
// fault and changes nothing, and neither does a store that cannot be read.
TEST(SegmentStoreElementsTest, LoadKeepsTheSlotUnlessAStoreWasRead)
{
    QDomDocument document;
    QDomElement segment = document.createElement(QStringLiteral("DataSegmentElement"));
    ZIndexCache saved(5);
    ZSegmentStoreElements::Save(segment, QStringLiteral("IndependentStorageElement"), &saved);
    ZSegmentStoreElements::Save(segment, QStringLiteral("DependentStorageElement"), nullptr);
    EXPECT_TRUE(segment.firstChildElement(QStringLiteral("DependentStorageElement")).isNull());

    std::unique_ptr<IDataStorage> slot;
    ASSERT_TRUE(ZSegmentStoreElements::Load(segment, QStringLiteral("IndependentStorageElement"), slot));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetStorageType(), int(IDataStorage::IndexCache));
    EXPECT_EQ(slot->GetCount(), 5u);

    IDataStorage* kept = slot.get();
    EXPECT_TRUE(ZSegmentStoreElements::Load(segment, QStringLiteral("DependentStorageElement"), slot));
    EXPECT_EQ(slot.get(), kept);

    QDomElement unknown = document.createElement(QStringLiteral("DependentStorageElement"));
    unknown.setAttribute(QStringLiteral("StorageType"), QStringLiteral("3"));
    segment.appendChild(unknown);
    EXPECT_FALSE(ZSegmentStoreElements::Load(segment, QStringLiteral("DependentStorageElement"), slot));
    EXPECT_EQ(slot.get(), kept);

    // An interval store saved without a usable period holds no times.
    QDomElement interval = document.createElement(QStringLiteral("Interval"));
    interval.setAttribute(QStringLiteral("StorageType"), QStringLiteral("1"));
    segment.appendChild(interval);
    EXPECT_FALSE(ZSegmentStoreElements::Load(segment, QStringLiteral("Interval"), slot));
    EXPECT_EQ(slot.get(), kept);
}

} // namespace

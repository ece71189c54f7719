#include "DataStore/Repository/ZRepositoryBundles.h"
#include "fakes/FakeDataBundle.h"

#include <gtest/gtest.h>

namespace {

// A registry whose retirements are counted, over fake bundles of one kind
// that log what is done to them.
class RepositoryBundlesTest : public ::testing::Test
{
protected:
    ScopedFakeBundleKind kind{ZDataBundleFactory::Bundle2D};
    int retirements = 0;
    ZRepositoryBundles bundles{[this] { ++retirements; }};
};

// A second bundle under one EUID pushes the first out: retired at once,
// deleted only when the retired ones are.
TEST_F(RepositoryBundlesTest, BundleOfATakenEuidRetiresTheOlderOne)
{
    const QUuid euid = QUuid::createUuid();
    kind.nextEuids = {euid, euid};
    ZData::IDataBundle* first = bundles.Create(ZDataBundleFactory::Bundle2D, nullptr);
    ZData::IDataBundle* second = bundles.Create(ZDataBundleFactory::Bundle2D, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(bundles.Find(euid), second);
    EXPECT_EQ(bundles.GetCount(), 1);
    EXPECT_EQ(bundles.GetRetiredCount(), 1);
    EXPECT_EQ(retirements, 1);
    EXPECT_EQ(kind.log, QStringList{QStringLiteral("bundle retired")});

    bundles.DeleteRetired();
    EXPECT_EQ(bundles.GetRetiredCount(), 0);
    EXPECT_EQ(kind.log, (QStringList{QStringLiteral("bundle retired"), QStringLiteral("bundle destroyed")}));
}

// Only a live bundle of this registry is deleted; a stranger with the same
// EUID, a null bundle or one deleted already changes nothing.
TEST_F(RepositoryBundlesTest, DeleteRetiresOnlyItsOwnLiveBundle)
{
    const QUuid euid = QUuid::createUuid();
    kind.nextEuids = {euid};
    ZData::IDataBundle* own = bundles.Create(ZDataBundleFactory::Bundle2D, nullptr);
    FakeDataBundle stranger(euid, kind.m_log);
    bundles.Delete(&stranger);
    bundles.Delete(nullptr);
    EXPECT_EQ(bundles.Find(euid), own);
    EXPECT_EQ(retirements, 0);

    bundles.Delete(own);
    EXPECT_EQ(bundles.Find(euid), nullptr);
    EXPECT_EQ(bundles.GetRetiredCount(), 1);
    EXPECT_EQ(retirements, 1);
    EXPECT_EQ(bundles.Create(ZDataBundleFactory::Bundle1D, nullptr), nullptr) << "no creator of that kind";
    EXPECT_EQ(retirements, 1);
}

TEST_F(RepositoryBundlesTest, ChangesOfEveryBundleReachTheLiveOnesOnly)
{
    auto* kept = dynamic_cast<FakeDataBundle*>(bundles.Create(ZDataBundleFactory::Bundle2D, nullptr));
    auto* gone = dynamic_cast<FakeDataBundle*>(bundles.Create(ZDataBundleFactory::Bundle2D, nullptr));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    bundles.Delete(gone);
    kind.log.clear();

    const QUuid from = QUuid::createUuid();
    const QUuid to = QUuid::createUuid();
    bundles.ReplaceSource(from, to, false);
    bundles.DetachAll();
    EXPECT_EQ(kind.log, QStringList{QStringLiteral("replace ") + from.toString() + QStringLiteral(" ") +
                                    to.toString()});
    EXPECT_TRUE(kept->m_detached);
    EXPECT_FALSE(gone->m_detached);
}

} // namespace

/*
 * Checks that the source maker builds each kind of source with the right settings and hands it
 * over by the right route. The maker is given callbacks in place of a repository; they note the
 * route and take ownership, so the tests can look at the finished source. Some sources follow a
 * built-in column, which the maker looks up in the source list it was built on. Others are
 * returned to the caller and must not touch the callbacks.
 */
#include "DataStore/Repository/ZRepositorySourceMaker.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Values/ZDataCodes.h"
#include "fakes/FakeDataSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ZData::DataSourceType;
using ZData::ToCode;

// A maker over a source list, its sources made by the fake kinds, and what it
// handed to each adder: "new" (a user's source), "added" (appended with the
// event) or "quiet" (appended without).
class SourceMakerTest : public ::testing::Test
{
protected:
    // The callbacks hold just the fixture pointer and run when a source is made. That lets the
    // maker be built from them although routes and kept are declared after it.
    ZRepositorySourceMaker::Adders Adders()
    {
        ZRepositorySourceMaker::Adders adders;
        adders.addNew = [this](std::unique_ptr<ZData::IDataSource> source) {
            Keep(std::move(source), QStringLiteral("new"));
        };
        adders.append = [this](std::unique_ptr<ZData::IDataSource> source, bool raiseAdded) {
            Keep(std::move(source), raiseAdded ? QStringLiteral("added") : QStringLiteral("quiet"));
        };
        return adders;
    }
    // The name is read before the move, since the pointer is empty afterwards.
    void Keep(std::unique_ptr<ZData::IDataSource> source, const QString& route)
    {
        routes.append(route + QStringLiteral(" ") + source->GetLongName());
        kept.push_back(std::move(source));
    }
    // The source stays owned by kept, and the pointer remains good when the vector grows, as only
    // the owning pointers move. Null if nothing was kept or the source is no fake.
    FakeDataSource* Last() const
    {
        return kept.empty() ? nullptr : dynamic_cast<FakeDataSource*>(kept.back().get());
    }

    // Declared first and so destroyed last, after the maker, the list and the kept sources.
    ScopedFakeSourceKinds kinds;
    ZRepositorySourceList sources;
    ZRepositorySourceMaker maker{sources, Adders()};
    QStringList routes;
    std::vector<std::unique_ptr<ZData::IDataSource>> kept;
};

TEST_F(SourceMakerTest, EachKindReachesTheRepositoryByItsOwnRoute)
{
    const ZDataToken constant = maker.CreateExperimentalConstant(QStringLiteral("g"), ZDataValue(9.81), true);
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(constant.GetEUID(), Last()->GetEUID());
    EXPECT_EQ(Last()->m_shortName, QStringLiteral("g"));
    EXPECT_DOUBLE_EQ(Last()->m_value.ToDouble(), 9.81);

    maker.CreateUserEnteredData(QStringLiteral("Typed"), 3, 4, true);
    // The first three settings are the call's arguments in order; the 1 at the end is added by the
    // maker.
    EXPECT_EQ(Last()->m_settings, (QVariantList{3, 4, true, 1}));
    maker.CreateSnapshotMeasurement(2, QStringLiteral("Shot"), {1, 2, 3, 4, 5}, false);
    // The five numbers are laid out singly between the leading 2 and the closing flag, seven
    // settings in all.
    EXPECT_EQ(Last()->m_settings, (QVariantList{2, 1, 2, 3, 4, 5, false}));

    ZData::IIndependentMeasurement* time = maker.CreateIndependentMeasurement(1, nullptr);
    ASSERT_NE(time, nullptr);
    // Kind 5 gives null and, as the route list below shows, hands nothing over.
    EXPECT_EQ(maker.CreateIndependentMeasurement(5, nullptr), nullptr);

    // The independent column has an empty long name, so its entry is the bare route with a blank
    // after it.
    EXPECT_EQ(routes, (QStringList{QStringLiteral("added g"), QStringLiteral("new Typed"),
                                   QStringLiteral("new Shot"), QStringLiteral("quiet ")}));
}

// A bundle's time column follows the master time column the list holds.
TEST_F(SourceMakerTest, IndependentColumnFollowsTheBuiltInColumnOfItsKind)
{
    auto master = std::make_unique<FakeDataSource>(
        ToCode(DataSourceType::Time), ZDataSourceFactory::Args{QUuid::createUuid(), false, {}}, nullptr);
    // ID and raw pointer are taken before the list becomes the owner. SetBuiltIn then marks a
    // source the list already holds.
    const QUuid masterEuid = master->GetEUID();
    ZData::IDataSource* raw = master.get();
    ASSERT_TRUE(sources.Append(std::move(master)));
    sources.SetBuiltIn(ZRepositorySourceList::MasterTime, raw);

    ASSERT_NE(maker.CreateIndependentMeasurement(1, nullptr), nullptr);
    ASSERT_EQ(Last()->m_settings.size(), 4);
    // For kind 1 the ID of the followed column is the last of four settings.
    EXPECT_EQ(Last()->m_settings.value(3).toUuid(), masterEuid);
    // Without a built-in column of its kind the column follows none.
    ASSERT_NE(maker.CreateIndependentMeasurement(4, nullptr), nullptr);
    EXPECT_TRUE(Last()->m_settings.value(1).toUuid().isNull());
}

// The counter may already have moved on, so the test reads the first number instead of assuming
// it. "Clock " is six characters long; if the first name is "Clock 7", the second must be "Timer 8
// of 8", with both markers filled in.
TEST_F(SourceMakerTest, ClockTimersAreNumberedInTurnByTheGivenFormat)
{
    maker.CreateClockTimer(false, false, QStringLiteral("Clock %1"));
    const int first = Last()->GetLongName().mid(6).toInt();
    maker.CreateClockTimer(false, true, QStringLiteral("Timer %1 of %1"));
    EXPECT_EQ(Last()->GetLongName(),
              QStringLiteral("Timer %1 of %1").replace(QStringLiteral("%1"), QString::number(first + 1)));
}

// A kind the factory cannot make answers the default token, and nothing
// reaches the repository; sources their owners add are made but not added.
TEST_F(SourceMakerTest, UnmadeSourcesAddNothingAndOwnedOnesAreNotAdded)
{
    // These static calls act on the shared factory, so the maker meets kinds it can no longer
    // make.
    ZDataSourceFactory::Unregister(ToCode(DataSourceType::ClockTimer));
    ZDataSourceFactory::Unregister(ToCode(DataSourceType::UserEntered));
    EXPECT_EQ(maker.CreateClockTimer(false, false, QStringLiteral("%1")), ZDataToken::DefaultToken());
    EXPECT_EQ(maker.CreateUserEnteredData(QStringLiteral("x"), 1, 2, false), ZDataToken::DefaultToken());
    EXPECT_EQ(maker.CreateVirtualSensorMeasurement(nullptr, QStringLiteral("v")), ZDataToken::DefaultToken());

    // The caller owns the result. The empty route list at the end covers both halves of the test:
    // nothing failed or owned was handed over.
    std::unique_ptr<ZData::IDataSource> calculation =
        maker.CreateCalculation(QStringLiteral("Model"), QUuid::createUuid());
    ASSERT_NE(calculation, nullptr);
    EXPECT_EQ(calculation->GetLongName(), QStringLiteral("Model"));
    EXPECT_EQ(calculation->GetDataSourceType(), ToCode(DataSourceType::Calculation));
    std::unique_ptr<ZData::IDataSource> range =
        maker.CreateModelRangeMeasurement(QStringLiteral("x"), 0.0, 1.0, 5);
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(routes.isEmpty());
}

} // namespace

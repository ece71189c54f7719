/*
 * Checks which data sets the repository packs into a transport, in which order and from which
 * start index. The fixture adds fake columns to a started repository, the tests ask it for a
 * transport, and the list recorded by the fake transport is compared with strings built by Packed.
 * The test owns the transport returned, while transports.last points at the one made most
 * recently.
 */
#include "DataStore/Storage/ZIndexCache.h"
#include "RepositoryFixture.h"
#include "fakes/FakeMultiMeasurementDataTransport.h"

#include <vector>

namespace {

// A data set of `samples` index values in data group `group`, numbered `number`.
std::unique_ptr<ZDataSet> RunOf(int group, int number, uint32_t samples)
{
    // The constructor takes the number before the group, the reverse of this helper's parameters.
    return std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(number), group, false, 0,
                                      std::make_unique<ZIndexCache>(samples),
                                      std::make_unique<ZIndexCache>(samples), nullptr);
}

QString Packed(const FakeDataSource* column, int index, uint32_t start, uint32_t extra)
{
    // The data set's id is part of the text, so packing the wrong run of the right column also
    // fails the comparison.
    return QStringLiteral("%1 %2 from %3 extra %4")
        .arg(column->GetEUID().toString(), column->m_dataSets[size_t(index)]->GetDataSetID().toString())
        .arg(start)
        .arg(extra);
}

} // namespace

// Sensor columns with runs 2 and 3 in several states, and a transport kind
// that records what it is asked to pack.
class RepositoryTransportTest : public RepositoryTest
{
protected:
    RepositoryTransportTest()
    {
        // The order of the Add calls matters: the packed lists are expected in that order, A, B,
        // D.
        withData = Add(1000, QStringLiteral("A"));
        withData->m_dataSets.push_back(RunOf(1, 2, 5));
        // Run 3 sits at index 1 here, behind run 2, so the run has to be found by its number and
        // not by its position.
        withData->m_dataSets.push_back(RunOf(1, 3, 7));
        emptyRun = Add(1000, QStringLiteral("B"));
        // A run with no samples is packed by CreateRunTransport but left out by
        // CreateRunTransportWithData.
        emptyRun->m_dataSets.push_back(RunOf(1, 3, 0));
        // Group 3 numbered 3 is not run 3.
        otherGroup = Add(1000, QStringLiteral("C"));
        otherGroup->m_dataSets.push_back(RunOf(3, 3, 4));
        // Run 3 with samples, yet left out of both packed lists because of the column's type.
        calculation = Add(1007, QStringLiteral("Calc"));
        calculation->m_dataSets.push_back(RunOf(1, 3, 4));
        deleted = Add(1000, QStringLiteral("Gone"));
        deleted->m_dataSets.push_back(RunOf(1, 3, 4));
        deleted->m_deleted = true;
        last = Add(1000, QStringLiteral("D"));
        last->m_dataSets.push_back(RunOf(1, 3, 9));
    }

    ScopedFakeTransportKind transports;
    // These pointers do not own the columns: Add moves each source into the repository.
    FakeDataSource* withData = nullptr;
    FakeDataSource* emptyRun = nullptr;
    FakeDataSource* otherGroup = nullptr;
    FakeDataSource* calculation = nullptr;
    FakeDataSource* deleted = nullptr;
    FakeDataSource* last = nullptr;
};

TEST_F(RepositoryTransportTest, RunTransportPacksEveryLiveSensorColumnOfTheRunFromZeroWithTheExtraLimit)
{
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> transport =
        repository.CreateRunTransport(3, true, 25);
    ASSERT_NE(transport, nullptr);
    ASSERT_EQ(transport.get(), transports.last);
    EXPECT_TRUE(transports.last->unlimited);
    EXPECT_EQ(transports.last->packed,
              QStringList({Packed(withData, 1, 0, 25), Packed(emptyRun, 0, 0, 25), Packed(last, 0, 0, 25)}));
    // No column has a run 4, which gives an empty transport and not a null one. From here on
    // transports.last is this second transport.
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> noRun = repository.CreateRunTransport(4, false, 0);
    ASSERT_NE(noRun, nullptr);
    EXPECT_EQ(noRun->GetTransportCount(), 0);
    EXPECT_FALSE(transports.last->unlimited);
}

TEST_F(RepositoryTransportTest, RunTransportWithDataPacksOnlyRunsHoldingSamplesFromTheGivenIndexes)
{
    QHash<QUuid, uint32_t> starts;
    // Starts are looked up by column id. The column last is packed from 6 of its 9 samples,
    // withData has no entry and starts at 0, and emptyRun stays out despite its entry.
    starts.insert(last->GetEUID(), 6);
    starts.insert(emptyRun->GetEUID(), 1);
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> transport =
        repository.CreateRunTransportWithData(3, false, starts);
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transports.last->packed, QStringList({Packed(withData, 1, 0, 0), Packed(last, 0, 6, 0)}));
}

TEST_F(RepositoryTransportTest, EmptyTransportIsCappedAndWithoutARegisteredKindThereIsNone)
{
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> empty = repository.CreateEmptyTransport();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(transports.last->unlimited);
    EXPECT_EQ(empty->GetTransportCount(), 0);

    // Without a registered kind all three calls answer null, even for run 3, which has data.
    ZDataTransportFactory::Unregister();
    EXPECT_EQ(repository.CreateEmptyTransport(), nullptr);
    EXPECT_EQ(repository.CreateRunTransport(3, false, 0), nullptr);
    EXPECT_EQ(repository.CreateRunTransportWithData(3, false, {}), nullptr);
}

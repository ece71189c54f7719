/*
 * Builds repositories from fake columns and checks two walks over them: the question whether a
 * group 24 sensor holds data, and the registration of an observer with the sensor columns. The
 * parameterised suite selects its datasheet folder in the process-wide manager first, because
 * group membership comes from there and not from the columns. Both tests then set the fakes'
 * fields directly after adding them, and a deleted column stays in the repository with its flag
 * set.
 */
#include "DataStore/ZIndexCache.h"
#include "Datasheets/DatasheetManager.h"
#include "RepositoryFixture.h"
#include "fakes/FakeZuzer.h"

#include <QObject>
#include <vector>

namespace {

struct Column
{
    int sensorId; // 0: no hardware sensor
    // Turned into a count of 3 or 0 for both index caches of the column's one data set.
    bool holdsData;
    bool deleted = false;
};

struct Group24Case
{
    const char* name;
    std::vector<Column> columns;
    bool expected;
};

} // namespace

// The process-wide datasheets hold sensor group 24 (sensors 2500 and 2501).
class RepositoryGroup24Test : public RepositoryTest, public ::testing::WithParamInterface<Group24Case>
{
protected:
    void SetUp() override
    {
        const QString folder = QStringLiteral(KINETRA_FIXTURES_DIR "/DataStore/SensorGroup24");
        DatasheetManager* datasheets = DatasheetManager::Instance();
        datasheets->SetDatasheetFolder(folder);
        datasheets->SummarizeSensors();
        // The manager reads its index once per process.
        if (datasheets->GetDatasheetFolder() != folder)
            GTEST_SKIP() << "datasheets already loaded from "
                         << datasheets->GetDatasheetFolder().toStdString();
    }

    // Holds the fakes for the whole test: they must outlive the loop pass that creates them, since
    // the repository is asked only after the loop.
    std::vector<std::unique_ptr<FakeSensor>> sensors;
};

TEST_P(RepositoryGroup24Test, AsksTheFirstColumnOfEachSensorWhetherItsGroup24SensorHoldsData)
{
    for (const Column& spec : GetParam().columns) {
        FakeDataSource* column = Add(1000, QStringLiteral("Column"));
        if (spec.sensorId != 0) {
            sensors.push_back(std::make_unique<FakeSensor>(spec.sensorId, 0.1));
            column->m_hardwareMeasurement = sensors.back()->AddMeasurement(QStringLiteral("Force"));
        }
        column->m_dataSets.push_back(std::make_unique<ZDataSet>(
            QUuid::createUuid(), 1, 1, false, 0, std::make_unique<ZIndexCache>(spec.holdsData ? 3 : 0),
            std::make_unique<ZIndexCache>(spec.holdsData ? 3 : 0), nullptr));
        column->m_deleted = spec.deleted;
    }
    EXPECT_EQ(repository.HasGroup24SensorData(), GetParam().expected);
}

// In the last case the ids run 2500, 1001, 2500. The other sensor in between ends the first run,
// so the third column starts a new one, is asked itself and turns the answer to true.
INSTANTIATE_TEST_SUITE_P(
    Columns, RepositoryGroup24Test,
    ::testing::Values(Group24Case{"NoColumns", {}, false},
                      Group24Case{"Group24WithData", {{1001, true}, {2501, true}}, true},
                      Group24Case{"Group24WithoutData", {{2500, false}}, false},
                      Group24Case{"OtherSensorWithData", {{1001, true}, {0, true}}, false},
                      Group24Case{"SoftDeletedColumn", {{2500, true, true}}, false},
                      // Only the first of consecutive columns of one sensor id is asked.
                      Group24Case{"SecondColumnOfOneSensor", {{2500, false}, {2500, true}}, false},
                      Group24Case{
                          "SameSensorAgainLater", {{2500, false}, {1001, false}, {2500, true}}, true}),
    [](const ::testing::TestParamInfo<Group24Case>& info) { return std::string(info.param.name); });

TEST_F(RepositoryTest, NotifySensorMeasurementsRegistersTheObjectWithEveryLiveSensorColumn)
{
    FakeDataSource* first = Add(1000, QStringLiteral("A"));
    FakeDataSource* gone = Add(1000, QStringLiteral("Gone"));
    // A deleted column is still in the repository, so the walk has to look at the flag to pass
    // over it.
    gone->m_deleted = true;
    FakeDataSource* calculation = Add(1007, QStringLiteral("Calc"));
    FakeDataSource* second = Add(1000, QStringLiteral("B"));
    QObject follower;

    repository.NotifySensorMeasurements(&follower);
    // A null object must add no entry: the lists compared below still hold just the one pair from
    // the first call.
    repository.NotifySensorMeasurements(nullptr);

    const QList<QPair<QObject*, bool>> once{{&follower, true}};
    EXPECT_EQ(first->m_registeredObjects, once);
    EXPECT_EQ(second->m_registeredObjects, once);
    EXPECT_TRUE(gone->m_registeredObjects.isEmpty());
    EXPECT_TRUE(calculation->m_registeredObjects.isEmpty());
}

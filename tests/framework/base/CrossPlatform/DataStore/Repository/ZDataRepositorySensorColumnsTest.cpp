#include "DataStore/Storage/ZIndexCache.h"
#include "Datasheets/DatasheetLookup.h"
#include "Datasheets/DatasheetManager.h"
#include "RepositoryFixture.h"
#include "fakes/FakeZuzer.h"
#include "fakes/ScopedDatasheetLookup.h"

#include <QObject>
#include <vector>

namespace {

struct Column
{
    int sensorId; // 0: no hardware sensor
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
// A plain test rather than a parameterised one, so that a whole-suite run
// reaches it before other tests load the shared datasheets.
class RepositoryGroup24Test : public ::testing::Test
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
    // The data store asks the process-wide datasheets, as the application registers them.
    DatasheetLookup m_lookup{*DatasheetManager::Instance()};
    ScopedDatasheetLookup m_registered{&m_lookup};
};

TEST_F(RepositoryGroup24Test, AsksTheFirstColumnOfEachSensorWhetherItsGroup24SensorHoldsData)
{
    const Group24Case cases[] = {
        {"no columns", {}, false},
        {"group 24 with data", {{1001, true}, {2501, true}}, true},
        {"group 24 without data", {{2500, false}}, false},
        {"other sensor with data", {{1001, true}, {0, true}}, false},
        {"soft-deleted column", {{2500, true, true}}, false},
        // Only the first of consecutive columns of one sensor id is asked.
        {"second column of one sensor", {{2500, false}, {2500, true}}, false},
        {"same sensor again later", {{2500, false}, {1001, false}, {2500, true}}, true},
    };
    for (const Group24Case& c : cases) {
        // The sensors outlive the columns that point at their measurements.
        std::vector<std::unique_ptr<FakeSensor>> sensors;
        ScopedFakeSourceKinds kinds;
        ZDataRepository repository;
        repository.Start();
        for (const Column& layout : c.columns) {
            ZDataSourceFactory::Args args;
            args.euid = QUuid::createUuid();
            auto column = std::make_unique<FakeDataSource>(1000, args, &kinds.log);
            if (layout.sensorId != 0) {
                sensors.push_back(std::make_unique<FakeSensor>(layout.sensorId, 0.1));
                column->m_hardwareMeasurement = sensors.back()->AddMeasurement(QStringLiteral("Force"));
            }
            const uint32_t samples = layout.holdsData ? 3 : 0;
            column->m_dataSets.push_back(std::make_unique<ZDataSet>(
                QUuid::createUuid(), 1, 1, false, 0, std::make_unique<ZIndexCache>(samples),
                std::make_unique<ZIndexCache>(samples), nullptr));
            column->m_deleted = layout.deleted;
            repository.AddDataSource(std::move(column));
        }
        EXPECT_EQ(repository.HasGroup24SensorData(), c.expected) << c.name;
    }
}

TEST_F(RepositoryTest, NotifySensorMeasurementsRegistersTheObjectWithEveryLiveSensorColumn)
{
    FakeDataSource* first = Add(1000, QStringLiteral("A"));
    FakeDataSource* gone = Add(1000, QStringLiteral("Gone"));
    gone->m_deleted = true;
    FakeDataSource* calculation = Add(1007, QStringLiteral("Calc"));
    FakeDataSource* second = Add(1000, QStringLiteral("B"));
    QObject follower;

    repository.NotifySensorMeasurements(&follower);
    repository.NotifySensorMeasurements(nullptr);

    const QList<QPair<QObject*, bool>> once{{&follower, true}};
    EXPECT_EQ(first->m_registeredObjects, once);
    EXPECT_EQ(second->m_registeredObjects, once);
    EXPECT_TRUE(gone->m_registeredObjects.isEmpty());
    EXPECT_TRUE(calculation->m_registeredObjects.isEmpty());
}

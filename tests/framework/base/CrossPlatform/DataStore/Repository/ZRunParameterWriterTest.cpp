/*
 * Checks what ends up in the ZDataParameterManager singleton when runs are written through
 * ZRunParameterWriter. A test takes a run id from RunIdFor or makes one, hands it to Write with
 * sensors, number, name and mode, and reads the stored values back by id. The writer is built
 * before SetUp creates the store, so it has to find the store at the time of each call.
 */
#include "DataStore/Repository/ZRunParameterWriter.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "fakes/FakeZuzer.h"

#include <QDateTime>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace Ids = ZData::RunParameterIds;

// A fresh run-parameter store for each test.
class RunParameterWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { ZDataParameterManager::CreateInstance(); }
    void TearDown() override { ZDataParameterManager::DestroyInstance(); }

    // The result code is dropped, so a failed lookup shows only in the value returned. Call it
    // only while the store exists.
    static QVariant Value(const QUuid& runId, const QUuid& parameterId)
    {
        QVariant value;
        ZDataParameterManager::Instance()->GetParameterValue(value, runId, parameterId);
        return value;
    }

    ZRunParameterWriter writer;
};

TEST_F(RunParameterWriterTest, NewRunGetsItsNumberNameModeAndSensorPeriods)
{
    FakeSensor motion(1000, 0.05);
    // The third argument excludes this sensor from the rates, so its period of 0.5 must not appear
    // in the map read below.
    FakeSensor excluded(1001, 0.5, true);
    const QUuid runId = writer.RunIdFor(3);
    ASSERT_FALSE(runId.isNull());
    // The null entry must be skipped: of the three sensors passed, only motion gets a period.
    writer.Write({&motion, &excluded, nullptr}, runId, 3, QStringLiteral("Run 3"), 1);

    ZDataParameterManager& store = *ZDataParameterManager::Instance();
    EXPECT_EQ(store.GetParameterSetId(3), runId);
    EXPECT_EQ(writer.RunIdFor(3), runId) << "the store's id for a number it holds";
    EXPECT_EQ(Value(runId, Ids::RunNumber).toUInt(), 3u);
    EXPECT_EQ(Value(runId, Ids::RunName).toString(), QStringLiteral("Run 3"));
    EXPECT_EQ(Value(runId, Ids::SamplingMode).toInt(), 1);
    const QVariantMap periods = Value(runId, Ids::SampleRates).toMap();
    EXPECT_EQ(periods.keys(), QStringList{motion.GetEUID().toString()})
        << "rate-excluded sensors are left out";
    EXPECT_DOUBLE_EQ(periods.value(motion.GetEUID().toString()).toDouble(), 0.05);
}

TEST_F(RunParameterWriterTest, RunWrittenAgainKeepsItsNameAndTakesTheNewModeAndPeriods)
{
    FakeSensor motion(1000, 0.05);
    const QUuid runId = writer.RunIdFor(1);
    writer.Write({&motion}, runId, 1, QStringLiteral("First"), 1);
    motion.SetSamplePeriod(0.02);
    // Same id and number as before: the name stays First, while the mode goes from 1 to 2 and the
    // period from 0.05 to 0.02.
    writer.Write({&motion}, runId, 1, QStringLiteral("Second"), 2);

    EXPECT_EQ(Value(runId, Ids::RunName).toString(), QStringLiteral("First"));
    EXPECT_EQ(Value(runId, Ids::SamplingMode).toInt(), 2);
    EXPECT_DOUBLE_EQ(Value(runId, Ids::SampleRates).toMap().value(motion.GetEUID().toString()).toDouble(),
                     0.02);
}

TEST_F(RunParameterWriterTest, NumberTakenByAnotherRunMovesToTheNewOne)
{
    const QUuid old = writer.RunIdFor(1);
    writer.Write({}, old, 1, QStringLiteral("Old"), 1);
    const QUuid replacement = QUuid::createUuid();
    // Number 1 still belongs to the old set. Writing it under another id removes that whole set,
    // so a number leads to one set only.
    writer.Write({}, replacement, 1, QStringLiteral("New"), 1);

    ZDataParameterManager& store = *ZDataParameterManager::Instance();
    EXPECT_FALSE(store.HasParameterSet(old));
    EXPECT_EQ(store.GetParameterSetId(1), replacement);
    EXPECT_EQ(Value(replacement, Ids::RunName).toString(), QStringLiteral("New"));
}

TEST_F(RunParameterWriterTest, TimesGoToTheRunNamedAndNowhereWithoutOne)
{
    const QUuid runId = writer.RunIdFor(1);
    writer.Write({}, runId, 1, QStringLiteral("Run"), 1);
    const QDateTime stop = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    writer.WriteTime(runId, Ids::RunStopTime, stop);
    EXPECT_EQ(Value(runId, Ids::RunStopTime).toDateTime(), stop);

    writer.WriteTime(QUuid(), Ids::RunStopTime, stop);
    // Number 2 is used nowhere else here, so it would exist afterwards only if the null id had
    // been accepted.
    writer.Write({}, QUuid(), 2, QStringLiteral("No id"), 1);
    EXPECT_FALSE(ZDataParameterManager::Instance()->RunNumberExists(2));
}

TEST_F(RunParameterWriterTest, WithoutAStoreNothingIsWrittenAndEveryRunIsNew)
{
    ZDataParameterManager::DestroyInstance();
    const QUuid first = writer.RunIdFor(1);
    EXPECT_FALSE(first.isNull());
    // With no store to remember number 1, asking twice gives two different ids.
    EXPECT_NE(writer.RunIdFor(1), first);
    writer.Write({}, first, 1, QStringLiteral("Run"), 1);
    writer.WriteTime(first, Ids::RunStopTime, QDateTime::currentDateTime());
    EXPECT_EQ(ZDataParameterManager::Instance(), nullptr);
    // Puts a store back so that TearDown finds the state SetUp left.
    ZDataParameterManager::CreateInstance();
}

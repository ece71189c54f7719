// The input whose sample times make the rows of a bundle aligned by time:
// interleaved rows are every sample time of the bundle's own time column,
// and otherwise a source that says it paces the others is taken before any
// contest of periods. Real time columns, real calculated columns.
#include "BundleFixture.h"

#include "DataBundles/IBundleDetail.h"
#include "DataBundles/ZAlignmentResetEventArgs.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "framework/base/CrossPlatform/DataSources/SensorTimeFixture.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// The repository with real time columns; the bundles' columns are
// time-stamped sources of the test's whose runs count over time.
class ReferenceInputTest : public SensorTimeTest
{
protected:
    StampSource* AddColumn(const std::vector<double>& times, const std::vector<double>& values, QUuid& run)
    {
        StampSource* column = Add(std::make_unique<StampSource>(false));
        column->dataSetIndependentKind = 1;
        run = QUuid::createUuid();
        EXPECT_TRUE(column->AddDataSet(std::make_unique<ZDataSet>(run, 1, 1, false, ZDataSet::TimeVariable,
                                                                  datasettest::Numbers(times),
                                                                  datasettest::Numbers(values), column)));
        return column;
    }
    // A column of count samples every period seconds from 0; its owner may
    // offer a time base (timing > 0, hardware-timed).
    StampSource* AddUniformColumn(double period, int count, const QUuid& run, double timing = 0.0)
    {
        StampSource* column = Add(std::make_unique<StampSource>(timing > 0.0));
        column->dataSetIndependentKind = 1;
        column->timingRate = timing;
        EXPECT_NE(nullptr, column->AddUniform(run, 1, period, count));
        return column;
    }
    // Two columns bound to a bundle aligned by time in the mode.
    void BindTwo(TestBundle& bundle, uint32_t mode, const std::vector<double>& aTimes,
                 const std::vector<double>& aValues, const std::vector<double>& bTimes,
                 const std::vector<double>& bValues)
    {
        QUuid runA;
        QUuid runB;
        StampSource* a = AddColumn(aTimes, aValues, runA);
        StampSource* b = AddColumn(bTimes, bValues, runB);
        bundle.SetAlignmentMode(mode);
        bundle.SetInputSource(0, a, runA, true, false, false, false);
        bundle.SetInputSource(1, b, runB, true, false, false, false);
    }
    static ZData::IDataEdit* EditOf(ZDataBundle& bundle, int input)
    {
        return dynamic_cast<ZData::IDataEdit*>(bundle.GetDataInput(input)->GetDataSet());
    }
    // The aligned values of an input, row by row; NaN for an empty value.
    static std::vector<double> Rows(const ZDataBundle& bundle, int input)
    {
        std::vector<double> rows;
        for (int row = 0; row < bundle.GetAlignedCount(); ++row) {
            ZDataValue value;
            EXPECT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(input, uint32_t(row), value));
            rows.push_back(value.IsEmpty() ? kEmpty : value.ToDouble());
        }
        return rows;
    }
    static void ExpectRows(const std::vector<double>& expected, const std::vector<double>& actual,
                           const char* what)
    {
        ASSERT_EQ(expected.size(), actual.size()) << what;
        for (size_t row = 0; row < expected.size(); ++row) {
            if (std::isnan(expected[row]))
                EXPECT_TRUE(std::isnan(actual[row])) << what << " row " << row << " is " << actual[row];
            else
                EXPECT_DOUBLE_EQ(expected[row], actual[row]) << what << " row " << row;
        }
    }
};

// Interleaved rows are the union of the columns' sample times; each column
// shows its own sample where it has one and an empty value (no source
// sample) where it has none.
TEST_F(ReferenceInputTest, InterleavedRowsAreEverySampleTimeOfTheColumns)
{
    TestBundle bundle(2);
    BindTwo(bundle, 2, {0.0, 0.25, 0.5, 0.75}, {1.0, 3.5, 6.0, 8.5}, {0.0, 0.375, 0.75}, {0.0, 37.5, 75.0});
    bundle.FlushPendingChanges();
    ASSERT_EQ(2u, bundle.GetEffectiveAlignmentMode());
    ASSERT_NE(nullptr, bundle.GetTimeInput());
    EXPECT_EQ(bundle.GetTimeInput(), bundle.GetReferenceInput());
    // Rows at 0, 1/4, 3/8, 1/2, 3/4.
    ASSERT_EQ(5, bundle.GetAlignedCount());
    ExpectRows({1.0, 3.5, kEmpty, 6.0, 8.5}, Rows(bundle, 0), "first column");
    ExpectRows({0.0, kEmpty, 37.5, kEmpty, 75.0}, Rows(bundle, 1), "second column");
    // Own samples are kept as their source rows; an empty row has none.
    EXPECT_EQ(3u, bundle.GetDataInput(0)->FindAlignedIndex(2.0));
    EXPECT_EQ(2u, bundle.GetDataInput(1)->FindAlignedIndex(1.0));
    EXPECT_EQ(4u, bundle.GetDataInput(1)->FindAlignedIndex(2.0));
    EXPECT_EQ(1u, bundle.GetDataInput(0)->MapToAlignedIndex(1, true));
    EXPECT_EQ(0, bundle.GetQueuedChangeCount());

    // The same columns interpolated are paced by one of them (the first:
    // stamps without a period or a time base), not by the time column.
    bundle.SetAlignmentMode(3);
    bundle.FlushPendingChanges();
    EXPECT_EQ(bundle.GetDataInput(0), bundle.GetReferenceInput());
    EXPECT_EQ(4, bundle.GetAlignedCount());
}

// A row time after a column's last sample waits for that column's data;
// new sample times of any column become new rows.
TEST_F(ReferenceInputTest, InterleavedRowsGrowWithTheColumnsAndWaitForTheShorterOne)
{
    TestBundle bundle(2);
    BindTwo(bundle, 2, {0.0, 0.25, 0.5}, {1.0, 3.5, 6.0}, {0.0, 0.375, 0.75}, {0.0, 37.5, 75.0});
    bundle.FlushPendingChanges();
    ASSERT_EQ(bundle.GetTimeInput(), bundle.GetReferenceInput());
    EXPECT_EQ(3, bundle.GetLastAlignedIndex()) << "3/4 lies after the first column's last time";

    struct Step
    {
        int input;
        double time;
        double value;
        int lastAligned;
    } steps[] = {
        {0, 0.75, 8.5, 4},  // both columns now reach 3/4
        {1, 1.0, 100.0, 4}, // a new row time, after the first column's data
        {0, 1.0, 11.0, 5},
        {0, 1.125, 12.25, 5}, // a new row time, after the second column's data
    };
    for (const Step& step : steps) {
        ASSERT_EQ(ZData::DataError::NoError,
                  EditOf(bundle, step.input)->AppendData(ZDataValue(step.time), ZDataValue(step.value)));
        bundle.FlushPendingChanges();
        EXPECT_EQ(step.lastAligned, bundle.GetLastAlignedIndex()) << "after " << step.time;
    }
    ExpectRows({1.0, 3.5, kEmpty, 6.0, 8.5, 11.0}, Rows(bundle, 0), "first column");
    ExpectRows({0.0, kEmpty, 37.5, kEmpty, 75.0, 100.0}, Rows(bundle, 1), "second column");
}

// A row that only some inputs reached may move: the shorter column's next
// sample can fall before it. The row is made again at its new time.
TEST_F(ReferenceInputTest, ARowTimeArrivingBeforeAPartlyAlignedRowIsAlignedAgain)
{
    for (bool trim : {true, false}) {
        TestBundle bundle(2);
        bundle.SetTrimToCommonRange(trim ? 1 : 0);
        BindTwo(bundle, 2, {0.0, 0.25}, {1.0, 3.5}, {0.0, 0.375, 0.75}, {0.0, 37.5, 75.0});
        bundle.FlushPendingChanges();
        ASSERT_EQ(1, bundle.GetLastAlignedIndex()) << "3/8 lies after the first column's last time";

        ASSERT_EQ(ZData::DataError::NoError, EditOf(bundle, 0)->AppendData(ZDataValue(0.3125), ZDataValue(4.0)));
        bundle.FlushPendingChanges();
        // Rows at 0, 1/4, 5/16; 3/8 is still after the first column's data.
        EXPECT_EQ(2, bundle.GetLastAlignedIndex()) << "trim " << trim;
        ZDataValue value;
        ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(1, 2, value));
        EXPECT_TRUE(value.IsEmpty()) << "trim " << trim << ": the second column has no sample at 5/16, not "
                                     << value.ToDouble();
        ASSERT_EQ(ZData::DataError::NoError, bundle.ReadInputValueAt(0, 2, value));
        EXPECT_DOUBLE_EQ(4.0, value.ToDouble()) << "trim " << trim;
        EXPECT_EQ(3u, bundle.GetDataInput(1)->FindAlignedIndex(1.0))
            << "trim " << trim << ": the second column's 3/8 is row 3";
    }
}

// Sources the bundle must survive in interleaved rows: it aligns no more
// rows than the time column holds and ends every change.
TEST_F(ReferenceInputTest, InterleavedRowsSurviveBadColumns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<double> aTimes;
        std::vector<double> bTimes;
    } cases[] = {
        {"a NaN time", {0.0, 0.1875, nan, 0.5625}, {0.0, 0.125, 0.25}},
        {"unsorted times", {0.0, 0.5625, 0.1875, 0.375}, {0.0, 0.125, 0.25, 0.625}},
        {"one time for every sample", {0.25, 0.25, 0.25}, {0.25, 0.25}},
        {"an empty column", {0.0, 0.1875}, {}},
    };
    for (const Case& c : cases) {
        TestBundle bundle(2);
        BindTwo(bundle, 2, c.aTimes, std::vector<double>(c.aTimes.size(), 1.0), c.bTimes,
                std::vector<double>(c.bTimes.size(), 2.0));
        bundle.FlushPendingChanges();
        EXPECT_EQ(0, bundle.GetQueuedChangeCount()) << c.name;
        ZDataInput* time = bundle.GetTimeInput();
        const int timeRows = time ? int(time->GetDataCount()) : 0;
        EXPECT_LE(bundle.GetAlignedCount(), timeRows) << c.name;
        for (int input = 0; input < 2; ++input)
            EXPECT_EQ(size_t(bundle.GetAlignedCount()), Rows(bundle, input).size()) << c.name;
    }
}

// The period that paces a bundle (the frame control sizes frames counted in
// samples by it): the reference input's regular period, else the bundle's
// time input's, else the first regular input's, else 1.0; the rate is the
// time base the reference input's owner offers. The alignment reset tells
// the same period.
TEST_F(ReferenceInputTest, ThePacingPeriodIsTheReferenceInputsBeforeTheTimeInputs)
{
    class ResetLog : public ZEventHandlerHost
    {
    public:
        void OnReset(IBundleDetail&, ZAlignmentResetEventArgs& args)
        {
            periods.push_back(args.GetSamplePeriod());
        }
        std::vector<double> periods;
    };
    const std::vector<double> irregular = {0.0, 0.1, 0.35, 0.5, 0.9};
    enum Column
    {
        Quarter,     // every 0.25 s
        Half,        // every 0.5 s
        Stamps,      // irregular, no time base: taken as reference at once
        TimedStamps, // irregular, its owner offers 0.75 s
        TimeColumn,  // the repository's time column: the bundle's time input
    };
    const struct
    {
        const char* what;
        uint32_t mode;
        Column first;
        Column second;
        double period;
        double rate;
    } cases[] = {
        {"reference by the longer period", 3, Quarter, Half, 0.5, 0.0},
        {"reference without a period", 3, Stamps, Half, 0.5, 0.0},
        {"reference by its time base", 3, TimedStamps, Half, 0.5, 0.75},
        {"interleaved rows: the time column merges two grids", 2, Half, Quarter, 0.5, 0.0},
        {"index rows with the time column of a 0.25 s run", 1, TimeColumn, Quarter, 0.25, 0.0},
        {"index rows of an irregular and a 0.5 s column", 1, Stamps, Half, 0.5, 0.0},
        {"index rows of irregular columns", 1, Stamps, Stamps, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QUuid run = QUuid::createUuid();
        const auto bind = [&](TestBundle& bundle, int input, Column column) {
            switch (column) {
            case Quarter:
                bundle.SetInputSource(input, AddUniformColumn(0.25, 9, run), run, true, false, false, false);
                break;
            case Half:
                bundle.SetInputSource(input, AddUniformColumn(0.5, 5, run), run, true, false, false, false);
                break;
            case Stamps:
            case TimedStamps: {
                StampSource* stamps = Add(std::make_unique<StampSource>(column == TimedStamps));
                stamps->dataSetIndependentKind = 1;
                stamps->timingRate = column == TimedStamps ? 0.75 : 0.0;
                EXPECT_NE(nullptr, stamps->AddStamps(run, 1, irregular));
                bundle.SetInputSource(input, stamps, run, true, false, false, false);
                break;
            }
            case TimeColumn:
                bundle.SetInputToken(input, ZDataToken(MasterTime()->GetEUID(), run, 1002, -1));
                break;
            }
        };
        TestBundle bundle(2);
        bind(bundle, 1, c.second);
        bind(bundle, 0, c.first);
        ResetLog log;
        bundle.AlignmentReset.AddHandler(MakeDelegate(&log, &ResetLog::OnReset));
        bundle.SetAlignmentMode(c.mode == 1 ? 3 : 1);
        bundle.SetAlignmentMode(c.mode);
        bundle.FlushPendingChanges();
        ASSERT_EQ(c.mode, bundle.GetEffectiveAlignmentMode());
        EXPECT_DOUBLE_EQ(c.period, bundle.GetReferenceSamplePeriod());
        EXPECT_DOUBLE_EQ(c.rate, bundle.GetReferenceRate());
        ASSERT_FALSE(log.periods.empty());
        EXPECT_DOUBLE_EQ(c.period, log.periods.back()) << "the period the last reset told";
        bundle.AlignmentReset.RemoveHandler(MakeDelegate(&log, &ResetLog::OnReset));
    }
}

// A clock timer's runs count over time as its values do, so in rows aligned
// by time it competes for the reference like any column with a period.
TEST_F(ReferenceInputTest, AClockTimerColumnPacesRowsByItsPeriod)
{
    ZClockTimerMeasurement* clock =
        Add(std::make_unique<ZClockTimerMeasurement>(QUuid::createUuid(), false, true));
    clock->SetPeriod(0.25);
    QUuid clockRun;
    clock->AddTimerDataSet(clockRun, QStringLiteral("Set #%1"), 2.0);
    ASSERT_FALSE(clockRun.isNull());
    EXPECT_EQ(1, clock->GetDataSetValueType(clockRun));
    EXPECT_EQ(0, clock->GetDataSetValueType(QUuid::createUuid()));

    const QUuid run = QUuid::createUuid();
    TestBundle bundle(2);
    bundle.SetInputSource(0, AddUniformColumn(0.125, 17, run), run, true, false, false, false);
    bundle.SetInputSource(1, clock, clockRun, true, false, false, false);
    bundle.SetAlignmentMode(3);
    bundle.FlushPendingChanges();
    ASSERT_EQ(3u, bundle.GetEffectiveAlignmentMode());
    EXPECT_EQ(bundle.GetDataInput(1), bundle.GetReferenceInput()) << "0.25 s beats 0.125 s";
    EXPECT_DOUBLE_EQ(0.25, bundle.GetReferenceSamplePeriod());
    EXPECT_EQ(9, bundle.GetAlignedCount()) << "one row per clock sample, 0 to 2 s";
}

// The reference-source query of each kind: a calculated column answers its
// own flag; sensor columns (no hardware channel tells of a time base) and
// clock timers answer false.
TEST_F(ReferenceInputTest, OnlyACalculatedColumnFlaggedAsReferenceAnswersTrue)
{
    ZCalculationMeasurement calculated;
    ZSensorMeasurement sensor(QUuid::createUuid());
    ZClockTimerMeasurement timer(QUuid::createUuid(), false, false);
    uint8_t flag = 7;
    EXPECT_FALSE(static_cast<const ZData::IDataSource&>(calculated).IsReferenceSource(flag));
    EXPECT_EQ(0, flag);
    calculated.SetReferenceSource(true);
    EXPECT_TRUE(static_cast<const ZData::IDataSource&>(calculated).IsReferenceSource(flag));
    EXPECT_EQ(1, flag);
    calculated.SetReferenceSource(false);
    EXPECT_FALSE(static_cast<const ZData::IDataSource&>(calculated).IsReferenceSource(flag));
    for (const ZData::IDataSource* source :
         {static_cast<const ZData::IDataSource*>(&sensor), static_cast<const ZData::IDataSource*>(&timer)}) {
        flag = 7;
        EXPECT_FALSE(source->IsReferenceSource(flag)) << source->GetDataSourceType();
        EXPECT_EQ(0, flag) << source->GetDataSourceType();
    }
}

// A calculated column flagged as reference paces the rows although the
// contest of the other inputs would take the column before it.
TEST_F(ReferenceInputTest, AColumnThatSaysItPacesTheOthersIsTheReference)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    ZDataBundlenD::Register();
    QUuid run;
    StampSource* height = AddColumn({0.0, 0.5, 1.0}, {1.0, 2.0, 3.0}, run);
    ScriptedCalculationExpression expression;
    ZCalculationSupport::CalcInputBinding binding;
    binding.source = height->GetEUID();
    expression.bindings.append(binding);
    ZCalculationMeasurement* column = Add(std::make_unique<ZCalculationMeasurement>());
    column->SetExpression(&expression, true, false);
    ASSERT_TRUE(WaitUntil([&] {
        const ZDataSet* output = column->GetDataSet(run);
        return output && !output->IsCalculationPending();
    }));
    QUuid runA;
    // Irregular stamps without a time base: the contest takes it at once.
    StampSource* a = AddColumn({0.0, 0.1, 0.3, 0.35, 0.6, 0.8, 1.0, 2.0}, {1, 2, 3, 4, 5, 6, 7, 8}, runA);
    {
        TestBundle bundle(2);
        bundle.SetAlignmentMode(3);
        bundle.SetInputSource(0, a, runA, true, false, false, false);
        bundle.SetInputSource(1, column, run, true, false, false, false);
        bundle.FlushPendingChanges();
        ASSERT_EQ(3u, bundle.GetEffectiveAlignmentMode());
        EXPECT_EQ(bundle.GetDataInput(0), bundle.GetReferenceInput()) << "not flagged: the contest decides";

        column->SetReferenceSource(true);
        bundle.SetAlignmentMode(1);
        bundle.SetAlignmentMode(3);
        bundle.FlushPendingChanges();
        EXPECT_EQ(bundle.GetDataInput(1), bundle.GetReferenceInput());
        EXPECT_EQ(int(bundle.GetDataInput(1)->GetSourceCount()), bundle.GetAlignedCount())
            << "one row per sample of the calculated column";

        // Interleaved rows stay the time column's whatever a source says.
        bundle.SetAlignmentMode(2);
        EXPECT_EQ(bundle.GetTimeInput(), bundle.GetReferenceInput());
    }
    Repository().RemoveDataSource(column);
    Repository().FlushPendingDeletions();
    ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
}

} // namespace

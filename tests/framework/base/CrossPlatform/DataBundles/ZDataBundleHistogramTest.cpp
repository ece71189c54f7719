/*
 * Exercises a histogram bundle that sorts one column of measurements into bins and wraps an inner
 * one-dimensional bundle holding the column. The fixture creates a measurement, binds it through
 * input 0 and reads back bins or statistics, so a test usually sets handlers or modes around a
 * Bind call and then checks the results. From there the tests cover bin placement, normalised and
 * stacked heights, saving, snapshots and the nearest-bar search. Others ask the histogram through
 * its common base type and compare the answer with the inner bundle, where the column's binding,
 * tracking mode, unit and number format are kept. Small event logs record which input index a
 * notice carries.
 */
#include "DataBundles/ZDataBundleHistogram.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "BundleFixture.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataSources/Bases/ZDataSource.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "support/WaitUntil.h"

#include <QDomDocument>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using ZData::DataError;

// Gives each test a fresh, unbound histogram on top of the sources and repository of the base
// fixture. Tests that need data call Bind or set the input token themselves.
class BundleHistogramTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        ZDataBundle1D::Register();
        histogram = std::make_unique<ZDataBundleHistogram>(nullptr);
    }
    void TearDown() override
    {
        // Released before the base fixture tears down, because the histogram may still be bound to
        // a measurement that the base fixture created.
        histogram.reset();
        BundleTest::TearDown();
    }
    // Binds the histogram to a run of the values.
    void Bind(const std::vector<double>& values)
    {
        // Each call adds a new measurement, so a second Bind moves both the histogram and this
        // pointer to another column. The times are just the positions 0, 1, 2 and so on; only the
        // values decide the bins.
        sensor = AddMeasurement();
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(double(i));
        const QUuid run = AddSeries(sensor, 1, times, values);
        histogram->SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    }
    // Reads the bins in index order, lowest first. The checks are EXPECT because gtest's ASSERT
    // macros need a function returning void, so a failed read still adds an entry.
    std::vector<int> Counts() const
    {
        std::vector<int> out;
        for (int i = 0; i < histogram->GetPointCount(); ++i) {
            ZDataValue count;
            EXPECT_EQ(DataError::NoError, histogram->GetBinCount(i, count));
            out.push_back(int(count.ToDouble()));
        }
        return out;
    }
    // The position is one of the ZDataStatsResult indexes, such as Mean or Count. A failed query
    // is reported but the entry is still read.
    double Statistic(int position) const
    {
        ZDataStatsResult result;
        EXPECT_TRUE(histogram->GetInputStatisticsResult(0, result));
        return result.statistics[position].ToDouble();
    }

    // The measurement most recently added by Bind or by the test itself; null until then. The
    // fixture never deletes it.
    TestMeasurementKind* sensor = nullptr;
    std::unique_ptr<ZDataBundleHistogram> histogram;
};

// No width is set here, so the default of 1 applies and a bin reaches half a width to either side
// of its centre. For -0.7 the nearest multiple is -1, so the bin is [-1.5, -0.5) and the minimum
// is -1.5; for 0.2 it is 0, giving -0.5.
TEST_F(BundleHistogramTest, BinsAreCentredOnMultiplesOfTheWidth)
{
    struct Case
    {
        std::vector<double> values;
        double minimum;
        std::vector<int> counts;
    } cases[] = {
        {{1, 2, 3}, 0.5, {1, 1, 1}},
        {{0.5, 1.5}, 0.5, {1, 1}},
        {{0.2}, -0.5, {1}},
        {{-0.7}, -1.5, {1}},
        // 1.5 lies on the edge between [0.5, 1.5) and [1.5, 2.5): it goes up.
        {{1, 1.5}, 0.5, {1, 1}},
    };
    for (const Case& c : cases) {
        // A new histogram for each case, since the binned range of an earlier case could otherwise
        // carry over and add empty bins.
        histogram = std::make_unique<ZDataBundleHistogram>(nullptr);
        Bind(c.values);
        EXPECT_DOUBLE_EQ(c.minimum, histogram->GetMinimumBinValue()) << c.values.front();
        EXPECT_EQ(c.counts, Counts()) << c.values.front();
    }
    histogram = std::make_unique<ZDataBundleHistogram>(nullptr);
    Bind({1, 2, 3});
    ZDataValue x;
    ZDataValue y;
    // A point is the bin's centre and its count: bin 0 spans 0.5 to 1.5 and reads as (1, 1). Three
    // bins make index 3 the first invalid one.
    ASSERT_EQ(DataError::NoError, histogram->ReadPointAt(0, x, y));
    EXPECT_DOUBLE_EQ(1.0, x.ToDouble());
    EXPECT_DOUBLE_EQ(1.0, y.ToDouble());
    EXPECT_EQ(DataError::InvalidIndex, histogram->ReadPointAt(3, x, y));
    EXPECT_DOUBLE_EQ(1.0, histogram->GetDataMinimum()) << "the real smallest value";
    EXPECT_EQ(3, static_cast<const ZDataBundle&>(*histogram).GetAlignedCount()) << "one row a bin";
}

// The inputs of the histogram's data-set notices.
class DataSetLog : public ZEventHandlerHost
{
public:
    void OnChanged(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs& args)
    {
        inputs.push_back(args.GetInputIndex());
    }
    std::vector<int> inputs;
};

TEST_F(BundleHistogramTest, AnotherRunOfTheColumnIsReportedOnTheCounts)
{
    DataSetLog log;
    // Attached before Bind because the binding itself raises the notice. Only the last entry is
    // compared, so earlier notices on other inputs would not matter.
    histogram->InputDataSetChanged.AddHandler(MakeDelegate(&log, &DataSetLog::OnChanged));
    Bind({1, 2});
    ASSERT_FALSE(log.inputs.empty());
    EXPECT_EQ(ZDataBundleHistogram::CountInput, log.inputs.back());
}

TEST_F(BundleHistogramTest, ExcludedValuesChangeNeitherBinsNorMean)
{
    Bind({1, 2, 3, 10});
    QUuid record;
    // The range 3 to 3 covers just the fourth value, the 10.
    ASSERT_EQ(DataError::NoError, histogram->GetSourceBundle()->GetDataInput(0)->ExcludeData(record, 3, 3));
    histogram->Rebuild();
    // The bins keep reaching up to 10 (the maximum only grows until the
    // width changes), but the bin of 10 is empty now.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}), Counts());
    // (1 + 2 + 3) / 3 = 2; with the 10 still counted the mean would be 16 / 4 = 4.
    EXPECT_DOUBLE_EQ(2.0, Statistic(ZDataStatsResult::Mean));
    EXPECT_DOUBLE_EQ(3.0, Statistic(ZDataStatsResult::Count));
}

TEST_F(BundleHistogramTest, NormalisedHeightsSumToOneAndModesAreCounted)
{
    Bind({1, 1, 2, 2, 3});
    // The counts are 2, 2 and 1, so two bins share the highest count. The Mode entry holds the
    // number of such bins, not the value at which they lie.
    EXPECT_DOUBLE_EQ(2.0, Statistic(ZDataStatsResult::Mode)) << "two modal bins";
    histogram->SetNormalization(true);
    // Passed in as the most points wanted and handed back as the number read, here 3. The
    // normalised heights are 2/5, 2/5 and 1/5.
    uint32_t count = 100;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    ASSERT_EQ(DataError::NoError, histogram->ReadPointRange(0, count, xs, ys));
    ASSERT_EQ(3u, count);
    double sum = 0.0;
    for (const ZDataValue& y : ys)
        sum += y.ToDouble();
    EXPECT_DOUBLE_EQ(1.0, sum);
}

TEST_F(BundleHistogramTest, StackedBarsOfferTheirTopsAndSegmentMiddles)
{
    Bind({1, 2, 2, 3});
    histogram->SetBinMode(2);
    histogram->SetStackBase({ZDataValue(2.0), ZDataValue(2.0), ZDataValue(2.0)});
    // The counts 1, 2, 1 stand on a base of 2. The tops are base plus count: 3, 4, 3. The middles
    // are base plus half the count: 2.5, 3, 2.5.
    struct Case
    {
        bool tops;
        std::vector<double> heights;
    } cases[] = {{true, {3, 4, 3}}, {false, {2.5, 3, 2.5}}};
    for (const Case& c : cases) {
        int count = 3;
        QVector<ZDataValue> xs;
        QVector<ZDataValue> ys;
        ASSERT_EQ(DataError::NoError, histogram->ReadAnchorPoints(0, count, xs, ys, c.tops));
        std::vector<double> heights;
        for (const ZDataValue& y : ys)
            heights.push_back(y.ToDouble());
        EXPECT_EQ(c.heights, heights) << c.tops;
        EXPECT_DOUBLE_EQ(2.0, xs[1].ToDouble()) << "the bar's centre";
    }
    int count = 3;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    // Unlike the anchor points, the stack tops are placed at the bin's lower edge: the bin centred
    // on 2 gives x = 1.5, with y = 2 + 2 = 4.
    ASSERT_EQ(DataError::NoError, histogram->ReadStackTops(0, count, xs, ys));
    EXPECT_DOUBLE_EQ(1.5, xs[1].ToDouble()) << "the lower edge";
    EXPECT_DOUBLE_EQ(4.0, ys[1].ToDouble());
}

TEST_F(BundleHistogramTest, UnusableWidthsMakeNoBins)
{
    Bind({1, 2, 3});
    // A refused width returns false and leaves the earlier one in force, so the default of 1 must
    // still be reported after each attempt.
    for (double width :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(histogram->SetBinWidth(width)) << width;
        EXPECT_DOUBLE_EQ(1.0, histogram->GetBinWidth()) << width;
    }
    // Accepted, but far too many bins for the data's range: none are made.
    ASSERT_TRUE(histogram->SetBinWidth(1e-300));
    histogram->Rebuild();
    EXPECT_EQ(0, histogram->GetPointCount());
}

TEST_F(BundleHistogramTest, KeptBinsAndSettingsSurviveASaveAndALoad)
{
    Bind({1, 2, 3});
    // Must be set before the width changes. Binning anew at 0.5 would put centres at 1, 1.5, 2,
    // 2.5 and 3 and give the counts 1, 0, 1, 0, 1 instead of the three kept ones.
    histogram->SetDoNotBinData(true);
    ASSERT_TRUE(histogram->SetBinWidth(0.5));
    histogram->Rebuild();
    EXPECT_EQ((std::vector<int>{1, 1, 1}), Counts()) << "do-not-bin keeps the bins";
    histogram->SetBinMode(0);
    histogram->SetNormalization(true);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Bundle"));
    document.appendChild(element);
    histogram->Save(element);
    // Never bound to a column, so the settings checked below can only come from the saved element.
    ZDataBundleHistogram loaded(nullptr);
    loaded.Load(element);
    EXPECT_DOUBLE_EQ(0.5, loaded.GetBinWidth());
    EXPECT_EQ(0, loaded.GetBinMode());
    EXPECT_TRUE(loaded.GetNormalization());
    EXPECT_TRUE(loaded.GetDoNotBinData());
}

// Owners reach the column's operations through the common bundle type; the
// histogram's own inputs are never bound, so each must reach the inner one.
TEST_F(BundleHistogramTest, TheColumnsBindingIsAnsweredByTheInnerBundle)
{
    ZDataBundle& bundle = *histogram;
    EXPECT_TRUE(bundle.IsInputUnbound(0));
    Bind({1, 2, 3});
    ZDataBundle1D* inner = histogram->GetSourceBundle();
    const ZDataToken column = inner->GetInputToken(0);
    // Guards the loop below: if the inner input were unbound, comparing two null identifiers would
    // pass without proving anything.
    ASSERT_EQ(sensor->GetEUID(), column.GetEUID());
    for (int input : {0, 1}) {
        EXPECT_EQ(column.GetEUID(), bundle.GetInputToken(input).GetEUID()) << input;
        EXPECT_EQ(column.GetDataSetID(), bundle.GetInputToken(input).GetDataSetID()) << input;
        EXPECT_FALSE(bundle.IsInputUnbound(input)) << input;
    }
    EXPECT_TRUE(bundle.GetInputToken(2).GetEUID().isNull());
    EXPECT_TRUE(bundle.IsInputUnbound(2));

    // Inputs 0 and 1 both stand for the inner bundle's single input, so clearing one unbinds the
    // other as well.
    bundle.ClearInput(0);
    EXPECT_TRUE(inner->IsInputUnbound(0));
    EXPECT_TRUE(bundle.IsInputUnbound(1));
    EXPECT_EQ(nullptr, histogram->GetInputDataSource(0));
}

TEST_F(BundleHistogramTest, TrackingModesAndBurstsAreTheInnerBundles)
{
    Bind({1, 2, 3});
    ZDataBundle& bundle = *histogram;
    ZDataBundle1D* inner = histogram->GetSourceBundle();

    // Mode 0 holds the current data set and mode 3 follows the latest one. Switching "stay" off
    // therefore has to read back as 3.
    bundle.SetAllInputTrackingMode(0);
    EXPECT_EQ(0, inner->GetAllInputTrackingMode());
    EXPECT_EQ(0, bundle.GetAllInputTrackingMode());
    EXPECT_FALSE(bundle.IsTrackingLatestDataSet());
    bundle.SetAllInputsStayOnDataSet(false);
    EXPECT_EQ(3, inner->GetAllInputTrackingMode());
    EXPECT_TRUE(bundle.IsTrackingLatestDataSet());

    bundle.SetInputTrackingMode(0, 1);
    EXPECT_EQ(1, inner->GetInputTrackingMode(0));
    EXPECT_EQ(1, bundle.GetInputTrackingMode(0));

    bundle.SetBurstMode(1);
    EXPECT_EQ(1, inner->GetBurstMode());
}

// Asked through the common bundle type, the column's tracking, tokens, data
// set, source type and number format come from the inner bundle's one input,
// by the histogram's own numbering: input 0 the bins (in the column's unit
// and format), input 1 the counts (no unit).
TEST_F(BundleHistogramTest, TheColumnsSettingsAreAnsweredByTheInnerBundlesInput)
{
    Bind({1, 2, 3});
    ZDataBundle& bundle = *histogram;
    ZDataBundle1D* inner = histogram->GetSourceBundle();
    ZDataInput* column = inner->GetDataInput(0);
    const QUuid run = column->GetDataSet()->GetDataSetID();

    bundle.SetInputUnit(0, ZData::UnitType(7));
    EXPECT_EQ(ZData::UnitType(7), bundle.GetInputUnit(0));
    EXPECT_EQ(ZData::UnitType(256), bundle.GetInputUnit(1));
    EXPECT_EQ(1000, bundle.GetInputSourceType(0));
    EXPECT_EQ(1003, bundle.GetInputSourceType(1));
    // The data set is offered on the counts, input 1, and not on the bins, although the tokens of
    // both inputs name the same run.
    EXPECT_EQ(nullptr, bundle.GetInputDataSet(0));
    ASSERT_NE(nullptr, bundle.GetInputDataSet(1));
    EXPECT_EQ(run, bundle.GetInputDataSet(1)->GetDataSetID());
    for (int input : {0, 1}) {
        // The run number 1 matches the one Bind passes to AddSeries.
        EXPECT_EQ(run, bundle.GetInputTokenForRun(input, 1, false).GetDataSetID()) << input;
        EXPECT_EQ(sensor->GetEUID(), bundle.GetInputDisplayToken(input).GetEUID()) << input;
    }
    EXPECT_TRUE(bundle.GetInputDisplayToken(2).GetEUID().isNull());

    // Asked on input 1 but checked on the inner input 0: the index has to be translated, as the
    // inner bundle has just the one input.
    bundle.StayOnDataSet(1);
    EXPECT_EQ(0, inner->GetInputTrackingMode(0));
    bundle.TrackLatestDataSet(1);
    EXPECT_EQ(3, inner->GetInputTrackingMode(0));

    // Starts from a copy of the source's own format and changes only the decimals. Setting it on
    // the bins stores it on the column, and resetting it brings the source's format back.
    ZNumberFormatter fixed = bundle.GetInputSourceNumberFormatter(0);
    fixed.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    fixed.SetFixedDecimals(4);
    bundle.SetInputNumberFormatter(0, fixed);
    EXPECT_EQ(4, column->GetNumberFormatter().GetFixedDecimals());
    EXPECT_EQ(4, bundle.GetInputNumberFormatter(0).GetFixedDecimals());
    EXPECT_FALSE(bundle.IsInputUsingDefaultNumberFormat(1)) << "the counts read as the column";
    bundle.ResetInputNumberFormatter(0);
    EXPECT_TRUE(bundle.IsInputUsingDefaultNumberFormat(0));
    EXPECT_TRUE(column->GetNumberFormatter() == bundle.GetInputSourceNumberFormatter(0));
}

TEST_F(BundleHistogramTest, TheBinsUnitIsTheColumnsUnit)
{
    Bind({1, 2, 3});
    ZDataBundle& bundle = *histogram;
    ZDataInput* column = histogram->GetSourceBundle()->GetDataInput(0);
    // Taken before any change, because the notice is expected to carry the old unit as well as the
    // new one.
    const ZData::UnitType before = column->GetUnit();
    BundleEventLog events(*histogram);

    bundle.SetInputUnit(1, ZData::UnitType(8));
    EXPECT_EQ(before, column->GetUnit()) << "the counts have no unit of their own";
    bundle.SetInputUnit(0, ZData::UnitType(7));
    EXPECT_EQ(ZData::UnitType(7), column->GetUnit());
    // Exactly one unit line is expected, so the ignored request on input 1 must not raise a notice
    // either.
    EXPECT_EQ(QStringList{QStringLiteral("unit %1 7").arg(before)},
              events.lines.filter(QStringLiteral("unit")));
}

// The input indexes of the histogram's deletion and restoration notices.
class LossLog : public ZEventHandlerHost
{
public:
    void OnSourceDeleted(ZData::IDataBundle&, ZData::ZInputDataSourceDeletedEventArgs& args)
    {
        lines.append(QStringLiteral("source deleted %1").arg(args.GetInputIndex()));
    }
    void OnDataSetDeleted(ZData::IDataBundle&, ZData::ZInputDataSetDeletedEventArgs& args)
    {
        lines.append(QStringLiteral("data set deleted %1").arg(args.GetInputIndex()));
    }
    void OnDataSetRestored(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs& args)
    {
        lines.append(QStringLiteral("data set restored %1").arg(args.GetInputIndex()));
    }
    QStringList lines;
};

TEST_F(BundleHistogramTest, LossAndRecoveryOfTheColumnReachTheOwner)
{
    // A column the user typed in: one that may be deleted.
    sensor = AddMeasurement(1001);
    const QUuid run = AddRun(sensor, 1, 10);
    histogram->SetInputToken(0, repository->MakeToken(sensor->GetEUID(), run));
    // Makes sure the column is bound and binned before the handlers are attached, so the logs hold
    // only what the deletions cause.
    ASSERT_EQ(10, histogram->GetPointCount());
    LossLog log;
    histogram->InputDataSourceDeleted.AddHandler(MakeDelegate(&log, &LossLog::OnSourceDeleted));
    histogram->InputDataSetDeleted.AddHandler(MakeDelegate(&log, &LossLog::OnDataSetDeleted));
    histogram->InputDataSetRestored.AddHandler(MakeDelegate(&log, &LossLog::OnDataSetRestored));

    // The loss and return of a run are reported once each, on the counts input only. Deleting the
    // whole source further down is reported on both inputs, bins first.
    sensor->DeleteDataSet(run, true);
    sensor->UndeleteDataSet(run);
    EXPECT_EQ((QStringList{QStringLiteral("data set deleted 1"), QStringLiteral("data set restored 1")}),
              log.lines);

    log.lines.clear();
    ASSERT_TRUE(repository->DeleteDataSource(sensor->GetEUID(), true));
    EXPECT_EQ((QStringList{QStringLiteral("source deleted 0"), QStringLiteral("source deleted 1")}),
              log.lines);
}

// The answers of the bundle's nearest-point search.
class HistogramNearestLog : public ZEventHandlerHost
{
public:
    void OnFound(ZData::IDataBundle&, ZData::ZFindNearestPointEventArgs& args) { answers.push_back(args); }
    std::vector<ZData::ZFindNearestPointEventArgs> answers;
};

TEST_F(BundleHistogramTest, TheHoverFindsTheBarNearestThePointer)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    // The search answers through a message queue, so this thread needs one before the first
    // question is asked.
    queue->AttachToThread(QThread::currentThread());
    HistogramNearestLog log;
    histogram->NearestPointFound.AddHandler(MakeDelegate(&log, &HistogramNearestLog::OnFound));
    const auto ask = [&](double x, double y) -> ZData::ZFindNearestPointEventArgs {
        // Old answers must go first, or the wait would end at once on the previous one. If the
        // wait fails, a default answer is returned, because ASSERT cannot be used in a lambda that
        // returns a value.
        log.answers.clear();
        histogram->FindNearestPoint(x, y, 1.0, 1.0, false);
        EXPECT_TRUE(WaitUntil([&] { return !log.answers.empty(); }));
        return log.answers.empty() ? ZData::ZFindNearestPointEventArgs() : log.answers.back();
    };

    // Every answer of the histogram search carries Found false and no
    // neighbour flags: the display measures the distance itself.
    Bind({1, 2, 2, 2, 3});
    ZData::ZFindNearestPointEventArgs answer = ask(2.2, 2.9);
    EXPECT_FALSE(answer.Found);
    EXPECT_FALSE(answer.HasPointsBefore || answer.HasPointsAfter);
    EXPECT_EQ(1, answer.PointIndex);
    EXPECT_DOUBLE_EQ(2.0, answer.ValueX) << "the bar's centre";
    EXPECT_DOUBLE_EQ(3.0, answer.ValueY);

    // Stacked on a base of 2 with the tops shown: the top of bin 1 stands at
    // 5, the middle of its own segment at 3.5 and reports the count 3.
    histogram->SetBinMode(2);
    histogram->SetStackBase({ZDataValue(2.0), ZDataValue(2.0), ZDataValue(2.0)});
    histogram->SetShowBarTops(true);
    struct Case
    {
        double pointerY;
        double valueY;
        double positionY;
    } cases[] = {{5.1, 5.0, 5.0}, {3.4, 3.0, 3.5}};
    for (const Case& c : cases) {
        answer = ask(2.0, c.pointerY);
        EXPECT_FALSE(answer.Found) << c.pointerY;
        EXPECT_EQ(1, answer.PointIndex) << c.pointerY;
        EXPECT_DOUBLE_EQ(c.valueY, answer.ValueY) << c.pointerY;
        EXPECT_DOUBLE_EQ(c.positionY, answer.PositionY) << c.pointerY;
    }

    // An empty bin of a stacked histogram offers no middle: the pointer on
    // it finds the middle of the next bar's segment.
    histogram->SetShowBarTops(false);
    // The counts are 2, 0, 1, so the middles offered are (1, 3) and (3, 2.5). From (2, 2) these
    // lie about 1.41 and 1.12 away, and bin 2 wins.
    Bind({1, 1, 3});
    histogram->SetBinMode(2);
    histogram->SetStackBase({ZDataValue(2.0), ZDataValue(2.0), ZDataValue(2.0)});
    answer = ask(2.0, 2.0);
    EXPECT_EQ(2, answer.PointIndex);
    EXPECT_DOUBLE_EQ(2.5, answer.PositionY);
    EXPECT_DOUBLE_EQ(1.0, answer.ValueY) << "the bin's own count";
    // The histogram goes while the queue and the log it reports to still exist. The later reset in
    // TearDown then finds an empty pointer and does nothing.
    histogram.reset();
    queue.reset();
}

TEST_F(BundleHistogramTest, ASnapshotStoresBinCentresInTheColumnsUnit)
{
    ZSnapshotMeasurement::Register();
    QUuid id;
    // With no column bound there is nothing to store, so the call must report the missing
    // connection.
    EXPECT_EQ(DataError::NoDataConnection, histogram->CreateSnapshot(id, 1, QStringLiteral("H %1")));
    Bind({0, 1, 2});
    ASSERT_EQ(DataError::NoError, histogram->CreateSnapshot(id, 1, QStringLiteral("H %1")));
    // The snapshot is reached through the relationships of the measured column, and a single one
    // is expected from the one successful call.
    const QList<QUuid> bins = sensor->GetRelationshipIDs(0, 0);
    ASSERT_EQ(1, bins.size());
    auto* column = dynamic_cast<ZSnapshotMeasurement*>(repository->FindDataSource(bins.front()));
    ASSERT_NE(nullptr, column);
    // The identifier filled in by CreateSnapshot selects the stored data set within the new
    // column.
    auto* stored = dynamic_cast<ZData::IDataRead*>(column->GetDataSetInfo(id));
    ASSERT_NE(nullptr, stored);
    std::vector<double> centres;
    for (uint32_t i = 0; i < stored->GetDataCount(); ++i) {
        ZDataValue value;
        ASSERT_EQ(DataError::NoError, stored->GetDataAtIndex(i, value));
        centres.push_back(value.ToDouble());
    }
    // The centres are stored, not the lower edges, which would be -0.5, 0.5 and 1.5.
    EXPECT_EQ((std::vector<double>{0, 1, 2}), centres);
}

} // namespace

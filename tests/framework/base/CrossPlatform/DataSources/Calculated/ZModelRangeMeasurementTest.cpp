/*
 * Checks how a model range turns its end points and a step count or an increment into a single
 * data set of values with a matching index store. Ranges are set directly, through a scripted
 * expression, by loading, and through the repository's factory. Later settings replace the stores
 * inside the same data set, and a setting that cannot be built leaves both the values and the form
 * as they were. RangeValues and IndexCount read the two sides separately, so a mismatch between
 * them shows.
 */
#include "DataSources/Calculated/ZModelRangeMeasurement.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZExpressionChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace datasettest;

namespace {

// Tells a new data set from new stores in an existing one: the second raises no DataSetAdded. The
// range must outlive this counter, whose destructor removes the handler.
class AddedCount : public ZEventHandlerHost
{
public:
    explicit AddedCount(ZModelRangeMeasurement& range) : m_range(range)
    {
        m_range.DataSetAdded.AddHandler(MakeDelegate(this, &AddedCount::OnAdded));
    }
    ~AddedCount() override { m_range.DataSetAdded.RemoveHandler(MakeDelegate(this, &AddedCount::OnAdded)); }
    int count = 0;

private:
    void OnAdded(ZData::IDataMeasurement&, ZData::ZDataSetAddedEventArgs&) { ++count; }
    ZModelRangeMeasurement& m_range;
};

// A missing model data set gives an empty vector, so the caller's comparison fails instead of a
// null pointer being read.
std::vector<double> RangeValues(const ZModelRangeMeasurement& range)
{
    ZDataSet* model = range.GetDataSet(range.GetModelDataSetId());
    return model ? DependentValues(*model) : std::vector<double>();
}

// The position count of the model data set's index store.
uint32_t IndexCount(const ZModelRangeMeasurement& range)
{
    ZDataSet* model = range.GetDataSet(range.GetModelDataSetId());
    // A model range is expected to hold exactly one segment. EXPECT is used because an ASSERT
    // cannot return from a function with a result, so the empty list is handled once more before
    // first() is called.
    const QList<ZDataSegment*> segments = model ? model->SegmentsInRange(0, 0) : QList<ZDataSegment*>();
    EXPECT_EQ(segments.size(), 1);
    return segments.isEmpty() ? 0u : segments.first()->GetIndependentStorage()->GetCount();
}

} // namespace

class ModelRangeMeasurementTest : public StagingFolderTest
{
};

TEST_F(ModelRangeMeasurementTest, StepsMakeTheOneModelDataSetAndReplaceItsStores)
{
    ZModelRangeMeasurement range;
    AddedCount added(range);
    // Steps are the gaps, not the values: 10 / 5 gives a spacing of 2 and 5 + 1 = 6 values.
    ASSERT_TRUE(range.SetRangeBySteps(0, 10, 5));

    ASSERT_EQ(range.CountDataSets(ZData::IDataMeasurement::AllDataSets), 1);
    ZDataSet* model = range.GetDataSet(range.GetModelDataSetId());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetDataGroupNumber(), 1u);
    EXPECT_EQ(model->GetName(), QStringLiteral("!Range!"));
    EXPECT_EQ(model->GetDataGroup(), 7);
    EXPECT_EQ(added.count, 1);
    EXPECT_EQ(RangeValues(range), (std::vector<double>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(IndexCount(range), 6u);

    // The spacing takes its sign from the end points: (0 - 10) / 2 = -5 gives 10, 5, 0.
    ASSERT_TRUE(range.SetRangeBySteps(10, 0, 2));
    EXPECT_EQ(range.CountDataSets(ZData::IDataMeasurement::AllDataSets), 1);
    EXPECT_EQ(added.count, 1) << "the same data set takes the new stores";
    EXPECT_EQ(RangeValues(range), (std::vector<double>{10, 5, 0})) << "a range may run downwards";
}

TEST_F(ModelRangeMeasurementTest, EachFormCountsAsManyIndexPositionsAsValues)
{
    ZModelRangeMeasurement range;
    // With end points alone the values lie 1 apart, so 2 to 4 gives three of them.
    ASSERT_TRUE(range.SetRangeEndpoints(2, 4));
    EXPECT_EQ(IndexCount(range), 3u);
    EXPECT_EQ(RangeValues(range), (std::vector<double>{2, 3, 4}));
    EXPECT_FALSE(range.IsRangeByIncrement());

    // The span holds 1 / 0.25 = 4 increments, hence 5 positions with both ends included.
    ASSERT_TRUE(range.SetRangeByIncrement(0, 1, 0.25));
    EXPECT_TRUE(range.IsRangeByIncrement());
    EXPECT_EQ(RangeValues(range), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(IndexCount(range), 5u);

    // An increment that does not divide the span: the last value is still counted once.
    ASSERT_TRUE(range.SetRangeByIncrement(0, 1, 0.3));
    // Compares the two stores with each other and fixes no number: 1 / 0.3 is not whole, and a
    // count rounded differently for the index than for the values would show here.
    EXPECT_EQ(IndexCount(range), uint32_t(RangeValues(range).size()));
}

TEST_F(ModelRangeMeasurementTest, ARangeThatCannotBeBuiltLeavesTheOldOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row wraps its own setter call, so one loop can cover all three ways of setting a range.
    // Some rows capture nan and inf by reference, which holds because both locals outlive the
    // table.
    struct Case
    {
        const char* what;
        std::function<bool(ZModelRangeMeasurement&)> set;
    };
    // The row with increment 1e-12 asks for about 1e12 positions and is refused, unlike the
    // oversized step count at the end of this test, which is cut.
    const Case cases[] = {
        {"no steps", [](ZModelRangeMeasurement& r) { return r.SetRangeBySteps(0, 10, 0); }},
        {"negative steps", [](ZModelRangeMeasurement& r) { return r.SetRangeBySteps(0, 10, -3); }},
        {"infinite end", [&](ZModelRangeMeasurement& r) { return r.SetRangeBySteps(0, inf, 4); }},
        {"increment 0", [](ZModelRangeMeasurement& r) { return r.SetRangeByIncrement(0, 10, 0); }},
        {"increment NaN", [&](ZModelRangeMeasurement& r) { return r.SetRangeByIncrement(0, 10, nan); }},
        {"increment away from the end",
         [](ZModelRangeMeasurement& r) { return r.SetRangeByIncrement(0, 10, -1); }},
        {"begin above end, increment up",
         [](ZModelRangeMeasurement& r) { return r.SetRangeByIncrement(10, 0, 1); }},
        {"too many positions", [](ZModelRangeMeasurement& r) { return r.SetRangeByIncrement(0, 1, 1e-12); }},
        {"NaN end points", [&](ZModelRangeMeasurement& r) { return r.SetRangeEndpoints(nan, 1); }},
    };
    for (const Case& c : cases) {
        // A fresh range for each row keeps one refusal from affecting the next. It starts as 0 to
        // 4 in steps, so a failed SetRangeByIncrement that had already switched the form would be
        // caught by the last check.
        ZModelRangeMeasurement range;
        ASSERT_TRUE(range.SetRangeBySteps(0, 4, 4));
        EXPECT_FALSE(c.set(range)) << c.what;
        EXPECT_EQ(RangeValues(range), (std::vector<double>{0, 1, 2, 3, 4})) << c.what;
        EXPECT_FALSE(range.IsRangeByIncrement()) << c.what;
    }

    // A step count beyond what a range may hold is cut, not refused.
    ZModelRangeMeasurement huge;
    // INT_MAX steps would need INT_MAX + 1 positions, which no int can hold, so the limit has to
    // apply before the count is formed.
    ASSERT_TRUE(huge.SetRangeBySteps(0, 1, INT_MAX));
    ZDataSet* model = huge.GetDataSet(huge.GetModelDataSetId());
    EXPECT_EQ(model->GetDataCount(), ZModelRangeMeasurement::MaxPositions);
}

TEST_F(ModelRangeMeasurementTest, TheExpressionGivesTheRangeAndItsValidity)
{
    ScriptedCalculationExpression expression;
    ZModelRangeMeasurement range;
    expression.rangeForm = true;
    // As the results show, the second flag chooses between the increment and the step count, and
    // the last two numbers are that increment and that count. Here 0 to 8 in 4 steps gives a
    // spacing of 2.
    expression.range = {true, false, 0.0, 8.0, 0.0, 4};
    range.SetExpression(&expression, true, false);
    EXPECT_EQ(RangeValues(range), (std::vector<double>{0, 2, 4, 6, 8}));
    EXPECT_TRUE(range.IsValid());

    // A change of form (steps to increment) is applied by the change itself.
    expression.range = {true, true, 0.0, 1.0, 0.5, 0};
    expression.Change(ZExpressionChangedEventArgs::OptionsChanged, false);
    EXPECT_EQ(RangeValues(range), (std::vector<double>{0, 0.5, 1}));
    // Another end in the same form waits for the calculator.
    expression.range = {true, true, 0.0, 2.0, 0.5, 0};
    // Applying the new end at once would give five values, 0 to 2 by 0.5. Three values mean that
    // the range built for the end at 1 is still in place.
    expression.Change(ZExpressionChangedEventArgs::OptionsChanged, false);
    EXPECT_EQ(RangeValues(range).size(), 3u);

    // No change is raised after this assignment, so IsValid has to ask the expression at the time
    // of the call and cannot rely on a remembered answer.
    expression.rangeFlag10 = true;
    EXPECT_FALSE(range.IsValid()) << "an end-point range the expression still reports as such";
    range.SetExpression(nullptr, false, false);
    EXPECT_TRUE(range.IsValid());
}

TEST_F(ModelRangeMeasurementTest, ALoadedRangeKeepsItsDataSetAndAStandInRange)
{
    ZModelRangeMeasurement range;
    // The saved range holds -1, 0, 1, while the loaded one is expected to hold 0 to 10. The
    // identity of the data set survives the element; its values do not, until the range is set
    // again.
    ASSERT_TRUE(range.SetRangeBySteps(-1, 1, 2));
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    range.Save(element);
    EXPECT_FALSE(element.firstChildElement(QStringLiteral("DataSetAttributes")).isNull());

    ZModelRangeMeasurement loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetModelDataSetId(), range.GetModelDataSetId());
    EXPECT_EQ(loaded.GetRunNumber(), 1);
    EXPECT_EQ(RangeValues(loaded), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // A deletion is for good: the range is rebuilt, never brought back.
    loaded.DeleteDataSet(loaded.GetModelDataSetId(), true);
    // Both lookups must fail: the data set is gone from the live ones and is not kept among the
    // deleted ones either.
    EXPECT_EQ(loaded.GetDataSet(loaded.GetModelDataSetId()), nullptr);
    EXPECT_EQ(loaded.GetDeletedDataSet(loaded.GetModelDataSetId()), nullptr);
}

TEST_F(ModelRangeMeasurementTest, TheRepositoryMakesModelRangesOnceRegistered)
{
    ZDataRepository::CreateInstance();
    ZModelRangeMeasurement::Register();
    std::unique_ptr<ZData::IDataSource> made =
        ZDataRepository::Instance()->CreateModelRangeMeasurement(QStringLiteral("x"), 0.0, 3.0, 3);
    // Taken out right after its single use and before the first ASSERT, so the registration does
    // not reach other tests even when a check below fails.
    ZDataSourceFactory::Unregister(ZModelRangeMeasurement::Type);
    // The cast gives null both for a null result and for another kind of source, so the one ASSERT
    // covers both.
    auto* range = dynamic_cast<ZModelRangeMeasurement*>(made.get());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(RangeValues(*range), (std::vector<double>{0, 1, 2, 3}));
    // Released while the repository still exists, the same order in which the calculated column's
    // fixture takes things down.
    made.reset();
    ZDataRepository::DestroyInstance();
}

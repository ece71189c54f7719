// What a bundle tells of its inputs (their sources, tokens, names and state)
// and the accuracy settings it forwards to them, asked through the bundle.
#include "BundleFixture.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZBundleInputQueries.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataStore/DataSet/ZDataSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ZData::DataError;

// Gives the tests a bundle with four inputs whose positions they count on: 0 reads a column of
// kind 1000, 1 is left without a source, 2 reads kind 1001 and 3 reads kind 1007. Adding an input
// or changing the order here shifts the indices written into the tests below.
class BundleInputQueriesTest : public BundleTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the measurements, runs and tokens below are made
        // through it.
        BundleTest::SetUp();
        sensor = AddMeasurement(1000);
        typed = AddMeasurement(1001);
        calculated = AddMeasurement(1007);
        run = AddRun(sensor, 1, 10);
        typedRun = AddRun(typed, 1, 10);
        calculatedRun = AddRun(calculated, 1, 10);
        bundle = std::make_unique<ZDataBundlenD>(nullptr);
        // AddInput returns the index of the new input, so these asserts pin the layout. The null
        // token still takes a place, 1, which is how the fixture gets an unbound input between
        // bound ones.
        ASSERT_EQ(bundle->AddInput(repository->MakeToken(sensor->GetEUID(), run)), 0);
        ASSERT_EQ(bundle->AddInput(ZDataToken()), 1);
        ASSERT_EQ(bundle->AddInput(repository->MakeToken(typed->GetEUID(), typedRun)), 2);
        ASSERT_EQ(bundle->AddInput(repository->MakeToken(calculated->GetEUID(), calculatedRun)), 3);
    }
    void TearDown() override
    {
        // Torn down in the reverse of SetUp: the bundle is gone before the base fixture it was
        // bound through is taken apart.
        bundle.reset();
        BundleTest::TearDown();
    }

    TestMeasurementKind* sensor = nullptr;
    TestMeasurementKind* typed = nullptr;
    TestMeasurementKind* calculated = nullptr;
    QUuid run, typedRun, calculatedRun;
    std::unique_ptr<ZDataBundlenD> bundle;
};

TEST_F(BundleInputQueriesTest, EachInputsSourceIsToldByKindAndState)
{
    // Input 2 alone gets mode 3, so the tracking column of the table below is true in a single
    // row.
    for (int input = 0; input < 4; ++input)
        bundle->SetInputTrackingMode(input, input == 2 ? 3 : 0);
    // A null of the interface type, so that each pointer in the table has the type the getters are
    // compared with.
    ZData::IDataSource* none = nullptr;
    // Of the three measurement columns at most one is set in a row: the getter that fits the
    // source's kind answers and the other two give null. Input 1 has no source yet counts as
    // "measurement or unbound", while 9, past the last input, is false throughout.
    struct Case
    {
        int input;
        bool hasSource, dataSetInput, measurementOrUnbound, tracking;
        ZData::IDataSource* sensorSource;
        ZData::IDataSource* typedSource;
        ZData::IDataSource* calculatedSource;
    } cases[] = {
        {0, true, true, true, false, sensor, none, none},
        {1, false, false, true, false, none, none, none},
        {2, true, true, true, true, none, typed, none},
        {3, true, true, true, false, none, none, calculated},
        {9, false, false, false, false, none, none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bundle->HasInputSource(c.input), c.hasSource) << c.input;
        EXPECT_EQ(bundle->IsDataSetInput(c.input), c.dataSetInput) << c.input;
        EXPECT_EQ(bundle->IsInputMeasurementOrUnbound(c.input), c.measurementOrUnbound) << c.input;
        EXPECT_EQ(bundle->IsInputTracking(c.input), c.tracking) << c.input;
        // Expected to follow hasSource: true for the three bound inputs, false for the unbound one
        // and for index 9.
        EXPECT_EQ(bundle->DoesInputSourceTrackRuns(c.input), c.hasSource) << c.input;
        EXPECT_FALSE(bundle->IsInputSingleValue(c.input)) << c.input;
        EXPECT_EQ(bundle->GetInputSensorMeasurement(c.input), c.sensorSource) << c.input;
        EXPECT_EQ(bundle->GetInputUserEnteredMeasurement(c.input), c.typedSource) << c.input;
        EXPECT_EQ(bundle->GetInputCalculationMeasurement(c.input), c.calculatedSource) << c.input;
        // Two ways to the same source must agree, also where there is no source to find.
        EXPECT_EQ(bundle->GetInputSourceFromRepository(c.input), bundle->GetInputDataSource(c.input))
            << c.input;
        // Readiness is expected even of input 1 and of index 9: with no source there is nothing to
        // wait for, so an unbound input does not keep the whole bundle from being ready at line's
        // end below.
        EXPECT_TRUE(bundle->IsInputSourceReady(c.input)) << c.input;
    }
    EXPECT_TRUE(bundle->AreInputSourcesReady());

    // The state flags of any unfrozen input's data set.
    ZDataSet* dataSet = typed->GetDataSet(typedRun);
    EXPECT_FALSE(bundle->AnyInputDataSetFlagA() || bundle->AnyInputDataSetFlagB());
    // Both flags are raised together and asked for together, so this checks that A and B react,
    // not which of them belongs to live and which to growing.
    dataSet->SetLive(true);
    dataSet->SetGrowing(true);
    EXPECT_TRUE(bundle->AnyInputDataSetFlagA() && bundle->AnyInputDataSetFlagB());
    // The data set stays live and growing while the bundle is frozen, so a false answer here can
    // come only from the freeze.
    bundle->SetFrozen(true, false);
    EXPECT_FALSE(bundle->AnyInputDataSetFlagA() || bundle->AnyInputDataSetFlagB())
        << "a frozen input reads nothing";
    bundle->SetFrozen(false, false);
    dataSet->SetLive(false);
    dataSet->SetGrowing(false);
}

TEST_F(BundleInputQueriesTest, TokensNameTheInputsColumnsAndRebindThem)
{
    const ZDataToken shown = repository->MakeToken(sensor->GetEUID(), run);
    EXPECT_TRUE(bundle->ContainsToken(shown, 48));
    // The right column with another column's run: matching the source alone is not enough for a
    // token to be contained.
    EXPECT_FALSE(bundle->ContainsToken(repository->MakeToken(sensor->GetEUID(), typedRun), 48));
    EXPECT_FALSE(bundle->ContainsToken(ZDataToken(), 48)) << "a null token names no input";

    const ZDataToken source = bundle->GetInputSourceToken(0);
    EXPECT_EQ(source.GetEUID(), sensor->GetEUID());
    EXPECT_EQ(source.GetDataSetID(), run);
    EXPECT_EQ(source.GetSourceType(), 1000);
    // The token carries the unit the input currently reads in, so it is compared with the input's
    // answer instead of a fixed number.
    EXPECT_EQ(source.GetUnitType(), bundle->GetInputUnit(0));
    EXPECT_TRUE(bundle->GetInputSourceToken(1).GetEUID().isNull());

    // By EUID: the unbound input takes the sensor; a null EUID unbinds.
    bundle->SetInputSourceById(1, sensor->GetEUID());
    EXPECT_EQ(bundle->GetInputDataSource(1), static_cast<ZData::IDataSource*>(sensor));
    // An EUID names a column but no run. The sensor has a single run at this point, and that is
    // the one the input must end up with.
    EXPECT_EQ(BoundDataSet(*bundle, 1), run);
    // Unbinding empties the input but does not remove it, so the indices of the later inputs hold.
    bundle->SetInputSourceById(1, QUuid());
    EXPECT_FALSE(bundle->HasInputSource(1));
}

// A token's unit is that of the input closest to it: the same run first,
// then the same column, then a column of the same kind; 0 when none is.
TEST_F(BundleInputQueriesTest, ATokensUnitIsThatOfTheClosestMatchingInput)
{
    // Inputs 0 and 4 now read the same column and differ only in their run, so only the run can
    // tell them apart.
    const QUuid laterRun = AddRun(sensor, 2, 10);
    ASSERT_EQ(bundle->AddInput(repository->MakeToken(sensor->GetEUID(), laterRun)), 4);
    ZUnitConverterAdapter* converter = bundle->GetDataInput(4)->GetUnitConverter();
    ASSERT_NE(converter, nullptr);
    converter->SetConverterUnit(ZData::UnitType(1284));
    // Without different units on inputs 0 and 4 the cases below could not show which of the two
    // had answered.
    ASSERT_NE(bundle->GetInputUnit(0), bundle->GetInputUnit(4));

    // Same kind as the sensor but read by no input, so its token can match by kind alone.
    TestMeasurementKind* unread = AddMeasurement(1000);
    // Where inputs 0 and 4 match equally well, as for a run that neither reads, the expected unit
    // is that of input 0, not 1284: the earlier input wins. The source unknown to the repository
    // gets 0 although its token is built with kind 1000, so the kind written in a token is not
    // enough for a match.
    struct Case
    {
        const char* what;
        ZDataToken token;
        ZData::UnitType expected;
    } cases[] = {
        {"the first run", repository->MakeToken(sensor->GetEUID(), run), bundle->GetInputUnit(0)},
        {"the later run", repository->MakeToken(sensor->GetEUID(), laterRun), ZData::UnitType(1284)},
        {"a run no input reads", repository->MakeToken(sensor->GetEUID(), QUuid::createUuid()),
         bundle->GetInputUnit(0)},
        {"the typed column", repository->MakeToken(typed->GetEUID(), typedRun), bundle->GetInputUnit(2)},
        {"a column of the same kind", repository->MakeToken(unread->GetEUID(), QUuid()),
         bundle->GetInputUnit(0)},
        {"a source the repository does not hold", ZDataToken(QUuid::createUuid(), QUuid(), 1000, 7), 0},
        {"the null token", ZDataToken(), 0},
    };
    // The helper is asked directly for each case; one case is then repeated through the bundle to
    // show that it passes the question on.
    const ZBundleInputQueries queries(*bundle);
    for (const Case& c : cases)
        EXPECT_EQ(queries.GetTokenUnitValue(c.token), c.expected) << c.what;
    EXPECT_EQ(bundle->GetTokenUnitValue(cases[1].token), ZData::UnitType(1284)) << "asked of the bundle";
}

TEST_F(BundleInputQueriesTest, TextsAndAdaptersOfAnInputAreReadThroughTheBundle)
{
    ZStringValue text;
    EXPECT_EQ(bundle->ReadInputValue(0, 2, text), DataError::NoError);
    EXPECT_DOUBLE_EQ(text.Text().toDouble(), 102.0);
    EXPECT_EQ(bundle->ReadInputValue(7, 2, text), DataError::InputIndexInvalid);
    // The count goes in as the number wanted and comes back as the number read. From sample 8 of a
    // run of 10 only samples 8 and 9 are left, so 20 becomes 2.
    uint32_t count = 20;
    QVector<ZStringValue> texts;
    EXPECT_EQ(bundle->ReadInputRange(0, 8, count, texts), DataError::NoError);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bundle->ReadInputRange(-1, 0, count, texts), DataError::InputIndexInvalid);

    // A quick calculation of kind 7 (a logarithm) has no unit label when
    // the decoration is asked for.
    EXPECT_EQ(bundle->GetInputSmoothingWidth(0), 0);
    ZDataAdapterDescriptor quick;
    quick.action = ZDataAdapterDescriptor::AddWhenMissing;
    quick.type = 1006;
    quick.rank = 75;
    quick.parameter1 = 7;
    ASSERT_TRUE(bundle->ApplyAdapterDescriptor(0, quick));
    // Applied on top of the quick calculation, so both adapters sit on input 0 for the checks that
    // follow, and the width 5 must be found with the other one present.
    ASSERT_TRUE(bundle->ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(5)));
    EXPECT_EQ(bundle->GetInputSmoothingWidth(0), 5);
    EXPECT_EQ(bundle->GetInputUnitLabel(0, 0), bundle->GetInputUnitName(0));
    EXPECT_TRUE(bundle->GetInputUnitLabel(0, ZDataBundle::DecorateWithCalculation).isEmpty());
    // This calculation empties the decorated unit label but leaves the name as it is.
    EXPECT_EQ(bundle->GetInputName(0, ZDataBundle::DecorateWithCalculation), bundle->GetInputName(0, 0));
    EXPECT_EQ(bundle->GetInputUnitLabel(2, ZDataBundle::DecorateWithCalculation), bundle->GetInputUnitName(2))
        << "without a calculation nothing is decorated";
    EXPECT_TRUE(bundle->GetInputName(1, 0).isEmpty());
}

TEST_F(BundleInputQueriesTest, AccuracySettingsReachTheInputAndItsErrorColumns)
{
    // This column is never added as an input; it is reached only through the error token set
    // further down.
    TestMeasurementKind* errors = AddMeasurement(1001);
    const QUuid errorRun = AddRun(errors, 1, 10);
    const ZDataToken errorToken = repository->MakeToken(errors->GetEUID(), errorRun);
    // Type 2: absolute errors; type 1: percent of the value; type 3: read
    // from the error column (value 100 + i at sample i).
    bundle->SetInputAccuracyType(0, 2);
    bundle->SetInputAccuracy(0, 0, 0.5);
    EXPECT_DOUBLE_EQ(bundle->GetInputAccuracy(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(bundle->GetInputErrorAt(0, 3, 0), 0.5);
    bundle->SetInputAccuracyType(0, 1);
    bundle->SetInputAccuracy(0, 0, 10.0);
    // Sample 3 holds 103, and 10 percent of it is 10.3.
    EXPECT_DOUBLE_EQ(bundle->GetInputErrorAt(0, 3, 0), 10.3);
    bundle->SetInputAccuracyType(0, 3);
    // Type 3 without a bound error column gives NaN, not 0, so a missing error can be told from an
    // error of zero. An index past the inputs, checked below, does give 0.
    EXPECT_TRUE(std::isnan(bundle->GetInputErrorAt(0, 3, 0))) << "no error column yet";
    bundle->SetInputErrorToken(0, 0, errorToken);
    EXPECT_EQ(bundle->GetInputErrorToken(0, 0).GetEUID(), errors->GetEUID());
    EXPECT_DOUBLE_EQ(bundle->GetInputErrorAt(0, 3, 0), 103.0);
    EXPECT_EQ(bundle->GetInputAccuracyType(0), 3);
    EXPECT_EQ(bundle->GetInputErrorAt(5, 3, 0), 0.0);

    // The error formatter is set only once both error columns exist.
    ZNumberFormatter formatter;
    formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    formatter.SetFixedDecimals(4);
    // Only error column 0 is bound here, so the call must change nothing. Once column 1 is bound
    // too, the same call reaches both.
    bundle->SetInputErrorNumberFormatter(0, formatter);
    EXPECT_NE(bundle->GetInputErrorNumberFormatter(0, 0).GetFixedDecimals(), 4);
    bundle->SetInputErrorToken(0, 1, errorToken);
    bundle->SetInputErrorNumberFormatter(0, formatter);
    EXPECT_EQ(bundle->GetInputErrorNumberFormatter(0, 0).GetFixedDecimals(), 4);
    EXPECT_EQ(bundle->GetInputErrorNumberFormatter(0, 1).GetFixedDecimals(), 4);

    bundle->SetInputShowErrors(0, true);
    EXPECT_TRUE(bundle->GetInputShowErrors(0));
    // The setting belongs to one input; its neighbour must not change.
    EXPECT_FALSE(bundle->GetInputShowErrors(1));
}

TEST_F(BundleInputQueriesTest, TheSourcesDefaultAccuracyBindsItsErrorColumns)
{
    TestMeasurementKind* errors = AddMeasurement(1001);
    const QUuid errorRun = AddRun(errors, 1, 10);
    // These defaults are set on the measurement, not on the input, which keeps its own settings
    // until it is told to take them over.
    typed->SetAccuracyType(3);
    typed->SetMaxAccuracyToken(repository->MakeToken(errors->GetEUID(), errorRun));
    // Index 0 stands for the maximum side and index 1 for the minimum. The maximum token is
    // therefore read back at 0, the 0.25 at 1, and the token at 1 is null because no minimum token
    // was set.
    typed->SetMinAccuracy(0.25, 2);
    EXPECT_EQ(bundle->GetInputSourceAccuracyType(2), 3);
    EXPECT_EQ(bundle->GetInputSourceErrorToken(2, 0).GetEUID(), errors->GetEUID());
    EXPECT_TRUE(bundle->GetInputSourceErrorToken(2, 1).GetEUID().isNull());
    EXPECT_DOUBLE_EQ(bundle->GetInputSourceAccuracy(2, 2, 1), 0.25);
    EXPECT_EQ(bundle->GetInputSourceAccuracyType(1), bundle->GetInputAccuracyType(1)) << "unbound: its own";

    // Takes over the accuracy type and also binds the error column, so the error at sample 4 is
    // read from that column: 100 + 4 = 104.
    bundle->UseInputSourceDefaultAccuracy(2);
    EXPECT_EQ(bundle->GetInputAccuracyType(2), 3);
    EXPECT_DOUBLE_EQ(bundle->GetInputErrorAt(2, 4, 0), 104.0) << "the error column is bound";
}

} // namespace

/*
 * Checks how the many-input data bundle takes in columns, lines their rows up and hands them to
 * readers, along with its exclusions, selections and data-set state flags. A typical test makes
 * sensors and runs through the fixture, puts their tokens into a bundle with SetUpInputs, then
 * reads through the bundle's row source or changes an input's data set and looks at what comes
 * back. Rows come out by index in mode 1 and by time in mode 3. Unit registry, selection manager
 * and bundle factory are shared by the whole process, so tests that touch them put them back
 * afterwards.
 */
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataBundlenD.h"
#include "BundleFixture.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Datasheets/DatasheetManager.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Every DataChanged the many-input bundle raises, as "first-last class".
class RowNotices : public ZEventHandlerHost
{
public:
    // Subscribes at once, so notices from the input set-up would be recorded too. An instance is
    // declared after its bundle and therefore destroyed before it.
    explicit RowNotices(ZData::IDataBundlenD& bundle)
    {
        bundle.DataChanged.AddHandler(MakeDelegate(this, &RowNotices::On));
    }
    void On(ZData::IDataBundlenD&, ZData::ZBundleDataChangedEventArgs& args)
    {
        // A notice for rows 0 to 5 with change class 8 becomes "0-5 class 8", so one string
        // comparison covers range and class together.
        lines.append(QStringLiteral("%1-%2 class %3")
                         .arg(args.GetFirstRow())
                         .arg(args.GetLastRow())
                         .arg(args.GetChangeClass()));
    }
    // Kept in order of arrival; tests read the size to see how many notices came and the last
    // entry for the newest.
    QStringList lines;
};

} // namespace

// Adds the steps the tests below share: naming a run, filling a bundle, and reading a column back
// as plain numbers.
class BundlenDTest : public BundleTest
{
protected:
    // The run picks the data set within the sensor's column, so two tokens of one sensor can name
    // different runs.
    ZDataToken TokenOf(TestMeasurementKind* sensor, const QUuid& run) const
    {
        return repository->MakeToken(sensor->GetEUID(), run);
    }
    // The calculated column's set-up: suspended while the inputs go in.
    void SetUpInputs(ZDataBundlenD& bundle, int32_t mode, const std::vector<ZDataToken>& tokens)
    {
        // Clearing first makes the inputs number from 0 in the order of the tokens, which the
        // tests rely on when they use literal indices.
        bundle.ResetBundleInputs();
        bundle.SetAlignmentMode(mode);
        bundle.StopUpdates();
        bundle.BeginInputs();
        for (const ZDataToken& token : tokens) {
            // AddInput answers -1 for a token it refuses, and that index would go straight into
            // the next two calls; pass tokens of columns the repository knows.
            const int32_t index = bundle.AddInput(token);
            bundle.SetInputDataSet(index, token.GetDataSetID());
            bundle.RegisterInput(index);
        }
        // Closes the bracket opened by BeginInputs, after the last input has its data set and
        // registration.
        bundle.EndInputs();
    }
    // Reads a whole column in one block. The flags words are fetched because the call needs room
    // for them, then dropped.
    static std::vector<double> Column(const ICalcRowSource& rows, int column)
    {
        std::vector<double> values(size_t(rows.GetRowCount()));
        std::vector<uint32_t> flags(values.size());
        const int read = rows.GetValues(column, 0, int(values.size()), values.data(), flags.data());
        // Shrinks to the rows really read, so a short read shows up as a size difference and not
        // as trailing zeros.
        values.resize(size_t(read));
        return values;
    }
};

TEST_F(BundlenDTest, TheRepositoryMakesAnEmptyManyInputBundleThroughTheRegisteredCreator)
{
    ZDataBundlenD::Register();
    std::unique_ptr<ZData::IDataBundle> made =
        ZDataBundleFactory::Create(ZDataBundleFactory::BundlenD, nullptr);
    // Taken out again before the first assertion that can end the test, so a failure leaves no
    // creator behind for other tests. The bundle already made is not affected.
    ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
    auto* bundle = dynamic_cast<ZDataBundlenD*>(made.get());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetBundleKind(), 2);
    EXPECT_EQ(bundle->GetInputCount(), 0);
    EXPECT_EQ(bundle->GetMaxInputCount(), 0u);
    EXPECT_EQ(bundle->GetRowSource()->GetRowCount(), 0);
    ZDataValue value;
    // With no inputs, column 0 itself is invalid, and that is what gets reported. A valid column
    // with a row past the end gives ValueNotFound instead, as the alignment test shows.
    EXPECT_EQ(bundle->GetRowSource()->GetValue(0, 0, value), int(ZData::DataError::InputIndexInvalid));
}

TEST_F(BundlenDTest, InputsAreNumberedAsAddedAndRenumberedWhenOneGoes)
{
    ZDataBundlenD bundle(nullptr);
    std::vector<TestMeasurementKind*> sensors;
    for (int i = 0; i < 3; ++i) {
        sensors.push_back(AddMeasurement());
        // The runs have 5, 6 and 7 rows, so the three inputs differ in length as well as in
        // sensor.
        const QUuid run = AddRun(sensors.back(), 1, 5 + i);
        EXPECT_EQ(bundle.AddInput(TokenOf(sensors.back(), run)), i);
    }
    // The removals go through a base-class reference, to show that a caller who knows only the
    // general bundle type reaches the many-input behaviour.
    ZDataBundle& asAnyKind = bundle;
    asAnyKind.RemoveInputAt(7);
    ASSERT_EQ(bundle.GetInputCount(), 3) << "a bad index removes nothing";
    asAnyKind.RemoveInputAt(0);
    ASSERT_EQ(bundle.GetInputCount(), 2);
    // With the first input gone, the second and third sensors sit at 0 and 1. Each input also
    // carries its own index, which has to be renumbered along with its place in the list.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bundle.GetDataInput(i)->GetInputIndex(), i);
        EXPECT_EQ(bundle.GetInputDataSource(i), sensors[size_t(i) + 1]);
        ZDataToken token;
        bundle.GetInputToken(token, i);
        EXPECT_EQ(token.GetEUID(), sensors[size_t(i) + 1]->GetEUID());
    }
    // A token naming no data set binds the column all the same.
    const int32_t unnamed = bundle.AddInput(ZDataToken(sensors[0]->GetEUID(), QUuid(), 0, -1));
    EXPECT_EQ(bundle.GetInputDataSource(unnamed), sensors[0]);
    // The placeholder in a token's data-set place keeps the input's column
    // (whatever the EUID says); in its EUID place it names no column.
    bundle.ZDataBundle::SetInputToken(
        0, ZDataToken(sensors[0]->GetEUID(), ZDataRepository::PlaceholderEUID, 0, -1));
    // The token named the first sensor, yet the input still shows the second: the placeholder in
    // the data-set place wins over the EUID.
    EXPECT_EQ(bundle.GetInputDataSource(0), sensors[1]);
    bundle.ZDataBundle::SetInputToken(0, ZDataToken(ZDataRepository::PlaceholderEUID, QUuid(), 0, -1));
    EXPECT_EQ(bundle.GetInputDataSource(0), nullptr);
    bundle.ResetBundleInputs();
    EXPECT_EQ(bundle.GetInputCount(), 0);

    // The other kinds keep their inputs.
    ZDataBundle2D pair(nullptr);
    // A two-input bundle has a fixed pair, so the same base-class call must leave its count at 2.
    static_cast<ZDataBundle&>(pair).RemoveInputAt(0);
    EXPECT_EQ(pair.GetInputCount(), 2);
}

// Registration marks the inputs the owner reads; it goes with the input when
// the inputs are renumbered, and the description names the others.
TEST_F(BundlenDTest, RegisteredInputsAreAnsweredForAndTheOthersDescribedAsSuch)
{
    ZDataBundlenD bundle(nullptr);
    for (int i = 0; i < 3; ++i) {
        TestMeasurementKind* sensor = AddMeasurement();
        ASSERT_EQ(bundle.AddInput(TokenOf(sensor, AddRun(sensor, 1, 4))), i);
    }
    ZData::IDataBundlenD& owned = bundle;
    owned.RegisterInput(0);
    owned.RegisterInput(2);
    // Input 1 is left out on purpose, to have an unregistered one between two registered ones.
    owned.RegisterInput(9); // a bad index registers nothing
    const std::vector<bool> registered = {true, false, true};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bundle.IsInputRegistered(i), registered[size_t(i)]) << i;
    // Indices on either side of the valid range answer false, so callers may ask without checking
    // the range first.
    EXPECT_FALSE(bundle.IsInputRegistered(-1));
    EXPECT_FALSE(bundle.IsInputRegistered(3));
    QString text;
    owned.DescribeBundle(text, 0);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Three inputs give four lines, and the line for input i is at i + 1: lines[1] is input 0,
    // lines[2] is input 1.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_FALSE(lines[1].endsWith(QStringLiteral(" unregistered"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" unregistered"))) << lines[2].toStdString();

    // Registrations were true, false, true. Dropping input 0 leaves false, true; had the marks
    // stayed tied to positions, it would read true, false.
    bundle.RemoveInputAt(0);
    EXPECT_FALSE(bundle.IsInputRegistered(0));
    EXPECT_TRUE(bundle.IsInputRegistered(1)) << "the registration moves with its input";
    // Input 0 was registered earlier in this test, so reusing index 0 after the reset shows that
    // no mark is left behind for the position.
    owned.ResetBundleInputs();
    TestMeasurementKind* sensor = AddMeasurement();
    ASSERT_EQ(bundle.AddInput(TokenOf(sensor, AddRun(sensor, 1, 4))), 0);
    EXPECT_FALSE(bundle.IsInputRegistered(0)) << "a new input starts unregistered";
}

TEST_F(BundlenDTest, AddInputRefusesAColumnItCannotReadAndAddsNothing)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 4);
    // Puts a source of the given type into the repository and returns its EUID. The EUID is read
    // before the move, because the pointer is null afterwards.
    const auto add = [this](int32_t type) {
        auto source = std::make_unique<TestSourceKind>(type);
        const QUuid euid = source->GetEUID();
        repository->AddDataSource(std::move(source));
        return euid;
    };
    // One token with what AddInput should answer: the index is -1 for a refusal, and bound tells
    // whether an accepted input has a column.
    struct Case
    {
        const char* what;
        ZDataToken token;
        int32_t index;
        bool bound;
    };
    // The order matters, since one bundle takes all the cases. The refusals add nothing, so the
    // null EUID gets index 0 and the real column index 1.
    const std::vector<Case> cases{
        {"a column the repository does not know", ZDataToken(QUuid::createUuid(), run, 1000, -1), -1, false},
        {"a video", ZDataToken(add(200), QUuid(), 200, -1), -1, false},
        {"a second video kind", ZDataToken(add(201), QUuid(), 201, -1), -1, false},
        {"a third video kind", ZDataToken(add(202), QUuid(), 202, -1), -1, false},
        {"a null EUID: an unbound input", ZDataToken(), 0, false},
        {"a column that is there", TokenOf(sensor, run), 1, true},
    };
    ZDataBundlenD bundle(nullptr);
    for (const Case& c : cases) {
        const int32_t before = bundle.GetInputCount();
        EXPECT_EQ(bundle.AddInput(c.token), c.index) << c.what;
        EXPECT_EQ(bundle.GetInputCount(), before + (c.index == -1 ? 0 : 1)) << c.what;
        // A refused token has no input to ask about, so binding is checked for accepted ones
        // alone.
        if (c.index != -1) {
            EXPECT_EQ(!bundle.IsInputUnbound(c.index), c.bound) << c.what;
        }
    }
    // The token used next was accepted a moment ago, so the refusal can come from nothing but the
    // retirement.
    bundle.Retire();
    EXPECT_EQ(bundle.AddInput(TokenOf(sensor, run)), -1) << "a retired bundle";
}

// The row source lines the inputs up as the alignment mode says: by index
// the rows end at the shorter column; by time a row is a time of the input
// that paces the bundle, the other column interpolated there.
TEST_F(BundlenDTest, TheRowSourceReadsTheAlignedRowsByIndexAndByTime)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    // The first column is sampled every 0.1 and the second every 0.2 over the same span, so
    // pairing by index and pairing by time give different rows.
    const QUuid runA = AddSeries(a, 1, {0.0, 0.1, 0.2, 0.3, 0.4}, {1, 2, 3, 4, 5});
    const QUuid runB = AddSeries(b, 1, {0.0, 0.2, 0.4}, {10, 30, 50});

    ZDataBundlenD byIndex(nullptr);
    SetUpInputs(byIndex, 1, {TokenOf(a, runA), TokenOf(b, runB)});
    // Alignment can be pending after the inputs go in; flushing completes it before the rows are
    // read.
    byIndex.FlushAlignment();
    // The shorter column has 3 values, so 3 rows. Row 1 pairs 2 with 30 although their times are
    // 0.1 and 0.2: times play no part in this mode.
    EXPECT_EQ(byIndex.GetRowSource()->GetRowCount(), 3);
    EXPECT_EQ(Column(*byIndex.GetRowSource(), 0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Column(*byIndex.GetRowSource(), 1), (std::vector<double>{10, 30, 50}));

    ZDataBundlenD byTime(nullptr);
    SetUpInputs(byTime, 3, {TokenOf(a, runA), TokenOf(b, runB)});
    byTime.FlushAlignment();
    EXPECT_EQ(byTime.GetAlignmentMode(), 3);
    // The first input paces the bundle, so its 5 times make 5 rows. At 0.1 the second column lies
    // halfway between 10 at 0.0 and 30 at 0.2, which gives 20.
    ASSERT_EQ(byTime.GetRowSource()->GetRowCount(), 5);
    EXPECT_EQ(Column(*byTime.GetRowSource(), 0), (std::vector<double>{1, 2, 3, 4, 5}));
    const std::vector<double> interpolated = Column(*byTime.GetRowSource(), 1);
    const std::vector<double> expected{10, 20, 30, 40, 50};
    ASSERT_EQ(interpolated.size(), expected.size());
    // Interpolated values carry rounding error, so they are compared within a tolerance, unlike
    // the pacing column, which is compared exactly.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(interpolated[i], expected[i], 1e-9) << i;
    ZDataValue value;
    // The column is valid and the rows run from 0 to 4, so row 5 is the first one missing.
    EXPECT_EQ(byTime.GetRowSource()->GetValue(1, 5, value), int(ZData::DataError::ValueNotFound));
}

TEST_F(BundlenDTest, PlainBlockReadsSayWhetherEveryFlagsWordIsPlain)
{
    TestMeasurementKind* a = AddMeasurement();
    const QUuid run = AddRun(a, 1, 6);
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 1, {TokenOf(a, run)});
    std::vector<double> values(6);
    std::vector<uint32_t> flags(6);
    bool plain = false;
    // Ten rows are asked for from row 1 of 6, so rows 1 to 5 come back. The fixture's runs hold
    // 100 plus the row number, hence 101 in the first slot.
    EXPECT_EQ(bundle.GetPlainValues(0, 1, 10, values.data(), flags.data(), plain), 5) << "cut at the rows";
    EXPECT_TRUE(plain);
    EXPECT_DOUBLE_EQ(values[0], 101.0);

    QUuid transaction = QUuid::createUuid();
    // Marks row 2 alone. The next read starts at row 0, so the row number is also the position in
    // the flags buffer.
    ASSERT_EQ(bundle.GetDataInput(0)->ExcludeData(transaction, 2, 2), ZData::DataError::NoError);
    EXPECT_EQ(bundle.GetPlainValues(0, 0, 6, values.data(), flags.data(), plain), 6);
    // One marked row is enough to make the whole block not plain; the caller then has to look at
    // the flags words.
    EXPECT_FALSE(plain);
    EXPECT_NE(flags[2] & 0x20000u, 0u) << "the excluded mark reaches the reader";
    // The neighbouring row keeps a bare Real word, so the mark has not spread.
    EXPECT_EQ(flags[1], uint32_t(ZDataValue::Real));
}

// Block reads give what row reads give, whether an input's values come
// straight from its data set or through a converter to another unit: past
// the bundle's block size, cut at a shorter input, with an excluded row only
// in a later block (every flags word then written).
TEST_F(BundlenDTest, BlockReadsGiveWhatRowReadsGiveStraightAndThroughAConverter)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    const QUuid runA = AddRun(a, 1, 2500);
    const QUuid runB = AddRun(b, 1, 2000);
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 1, {TokenOf(a, runA), TokenOf(b, runB)});
    const ICalcRowSource& rows = *bundle.GetRowSource();
    // 2500 and 2000 rows lined up by index give 2000. Column 0 therefore has 500 stored rows that
    // the bundle must not hand out.
    ASSERT_EQ(rows.GetRowCount(), 2000) << "the shorter input's rows";
    QUuid transaction = QUuid::createUuid();
    ASSERT_EQ(bundle.GetDataInput(0)->ExcludeData(transaction, 1500, 1500), ZData::DataError::NoError);

    // The fixture unit table, for metres and feet.
    ZUnitRegistry::Reset();
    DatasheetManager datasheets;
    datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR));
    // Without summarized sensors there would be no unit table, and the conversion below would have
    // nothing to work from.
    ASSERT_GT(datasheets.SummarizeSensors(), 0);
    ZUnitRegistry::Load(datasheets.GetDocument());
    // Empties the process-wide unit registry when the test ends, also when a failed assertion
    // returns early, so the loaded units do not reach other tests.
    struct UnitsGo
    {
        ~UnitsGo() { ZUnitRegistry::Reset(); }
    } unitsGo;

    // The straight pass has to come first: the converter set in the second pass stays on input 0,
    // and the check after the loop relies on it.
    for (const bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "metres shown in feet" : "straight from the data set");
        if (converted) {
            ZUnitConverterAdapter* converter = bundle.GetDataInput(0)->GetUnitConverter();
            ASSERT_NE(converter, nullptr);
            converter->SetBaseUnit(ZData::UnitType(1280));
            converter->SetConverterUnit(ZData::UnitType(1284));
            // If the conversion did not apply, the second pass would just repeat the first and
            // still succeed.
            ASSERT_TRUE(converter->GetConversion().Applies());
        }
        // Filled with -1, which no row of these runs holds, so a write beyond the returned count
        // can be noticed.
        std::vector<double> values(3000, -1.0);
        std::vector<uint32_t> flags(3000, 0u);
        bool plain = true;
        // The buffer has room for 3000 rows but only 2000 are due. Starting with plain set to true
        // shows that the call itself clears it for the excluded row.
        ASSERT_EQ(rows.GetPlainValues(0, 0, 3000, values.data(), flags.data(), plain), 2000);
        EXPECT_FALSE(plain);
        for (int row = 0; row < 2000; ++row) {
            ZDataValue value;
            ASSERT_EQ(rows.GetValue(0, row, value), 0) << row;
            // Compared exactly, with no tolerance: block and row reads must arrive at the same
            // bits, converted or not.
            ASSERT_EQ(values[size_t(row)], value.GetRawValue()) << row;
            ASSERT_EQ(flags[size_t(row)], value.GetFlags()) << row;
        }
        EXPECT_NE(flags[1500] & ZDataValue::ExcludedBit, 0u);
        EXPECT_EQ(values[2000], -1.0) << "written past the rows";

        // The rows before the excluded one read plain, from any start.
        ASSERT_EQ(rows.GetPlainValues(0, 3, 1400, values.data(), flags.data(), plain), 1400);
        // The read covers rows 3 to 1402 and stops short of the excluded row 1500, so being plain
        // depends on the rows asked for and not on the whole column.
        EXPECT_TRUE(plain);
        ZDataValue value;
        ASSERT_EQ(rows.GetValue(0, 1402, value), 0);
        // The last of 1400 values read from row 3 is row 1402.
        EXPECT_EQ(values[1399], value.GetRawValue());
    }
    // The converter changed the values read.
    ZDataValue converted;
    // Only input 0 was given units. Both runs hold the same number at row 10, so column 1 serves
    // as the unconverted value, and feet over metres is 1 / 0.3048, about 3.2808.
    ASSERT_EQ(rows.GetValue(0, 10, converted), 0);
    std::vector<double> straight(1);
    std::vector<uint32_t> flags(1);
    ASSERT_EQ(rows.GetValues(1, 10, 1, straight.data(), flags.data()), 1);
    EXPECT_NEAR(converted.GetRawValue() / straight[0], 1.0 / 0.3048, 1e-9);
}

// A block read of one column counts only the other inputs: its own rows end
// its read where its data set ends. Either input cut short by a deletion
// (the one read or the other), or with special values in its rows, a block
// read gives what row reads give, up to the bundle's rows and not past them.
TEST_F(BundlenDTest, BlockReadsStopWhereTheReadColumnOrAnotherInputEnds)
{
    // Values that a plain copy of doubles could get wrong: a NaN, a default-made value, an
    // imaginary one, a negative one and one carrying the provisional mark.
    const ZDataValue specials[] = {
        ZDataValue(std::numeric_limits<double>::quiet_NaN()),
        ZDataValue(),
        ZDataValue::MakeImaginary(2.5),
        ZDataValue(-3.0),
        ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ProvisionalBit, 4.0),
    };
    struct Case
    {
        const char* name;
        int cutInput;   // the input whose data set loses its last rows
        int keptRows;   // rows it keeps
        int readColumn; // the column read
    };
    // Rows expected in turn are 1300, 1300, 0 and 700. In the last case the column read still has
    // 2000 rows of its own, and the other input is what ends the read.
    const Case cases[] = {
        {"the column read cut short", 0, 1300, 0},
        {"the other input cut short", 1, 1300, 0},
        {"the column read cut to nothing", 0, 0, 0},
        {"the shorter input read, the other cut below it", 0, 700, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestMeasurementKind* a = AddMeasurement();
        TestMeasurementKind* b = AddMeasurement();
        const QUuid runA = AddRun(a, 1, 2500);
        const QUuid runB = AddRun(b, 1, 2000);
        ZDataBundlenD bundle(nullptr);
        SetUpInputs(bundle, 1, {TokenOf(a, runA), TokenOf(b, runB)});
        const ICalcRowSource& rows = *bundle.GetRowSource();
        // The special values go to rows 600, 607, 614, 621 and 628 of input 0 and one row later in
        // input 1. All lie below 700, so they survive each cut except the one to nothing.
        for (int input : {0, 1}) {
            auto* edit = dynamic_cast<ZData::IDataEdit*>(bundle.GetInputDataInfo(input));
            ASSERT_NE(edit, nullptr);
            for (int i = 0; i < int(std::size(specials)); ++i)
                ASSERT_EQ(
                    edit->SetDataAtIndex(uint32_t(600 + 7 * i + input), ZDataValue(0.5 * i), specials[i]),
                    ZData::DataError::NoError);
        }
        auto* cut = dynamic_cast<ZData::IDataEdit*>(bundle.GetInputDataInfo(test.cutInput));
        // The deletion takes its last row inclusively, so it ends at the old count minus one:
        // keeping 1300 of 2500 deletes rows 1300 to 2499.
        const uint32_t before = test.cutInput == 0 ? 2500u : 2000u;
        QUuid id;
        ASSERT_EQ(cut->DeleteDataRangeAtIndex(id, uint32_t(test.keptRows), before - 1, false),
                  ZData::DataError::NoError);
        // The 2000 stands for the second run's length. It holds for both cut inputs, because a cut
        // second input keeps fewer than 2000 rows and the first then still has 2500.
        const int expectedRows = std::min(test.keptRows, 2000);
        ASSERT_EQ(rows.GetRowCount(), expectedRows);

        std::vector<double> values(3000, -1.0);
        std::vector<uint32_t> flags(3000, 0u);
        bool plain = true;
        ASSERT_EQ(rows.GetPlainValues(test.readColumn, 0, 3000, values.data(), flags.data(), plain),
                  expectedRows);
        for (int row = 0; row < expectedRows; ++row) {
            ZDataValue value;
            ASSERT_EQ(rows.GetValue(test.readColumn, row, value), 0) << row;
            const double raw = value.GetRawValue();
            // Compared byte by byte, because a NaN is not equal to itself and an ordinary
            // comparison would fail on the first special value.
            ASSERT_EQ(std::memcmp(&values[size_t(row)], &raw, sizeof raw), 0) << row;
            // The flags buffer is compared only when the block is not plain. For a plain block the
            // row read is checked instead: its word must be a bare Real.
            if (!plain)
                ASSERT_EQ(flags[size_t(row)], value.GetFlags()) << row;
            else
                ASSERT_EQ(value.GetFlags(), uint32_t(ZDataValue::Real)) << row;
        }
        // Looks at the slot just after the last row; for the column cut to nothing that is the
        // first slot of the buffer.
        EXPECT_EQ(values[size_t(expectedRows)], -1.0) << "written past the rows";
        // A read from the last row on gives that row alone; from the end, none.
        if (expectedRows > 0)
            EXPECT_EQ(rows.GetPlainValues(test.readColumn, expectedRows - 1, 50, values.data(), flags.data(),
                                          plain),
                      1);
        // Starting exactly at the row count is a valid request that yields no rows. For the empty
        // column this is a read from row 0.
        EXPECT_EQ(rows.GetPlainValues(test.readColumn, expectedRows, 50, values.data(), flags.data(), plain),
                  0);
    }
}

// The calculated column's request: every aligned row once, as appended rows,
// however many alignment steps were pending; later appends follow on.
TEST_F(BundlenDTest, ARequestForAllRowsDeliversThemOnceThenAppendsFollow)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    const QUuid runA = AddRun(a, 1, 8);
    const QUuid runB = AddRun(b, 1, 6);
    ZDataBundlenD bundle(nullptr);
    // Hooked up before the inputs go in, so a notice raised during set-up would appear as an extra
    // line and fail the first comparison.
    RowNotices notices(bundle);
    SetUpInputs(bundle, 1, {TokenOf(a, runA), TokenOf(b, runB)});
    // The request is only noted here; ProcessRequest answers it. With 8 and 6 rows lined up by
    // index, the answer is rows 0 to 5 in a single notice.
    bundle.RequestAllRows(true);
    bundle.ProcessRequest();
    EXPECT_EQ(notices.lines, QStringList{QStringLiteral("0-5 class 8")});
    bundle.ProcessRequest();
    EXPECT_EQ(notices.lines.size(), 1) << "a request is answered once";

    // Input 1 is the shorter one, so appending to it lengthens the bundle: two more values bring
    // it to 8 rows and release rows 6 and 7.
    auto* edit = dynamic_cast<ZData::IDataEdit*>(bundle.GetInputDataInfo(1));
    ASSERT_NE(edit, nullptr);
    for (int i = 6; i < 8; ++i)
        ASSERT_EQ(edit->AppendData(ZDataValue(i / 10.0), ZDataValue(100.0 + i)), ZData::DataError::NoError);
    // The notice for appended rows does not arrive within the append call, so the test waits for
    // it.
    ASSERT_TRUE(WaitUntil([&] { return notices.lines.size() >= 2; }));
    // Both appends are reported in one notice, which begins right after the last row already
    // delivered.
    EXPECT_EQ(notices.lines.back(), QStringLiteral("6-7 class 8"));
    EXPECT_EQ(bundle.GetRowSource()->GetRowCount(), 8);
}

// The calculation thread reads rows while the GUI thread appends to the
// inputs' columns and the bundle aligns them by time into the inputs'
// caches: every row read is whole (run under TSan to see the locks).
TEST_F(BundlenDTest, TheRowSourceIsReadOnAnotherThreadWhileRowsAreAppended)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    // Each column starts with one row, 0 at time 0. Later rows have equal time and value, so even
    // an interpolated value must match its row number.
    const QUuid runA = AddSeries(a, 1, {0.0}, {0.0});
    const QUuid runB = AddSeries(b, 1, {0.0}, {0.0});
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 3, {TokenOf(a, runA), TokenOf(b, runB)});
    bundle.FlushAlignment();
    // Fetched once and used by the reader thread throughout, while the bundle keeps aligning new
    // rows behind it.
    const ICalcRowSource* rows = bundle.GetRowSource();

    // These three are the test's own data shared between the threads, and atomic for that reason.
    // Wrong values are counted on the reader and judged on the test's thread.
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    // QThread::create hands over a thread the caller must delete, hence the unique_ptr. The lambda
    // refers to locals of the test, so the thread has to finish before they go.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        std::vector<double> values(4096);
        std::vector<uint32_t> flags(4096);
        while (!done.load()) {
            // Taken before the columns are read. Rows are only ever added here, so the count can
            // be out of date but not too large.
            const int count = rows->GetRowCount();
            for (int column = 0; column < 2; ++column) {
                const int read =
                    rows->GetValues(column, 0, std::min(count, 4096), values.data(), flags.data());
                // Row i holds i in both columns.
                for (int i = 0; i < read; ++i) {
                    if (std::abs(values[size_t(i)] - i) > 1e-6)
                        ++bad;
                }
            }
            // Counts complete passes over both columns, which lets the test tell that the reader
            // has really been running.
            ++reads;
        }
    }));
    reader->start();
    auto* editA = dynamic_cast<ZData::IDataEdit*>(bundle.GetInputDataInfo(0));
    auto* editB = dynamic_cast<ZData::IDataEdit*>(bundle.GetInputDataInfo(1));
    ASSERT_NE(editA, nullptr);
    ASSERT_NE(editB, nullptr);
    // Adds rows 1 to 399 to the first one, 400 in all. Between the two appends one column is a row
    // longer than the other, a state the reader may meet.
    for (int i = 1; i < 400; ++i) {
        ASSERT_EQ(editA->AppendData(ZDataValue(double(i)), ZDataValue(double(i))), ZData::DataError::NoError);
        ASSERT_EQ(editB->AppendData(ZDataValue(double(i)), ZDataValue(double(i))), ZData::DataError::NoError);
        // Flushes at 50, 100 and so on up to 350, so alignment runs in steps while reads are under
        // way; the flush after the loop takes in the remaining rows.
        if (i % 50 == 0)
            bundle.FlushAlignment();
    }
    bundle.FlushAlignment();
    // Waits for more than 10 passes, since a reader that had hardly started would report no bad
    // values either.
    ASSERT_TRUE(WaitUntil([&] { return reads.load() > 10; }));
    // Must come before the wait: the reader loops until it sees this flag, and waiting first would
    // never end.
    done = true;
    reader->wait();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(rows->GetRowCount(), 400);
}

// ---- per-input operations of the many-input bundle ------------------------------------------------

namespace {

// Counts each selection event the bundle raises.
class SelectionCounter : public ZEventHandlerHost
{
public:
    // Counts from construction on, so it is created after the scope is set and before the
    // selection is made.
    explicit SelectionCounter(ZData::IDataBundle& bundle)
    {
        bundle.SelectionAdded.AddHandler(MakeDelegate(this, &SelectionCounter::OnAdded));
    }
    void OnAdded(ZData::IDataBundle&, ZData::ZSelectionEventArgs&) { ++added; }
    int added = 0;
};

} // namespace

TEST_F(BundlenDTest, RangeExclusionSkipsBadInputsAndGroupsWhatItMarked)
{
    TestMeasurementKind* a = AddMeasurement();
    const QUuid run = AddRun(a, 1, 10);
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 1, {TokenOf(a, run)});
    // The value is 10, the length of the run, although the bundle has a single input; the bundle
    // without inputs in the first test gives 0.
    EXPECT_EQ(bundle.GetMaxInputCount(), 10u);

    EXPECT_EQ(bundle.ExcludeRanges({}), ZData::DataError::NoError);
    EXPECT_EQ(bundle.GetInclusionStackDepth(), 0) << "an empty list pushes nothing";

    // The bad record is reported whichever comes last; the good one is marked.
    using R = ZDataBundle::RangeRecord;
    // A record holds the input, the first row and the last row. Inputs 7 and -1 do not exist;
    // trying the bad record first and then last shows that it neither stops the good one nor hides
    // its own error.
    for (const auto& records : {std::vector<R>{{7, 0, 1, false}, {0, 2, 4, false}},
                                std::vector<R>{{0, 2, 4, false}, {-1, 0, 1, false}}}) {
        const int depth = bundle.GetInclusionStackDepth();
        EXPECT_EQ(bundle.ExcludeRanges(records), ZData::DataError::InputIndexInvalid);
        // One call makes one step on the stack, whatever the number of records, so a single undo
        // takes all of its marks back.
        EXPECT_EQ(bundle.GetInclusionStackDepth(), depth + 1);
        EXPECT_TRUE(bundle.AnyExcludedInRange(0, 2, 4));
        EXPECT_FALSE(bundle.AnyExcludedInRange(0, 5, 9));
        // Rows 2 to 4 are all excluded, so none is left included; together with the check above
        // it, this rules out a partly marked range.
        EXPECT_FALSE(bundle.AnyIncludedInRange(0, 2, 4));
        EXPECT_EQ(bundle.UndoLastExclusion(), ZData::DataError::NoError);
        EXPECT_FALSE(bundle.HasExcludedData());
    }
    // Each pass undid its own step, so the stack is empty and a further undo finds no transaction.
    EXPECT_EQ(bundle.UndoLastExclusion(), ZData::DataError::TransactionIDNotFound);
}

TEST_F(BundlenDTest, TheLatestValueIsOnlyReadWhileDataAreCollected)
{
    TestMeasurementKind* a = AddMeasurement();
    const QUuid run = AddRun(a, 1, 4);
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 1, {TokenOf(a, run)});
    ZDataValue value(7.0);
    ZStringValue text;
    EXPECT_EQ(bundle.GetCollectionMode(), 0);
    EXPECT_EQ(bundle.GetInputLatestValue(0, value), ZData::DataError::ValueNotFound);
    EXPECT_EQ(bundle.GetInputLatestSample(0, text), ZData::DataError::ValueNotFound);
    // The index is checked before the collection mode: input -1 is reported as a bad index even
    // though no data are being collected.
    EXPECT_EQ(bundle.GetInputLatestValue(-1, value), ZData::DataError::InputIndexInvalid);
}

TEST_F(BundlenDTest, ASelectionOfAColumnThreeInputsShowIsAnnouncedThreeTimes)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* other = AddMeasurement();
    const QUuid run = AddRun(a, 1, 4);
    const QUuid otherRun = AddRun(other, 1, 4);
    ZDataBundlenD bundle(nullptr);
    // Inputs 0, 2 and 3 show the same column and run, while input 1 shows another sensor.
    SetUpInputs(bundle, 1, {TokenOf(a, run), TokenOf(other, otherRun), TokenOf(a, run), TokenOf(a, run)});
    const QUuid scope = QUuid::createUuid();
    // The manager is given the scope before the bundle is pointed at it, so the selection can be
    // created there.
    ZSelectionManager::Instance().AddScope(scope);
    bundle.SetSelectionScope(scope);
    SelectionCounter counter(bundle);
    ZDataToken token;
    bundle.GetInputToken(token, 0);
    ASSERT_FALSE(ZSelectionManager::Instance().CreateSelection(token, scope).isNull());
    // One selection was made, and it is announced once for each of the inputs 0, 2 and 3. Input 1
    // adds nothing.
    EXPECT_EQ(counter.added, 3);
    // The manager is one instance for the whole process, so its scopes are cleared for the tests
    // that follow.
    ZSelectionManager::Instance().RemoveAllScopes();
}

TEST_F(BundlenDTest, PerInputStateFlagsFollowTheDataSetWhileTheInputIsNotFrozen)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 1, {TokenOf(sensor, run)});
    ZDataSet* dataSet = sensor->GetDataSet(run);
    ASSERT_NE(dataSet, nullptr);

    // In these cases a follows live, b follows growing, and owner needs live and streaming
    // together: streaming alone gives nothing. The last case turns everything on but freezes the
    // input, and all three answers become false.
    struct Case
    {
        bool live, growing, streaming, frozen;
        bool a, b, owner;
    } cases[] = {
        {false, false, false, false, false, false, false}, {true, false, false, false, true, false, false},
        {false, true, false, false, false, true, false},   {true, false, true, false, true, false, true},
        {false, false, true, false, false, false, false},  {true, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        dataSet->SetLive(c.live);
        dataSet->SetGrowing(c.growing);
        sensor->streaming = c.streaming;
        bundle.SetFrozen(c.frozen, false);
        // The position of the case in the table, worked out from its address, which is why the
        // loop takes the cases by reference.
        const std::string at = std::to_string(&c - cases);
        EXPECT_EQ(bundle.InputDataSetFlagA(0), c.a) << at;
        EXPECT_EQ(bundle.InputDataSetFlagB(0), c.b) << at;
        EXPECT_EQ(bundle.InputDataSetOwnerFlag(0), c.owner) << at;
        EXPECT_EQ(
            bundle.InputDataSetOwnerFlagFor(0, ZDataToken(ZDataBundlenD::AnySourceId(), QUuid(), 0, -1)),
            c.owner)
            << at;
    }
    // Which source the token names: any, this one, another, none.
    bundle.SetFrozen(false, false);
    // Live and streaming make the owner flag true for this input, so in the checks below the
    // answer depends on the EUID alone.
    dataSet->SetLive(true);
    sensor->streaming = true;
    const auto forEuid = [&](const QUuid& euid) {
        return bundle.InputDataSetOwnerFlagFor(0, ZDataToken(euid, QUuid(), 0, -1));
    };
    EXPECT_TRUE(forEuid(sensor->GetEUID()));
    EXPECT_FALSE(forEuid(QUuid::createUuid()));
    EXPECT_FALSE(forEuid(QUuid())) << "a null EUID names an input without a source";
    // There is one input, so 1 and -1 are both out of range and answer false, even though the
    // token accepts any source.
    EXPECT_FALSE(bundle.InputDataSetFlagA(1));
    EXPECT_FALSE(
        bundle.InputDataSetOwnerFlagFor(-1, ZDataToken(ZDataBundlenD::AnySourceId(), QUuid(), 0, -1)));
    dataSet->SetLive(false);
}

TEST_F(BundlenDTest, TheLastValueAndStoredCountAreReadPerInput)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid shortRun = AddRun(sensor, 1, 4);
    const QUuid longRun = AddRun(sensor, 2, 10);
    ZDataBundlenD bundle(nullptr);
    // Two inputs on one sensor with different runs: the answers must come from each input's own
    // data set and not from the column they share.
    SetUpInputs(bundle, 1, {TokenOf(sensor, shortRun), TokenOf(sensor, longRun)});
    struct Case
    {
        int input;
        ZData::DataError error;
        double last;
        uint32_t stored;
    } cases[] = {{0, ZData::DataError::NoError, 103.0, 4},
                 {1, ZData::DataError::NoError, 109.0, 10},
                 {2, ZData::DataError::InputIndexInvalid, 0.0, 0},
                 {-1, ZData::DataError::InputIndexInvalid, 0.0, 0}};
    // Runs hold 100 plus the row number, so 4 rows end at 103 and 10 rows at 109. For a bad index
    // the stored count is 0, and the value is not looked at.
    for (const Case& c : cases) {
        ZDataValue value;
        ZStringValue text;
        EXPECT_EQ(bundle.ReadInputLastValueAt(c.input, value), c.error) << c.input;
        // The same last value read as text; it is turned back into a number below, so the test
        // does not depend on how it is formatted.
        EXPECT_EQ(bundle.ReadInputLastValue(c.input, text), c.error) << c.input;
        EXPECT_EQ(bundle.GetInputStoredCount(c.input), c.stored) << c.input;
        if (c.error == ZData::DataError::NoError) {
            EXPECT_DOUBLE_EQ(value.ToDouble(), c.last) << c.input;
            EXPECT_EQ(text.Text().toDouble(), c.last) << c.input;
        }
    }
}

TEST_F(BundlenDTest, ASelectionSetThroughAnInputReachesTheSelectionManager)
{
    TestMeasurementKind* a = AddMeasurement();
    const QUuid run = AddRun(a, 1, 10);
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 1, {TokenOf(a, run)});
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager& manager = ZSelectionManager::Instance();
    manager.AddScope(scope);
    bundle.SetSelectionScope(scope);
    ZDataToken token;
    bundle.GetInputToken(token, 0);
    const QUuid id = manager.CreateSelection(token, scope);
    ASSERT_FALSE(id.isNull());

    ZSelection selection = manager.FindSelection(id);
    // Changes the local copy only; the manager's selection keeps its old range until the bundle is
    // told to set it.
    selection.SetIndexRange(2, 5);
    bundle.SetInputSelection(3, selection, true);
    EXPECT_NE(manager.FindSelection(id).GetLowIndex(), 2u) << "a bad index changes nothing";
    bundle.SetInputSelection(0, selection, true);
    // The same call with a valid index now carries the low end, 2, through to the manager's stored
    // selection.
    EXPECT_EQ(manager.FindSelection(id).GetLowIndex(), 2u);
    EXPECT_EQ(bundle.GetInputSelectionCount(0), 1);
    manager.RemoveAllScopes();
}

// The input's selection as it is, or as the user's index-range or value-range
// selection of its column set to a new range: found in the column's set, made
// there when missing, stored only once it is set through the bundle.
TEST_F(BundlenDTest, AnInputsSelectionIsFoundOrMadeInTheBundlesScope)
{
    TestMeasurementKind* a = AddMeasurement();
    const QUuid run = AddRun(a, 1, 10);
    ZDataBundlenD bundle(nullptr);
    SetUpInputs(bundle, 1, {TokenOf(a, run)});
    EXPECT_TRUE(bundle.GetInputSelection(0, 2u, 5u).GetID().isNull()) << "no scope yet";

    const QUuid scope = QUuid::createUuid();
    ZSelectionManager& manager = ZSelectionManager::Instance();
    manager.AddScope(scope);
    bundle.SetSelectionScope(scope);
    // Without a range, the call only looks up what exists; the count of 0 on the next line
    // confirms that nothing was made.
    EXPECT_TRUE(bundle.GetInputSelection(0).GetID().isNull()) << "asking makes none";
    EXPECT_EQ(bundle.GetInputSelectionCount(0), 0);

    // The argument types choose the kind: unsigned integers ask for an index range, data values
    // for a value range.
    ZSelection byIndex = bundle.GetInputSelection(0, 2u, 5u);
    ASSERT_FALSE(byIndex.GetID().isNull());
    EXPECT_EQ(byIndex.GetType(), ZSelection::IndexRange);
    EXPECT_EQ(byIndex.GetLowIndex(), 2u);
    EXPECT_EQ(byIndex.GetHighIndex(), 5u);
    // Stores the range. Until this call the selection exists in the column's set, but its new
    // range is held by the returned copy alone.
    bundle.SetInputSelection(0, byIndex, true);
    EXPECT_EQ(bundle.GetInputSelection(0).GetID(), byIndex.GetID());
    EXPECT_EQ(bundle.GetInputSelection(0).GetLowIndex(), 2u);

    // The ends are given in reverse, 6 then 1, and come back ordered, with 1 as the low index.
    const ZSelection again = bundle.GetInputSelection(0, 6u, 1u);
    EXPECT_EQ(again.GetID(), byIndex.GetID()) << "the column's index range is found again";
    EXPECT_EQ(again.GetLowIndex(), 1u);
    EXPECT_EQ(manager.FindSelection(byIndex.GetID()).GetLowIndex(), 2u) << "not stored by asking";

    // A value range is a separate selection with its own ID, so it exists beside the index range
    // and does not replace it.
    const ZSelection byValue = bundle.GetInputSelection(0, ZDataValue(101.0), ZDataValue(104.0));
    ASSERT_FALSE(byValue.GetID().isNull());
    EXPECT_NE(byValue.GetID(), byIndex.GetID());
    EXPECT_EQ(byValue.GetType(), ZSelection::ValueRange);

    // Covers all three forms of the call with input 3, which does not exist; each gives a
    // selection with a null ID.
    for (const ZSelection& none : {bundle.GetInputSelection(3), bundle.GetInputSelection(3, 0u, 1u),
                                   bundle.GetInputSelection(3, ZDataValue(0.0), ZDataValue(1.0))})
        EXPECT_TRUE(none.GetID().isNull()) << "a bad index";
    manager.RemoveAllScopes();
}

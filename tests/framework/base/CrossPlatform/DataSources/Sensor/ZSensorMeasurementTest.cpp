/*
 * Checks how a sensor column behaves as it is bound to a hardware measurement, records runs from
 * its stream, is unbound again, and goes through save and load. The fake hardware plays the
 * sensor: a test sets its fields, binds a column, begins a recording, pushes samples in blocks and
 * then reads the run's data set back by run id. Columns that record live in the process's
 * repository, while those needed only for names, units or loading are held by the test itself. The
 * unit system is static state shared by the columns, and the base fixture puts it back to -1 after
 * each test.
 */
#include "DataStore/Contracts/IDatasheetLookup.h"
#include "fakes/ScopedDatasheetLookup.h"
#include "framework/base/CrossPlatform/DataSources/SensorTimeFixture.h"

#include <QDomDocument>
#include <cfloat>
#include <cmath>

namespace {

// A datasheet that names one unit pair for every sensor measurement.
class UnitSheet : public ZData::IDatasheetLookup
{
public:
    QDomDocument GetIndex() override { return QDomDocument(); }
    bool GetDefaultUnitTypes(int, int, int& defaultUnit, int& usDefaultUnit) const override
    {
        // The two codes differ from each other and from the 0x0102 that the hardware reports in
        // the unit system test, so the resulting unit tells which source it came from.
        defaultUnit = 0x0101;
        usDefaultUnit = 0x0104;
        return true;
    }
    bool IsSensorInGroup(int, int) override { return false; }
};

} // namespace

// Builds on the fixture that starts the repository and owns the fake hardware. The repository is
// destroyed in TearDown, before the fixture's members, so a bound column never outlives its
// measurement there.
class SensorMeasurementTest : public SensorTimeTest
{
protected:
    // A column bound to the measurement and added to the repository.
    ZSensorMeasurement* Bound(FakeStreamMeasurement& hardware)
    {
        // The column takes the hardware's id and is bound before it enters the repository.
        // Ownership then moves to the repository, and the returned pointer is valid only until
        // TearDown destroys it.
        auto column = std::make_unique<ZSensorMeasurement>(hardware.GetEUID());
        EXPECT_TRUE(column->AttachHardwareMeasurement(&hardware));
        return Add(std::move(column));
    }
    // The lookup goes by run id, so one column can hold several runs. Tests that go on to use the
    // pointer mostly assert first that it is not null.
    static ZDataSet* Run(ZDataMeasurement& column, const QUuid& runId) { return column.GetDataSet(runId); }
};

TEST_F(SensorMeasurementTest, BindingTakesUnitsAndNamesFromTheHardwareButKeepsLoadedNames)
{
    struct Case
    {
        int baseUnit;
        // A hardware unit of 0 means there is no unit to show, so the column turns its unit
        // display off. 0x0101 leaves it on.
        bool showUnits;
    } cases[] = {{0x0101, true}, {0, false}};
    for (const Case& c : cases) {
        FakeStreamMeasurement& hardware = Hardware(0.1);
        hardware.m_baseUnit = c.baseUnit;
        // This column stays on the stack and out of the repository. It is destroyed at the end of
        // the pass, while the fixture still owns the hardware it is bound to.
        ZSensorMeasurement column(hardware.GetEUID());
        ASSERT_TRUE(column.AttachHardwareMeasurement(&hardware));
        EXPECT_FALSE(column.AttachHardwareMeasurement(&hardware)) << "a second binding is refused";
        EXPECT_EQ(column.GetShowUnits(), c.showUnits) << c.baseUnit;
        EXPECT_EQ(column.GetBaseUnit(), c.baseUnit);
        EXPECT_EQ(column.GetLongName(), QStringLiteral("Position"));
        EXPECT_EQ(column.GetSymbolName(), QStringLiteral("x"));
        EXPECT_EQ(column.GetGenericType(), 3);
        EXPECT_DOUBLE_EQ(column.GetDefaultMinimumDisplayValue(), -5.0);
    }

    // A column read from a document before its hardware returns keeps its names.
    FakeStreamMeasurement& hardware = Hardware(0.1);
    // Names set before the binding stand in for names read from a document. The short name is left
    // unset on purpose, so the binding still has to fill that one from the hardware.
    ZSensorMeasurement loaded;
    loaded.SetLongName(QStringLiteral("Distance to wall"));
    loaded.SetSymbolName(QStringLiteral("d"));
    ASSERT_TRUE(loaded.AttachHardwareMeasurement(&hardware));
    EXPECT_EQ(loaded.GetLongName(), QStringLiteral("Distance to wall"));
    EXPECT_EQ(loaded.GetSymbolName(), QStringLiteral("d"));
    EXPECT_EQ(loaded.GetShortName(), QStringLiteral("Pos"));
    EXPECT_FALSE(loaded.AttachHardwareMeasurement(nullptr));
}

TEST_F(SensorMeasurementTest, UnitSystemChoosesTheDatasheetsDefaultUnit)
{
    UnitSheet sheet;
    // Declared after the sheet and therefore destroyed before it, so the sheet is still alive for
    // as long as the lookup object refers to it.
    ScopedDatasheetLookup lookup(&sheet);
    struct Case
    {
        int system;
        // System -1 ignores the datasheet and takes the hardware's own 0x0102, 0 takes the sheet's
        // default 0x0101, and 1 takes its US default 0x0104.
        int unit;
    } cases[] = {{-1, 0x0102}, {0, 0x0101}, {1, 0x0104}};
    for (const Case& c : cases) {
        // The system is set before the column is made and bound, because the binding is the step
        // that brings in the default unit.
        ZSensorMeasurement::SetUnitSystem(c.system);
        FakeStreamMeasurement& hardware = Hardware(0.1);
        hardware.m_defaultUnit = 0x0102;
        ZSensorMeasurement column(hardware.GetEUID());
        ASSERT_TRUE(column.AttachHardwareMeasurement(&hardware));
        EXPECT_EQ(column.GetDefaultUnit(), c.unit) << "unit system " << c.system;
    }
}

TEST_F(SensorMeasurementTest, TriggerTimesSnapToTheSampleGridInSignedArithmetic)
{
    struct Case
    {
        // The time is rounded to the nearest multiple of the period: 1.26 / 0.25 = 5.04 gives 5
        // steps, or 1.25, and 1.2 / 0.25 = 4.8 also gives 5. Negative times round the same way, so
        // -5.04 becomes -5 and -0.4 becomes 0. A period of 0 has no grid, and the time comes back
        // unchanged.
        double t, period, snapped;
    } cases[] = {{1.26, 0.25, 1.25}, {1.2, 0.25, 1.25}, {-1.26, 0.25, -1.25},
                 {-0.1, 0.25, 0.0},  {0.37, 0.0, 0.37}, {-7.0, 0.5, -7.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZSensorMeasurement::SnapToPeriod(c.t, c.period), c.snapped)
            << c.t << " / " << c.period;
}

TEST_F(SensorMeasurementTest, ATriggerTimeStartsTheRunOnTheNearestSample)
{
    struct Case
    {
        double trigger;
        // The trigger after snapping to the 0.25 grid. 1.2 lies before its sample and 1.26 after
        // it, yet both start the run at 1.25, while 0.1 falls back to 0.
        double firstKept;
    } cases[] = {{1.26, 1.25}, {1.2, 1.25}, {0.1, 0.0}};
    for (const Case& c : cases) {
        FakeStreamMeasurement& hardware = Hardware(0.25);
        ZSensorMeasurement* column = Bound(hardware);
        const QUuid runId = QUuid::createUuid();
        // Samples flow before the trigger; the trigger keeps those from its time on.
        ASSERT_EQ(column->BeginRecording(runId, 1, 1, 4, 0.0, false, 0.0, true), 4);
        // Twelve samples at 0, 0.25 and so on up to 2.75 arrive before the trigger time is known,
        // so the column has to hold them and drop the early ones afterwards.
        hardware.SendGrid(0, 12);
        column->SetRecordingState(c.trigger, 0.0, 1, DBL_MAX);
        ZDataSet* run = Run(*column, runId);
        ASSERT_NE(run, nullptr);
        // This must stop the test on an empty run, because calling front() on an empty vector
        // below would be undefined.
        ASSERT_GT(run->GetDataCount(), 0u) << c.trigger;
        // Times count from the start: the first kept sample is the start itself.
        EXPECT_NEAR(Stamps(*run).front(), 0.0, 1e-9) << c.trigger;
        // For a trigger of 1.26 the first kept sample is number 1.25 / 0.25 = 5, which leaves 12 -
        // 5 = 7 samples. For 0.1 it is number 0 and all 12 stay.
        EXPECT_EQ(run->GetDataCount(), uint32_t(12 - std::lround(c.firstKept / 0.25))) << c.trigger;
        // The readings stay what the sensor measured: only the times move.
        ZDataValue first;
        ASSERT_EQ(run->GetDataAtIndex(0, first), ZData::DataError::NoError);
        // The fake's reading is half the sample number, so a run that starts at sample 5 must
        // begin with 2.5. A first reading of 0 would mean that the wrong samples were dropped.
        EXPECT_DOUBLE_EQ(first.ToDouble(), 0.5 * std::lround(c.firstKept / 0.25)) << c.trigger;
        column->EndRecording();
    }
}

TEST_F(SensorMeasurementTest, BlocksGrowTheRunsDataSetAndAnUnplugKeepsEverySample)
{
    FakeStreamMeasurement& hardware = Hardware(0.1);
    ZSensorMeasurement* column = Bound(hardware);
    const QUuid runId = QUuid::createUuid();
    ASSERT_EQ(column->BeginRecording(runId, 1, 1, 1, 0.0, false, 0.0, true), 1);
    ZDataSet* run = Run(*column, runId);
    ASSERT_NE(run, nullptr);
    // Recording is what subscribes the column to the stream. The count is back at 0 once
    // EndRecording has run, as the end of this test checks on the second measurement.
    EXPECT_EQ(hardware.GetStreamListeners(), 1);
    for (int block = 0; block < 3; ++block) {
        // Each block starts where the previous one ended, at sample 0, 50 and 100, so the three
        // blocks form one unbroken grid and the count goes 50, 100, 150.
        hardware.SendGrid(block * 50, 50);
        EXPECT_EQ(run->GetDataCount(), uint32_t(50 * (block + 1)));
    }
    hardware.Send({}, {});
    EXPECT_EQ(run->GetDataCount(), 150u) << "an empty block adds nothing";

    // Unplugged mid-run: the stream goes, the repository unbinds the column.
    hardware.Unplug();
    // The unbinding happens while the recording is still open. The data set belongs to the column
    // and not to the hardware, so the pointer in run stays usable.
    column->DetachHardwareMeasurement();
    column->UpdateRecordingState(QUuid::createUuid(), 1, 9, 1);
    EXPECT_EQ(column->CountDataSets(13), 1) << "nothing made without hardware";
    column->EndRecording();
    EXPECT_EQ(run->GetDataCount(), 150u);
    // The samples are numbered 0 to 149, so the last reading is 74.5. Checking the value as well
    // as the count shows that the tail of the last block survived.
    EXPECT_EQ(datasettest::DependentValues(*run).back(), 149 * 0.5);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    column->Save(element);
    // The long name came from the hardware and nobody changed it, so losing the hardware must not
    // make it look like a rename.
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("LongNameDiffers")));
    ZDataValue minimum, maximum;
    EXPECT_EQ(column->GetValueRange(minimum, maximum), ZData::DataError::NoDataConnection);

    // Plugged in again: the same column records the next run.
    FakeStreamMeasurement& again = Hardware(0.1);
    // The new measurement takes over the old id and so stands for the same sensor. The binding is
    // accepted because the detach above released the first one.
    again.m_euid = hardware.GetEUID();
    ASSERT_TRUE(column->AttachHardwareMeasurement(&again));
    const QUuid next = QUuid::createUuid();
    ASSERT_EQ(column->BeginRecording(next, 1, 2, 1, 0.0, false, 0.0, true), 1);
    again.SendGrid(0, 50);
    EXPECT_EQ(Run(*column, next)->GetDataCount(), 50u);
    // The second run has its own data set under its own id, and the first run's samples must not
    // grow with it.
    EXPECT_EQ(run->GetDataCount(), 150u);
    column->EndRecording();
    EXPECT_EQ(again.GetStreamListeners(), 0);
}

TEST_F(SensorMeasurementTest, SavingMarksRenamedNamesAndGarbledAttributesLoadSafely)
{
    FakeStreamMeasurement& hardware = Hardware(0.1);
    ZSensorMeasurement* column = Bound(hardware);
    // Only the short name is changed away from the hardware's, so only that name may be marked as
    // different in the saved element.
    column->SetShortName(QStringLiteral("P"));
    column->SetShowChannelIDName(true);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    column->Save(element);
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("LongNameDiffers")));
    EXPECT_EQ(element.attribute(QStringLiteral("ShortNameDiffers")), QStringLiteral("TRUE"));
    EXPECT_EQ(element.attribute(QStringLiteral("ShowChannelIDName")), QStringLiteral("TRUE"));
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("RealSensorMeasurementID")));

    QDomElement garbled = document.createElement(QStringLiteral("DataSource"));
    garbled.setAttribute(QStringLiteral("ShowChannelIDName"), QStringLiteral("perhaps"));
    garbled.setAttribute(QStringLiteral("RealSensorMeasurementID"), QStringLiteral("not an id"));
    garbled.setAttribute(QStringLiteral("UserChangedDigitsCount"), QStringLiteral("\x01"));
    // None of the three texts is a valid value. Loading has to fall back to false for the flags
    // and to a null id, without failing.
    ZSensorMeasurement loaded;
    loaded.Load(garbled);
    EXPECT_FALSE(loaded.GetShowChannelIDName());
    EXPECT_TRUE(loaded.GetRealMeasurementEUID().isNull());
    EXPECT_FALSE(loaded.GetUserChangedDigitsCount());
}

TEST_F(SensorMeasurementTest, ConfigurationOfUnitsIsRefusedForOrdinarySensors)
{
    FakeStreamMeasurement& ordinary = Hardware(0.1);
    ZSensorMeasurement* column = Bound(ordinary);
    // The setter reports nothing, so the refusal shows only in the column still having no custom
    // unit string.
    column->SetCustomUnitString(QStringLiteral("furlong"), 0);
    EXPECT_FALSE(column->HasCustomUnitString());
    EXPECT_FALSE(column->CanSetUnit());

    // Configurability follows from the sensor and measurement ids that the hardware reports. The
    // same call that was ignored above takes effect here.
    FakeStreamMeasurement& configurable = Hardware(0.1, ZSensorMeasurement::ConfigurableSensorId,
                                                   ZSensorMeasurement::ConfigurableMeasurementId);
    ZSensorMeasurement* own = Bound(configurable);
    EXPECT_TRUE(own->CanSetUnit());
    own->SetCustomUnitString(QStringLiteral("furlong"), 0);
    EXPECT_TRUE(own->HasCustomUnitString());
}

TEST_F(SensorMeasurementTest, ChannelSymbolDecorationRaisesANameEventOfKindThree)
{
    FakeStreamMeasurement& hardware = Hardware(0.1);
    ZSensorMeasurement* column = Bound(hardware);
    // Set before the log is attached, so an event raised by this change cannot be counted with the
    // ones under test.
    column->SetSensorName(QStringLiteral("CH1"));
    SourceEventLog log(*column);
    column->SetShowChannelIDInSymbol(true);
    ASSERT_EQ(log.lines.size(), 1);
    // The old and new symbol in the event are both x, since the stored symbol does not change.
    // Only the display symbol gains the decoration, and listeners that show it need the event to
    // refresh.
    EXPECT_TRUE(log.lines.front().startsWith(QStringLiteral("name 3 x->x")))
        << log.lines.front().toStdString();
    EXPECT_NE(column->GetDisplaySymbolName(), QStringLiteral("x"));
    // Setting the flag to the value it already has must stay silent.
    column->SetShowChannelIDInSymbol(true);
    EXPECT_EQ(log.lines.size(), 1);
}

// A run recorded from the sensor holds the values as the sensor gave them and
// is made for the span of values its measurement can give; a span that is no
// positive finite number gives the run no fixed range. A data set made by
// hand in the same column is neither.
TEST_F(SensorMeasurementTest, RecordedRunsAreRawAndSpanTheMeasurementsRange)
{
    struct Case
    {
        const char* name;
        double minimum;
        double maximum;
        bool hasRange;
        double range;
    };
    const Case cases[] = {
        {"a range", -2.0, 6.0, true, 8.0},
        {"no range", 0.0, 0.0, false, 0.0},
        {"reversed", 5.0, -5.0, false, 0.0},
        {"unbounded", -HUGE_VAL, 10.0, false, 0.0},
    };
    // The range is maximum minus minimum: 6 - (-2) = 8 is kept, while 0, -10 and infinity are each
    // turned into no fixed range with a value of 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStreamMeasurement& hardware = Hardware(0.1);
        hardware.m_minimum = c.minimum;
        hardware.m_maximum = c.maximum;
        ZSensorMeasurement* column = Bound(hardware);
        const QUuid runId = QUuid::createUuid();
        ASSERT_EQ(column->BeginRecording(runId, 1, 1, 1, 0.0, false, 0.0, true), 1);
        hardware.SendGrid(0, 20);
        column->EndRecording();
        const ZData::IDataInfo* run = column->GetDataSetInfo(runId);
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(run->IsRawData());
        EXPECT_EQ(run->HasFixedRange(), c.hasRange);
        EXPECT_DOUBLE_EQ(run->GetFixedRange(), c.range);

        QUuid made;
        // The typed set goes into the very column that has just recorded, which shows that being
        // raw and having a range belong to the data set and not to the column.
        column->CreateDataSet(made, QStringLiteral("Typed %1"), 7, 1);
        const ZData::IDataInfo* typed = column->GetDataSetInfo(made);
        ASSERT_NE(typed, nullptr);
        EXPECT_FALSE(typed->IsRawData());
        EXPECT_FALSE(typed->HasFixedRange());
    }
}

// A document's runs of a sensor column are raw when read back; the range
// comes with the measurement the column is bound to afterwards.
TEST_F(SensorMeasurementTest, RunsReadFromADocumentAreRawAndTakeTheRangeOnBinding)
{
    FakeStreamMeasurement& hardware = Hardware(0.1);
    hardware.m_minimum = 0.15;
    hardware.m_maximum = 6.0;
    ZSensorMeasurement* column = Bound(hardware);
    const QUuid runId = QUuid::createUuid();
    ASSERT_EQ(column->BeginRecording(runId, 1, 1, 1, 0.0, false, 0.0, true), 1);
    hardware.SendGrid(0, 20);
    column->EndRecording();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    column->Save(element);

    // The reread column is kept outside the repository, next to the original one with the same id,
    // and starts without any hardware.
    auto reread = std::make_unique<ZSensorMeasurement>(hardware.GetEUID());
    reread->Load(element);
    const ZData::IDataInfo* run = reread->GetDataSetInfo(runId);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->IsRawData());
    EXPECT_FALSE(run->HasFixedRange()) << "no measurement to give a range yet";
    FakeStreamMeasurement& again = Hardware(0.1);
    again.m_euid = hardware.GetEUID();
    again.m_minimum = 0.15;
    again.m_maximum = 6.0;
    ASSERT_TRUE(reread->AttachHardwareMeasurement(&again));
    // The pointer was fetched before the binding, so the range of 6.0 - 0.15 = 5.85 must reach
    // data sets that already exist and not just runs recorded later.
    EXPECT_DOUBLE_EQ(run->GetFixedRange(), 5.85);
    // The repository does not know this column and cannot unbind it, so the test does so itself.
    reread->DetachHardwareMeasurement();
}

/*
 * Checks how a measurement's user calibration maps raw values, keeps its points and polynomial
 * corrections, and exchanges them with a sensor and a saved document. A test builds a sensor from
 * datasheet XML through the fixture, changes the calibration through its interface, then feeds
 * little-endian records to the decoder and compares what measurement 1 gives. The fake device
 * records what would be sent to hardware, and the listener gathers decoded values and change
 * events. Both collect over a whole test, so a test clears the event list before the step it wants
 * to see alone. The sensor has to be built first, because the other helpers look up its
 * measurement 1.
 */
#include "Hardware/Macros/LinearCalibration.h"
#include "Hardware/Macros/PolynomialCalibrationBlock.h"
#include "HardwareInterfaces/PolynomialCalibrationChangedEventArgs.h"
#include "MeasurementFixture.h"
#include "support/MessageCapture.h"

#include <QtEndian>

#include <cmath>
#include <functional>

namespace {

using Kind = Zuzer::PolynomialCalibrationChangedEventArgs;

// Packs the values as 8-byte little-endian doubles whatever the host's byte order, so two values
// give the 16 bytes of one record for the two raw readers.
QByteArray DoubleBytes(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (const double value : values) {
        char field[8];
        qToLittleEndian<double>(value, field);
        bytes.append(field, 8);
    }
    return bytes;
}

// Stands in for a client of both events. It copies what it needs out of the arguments during the
// call, so tests can compare plain vectors afterwards.
struct Listener : ZEventHandlerHost
{
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        // Each record takes two entries and the value is the second, so record 3 is read from
        // index 7.
        for (int i = 0; i < args.GetRecordCount(); ++i)
            values.push_back(args.GetRecords()[2 * i + 1]);
    }
    void OnChanged(Zuzer::IZuzer&, Zuzer::PolynomialCalibrationChangedEventArgs& args)
    {
        // The event is reduced to kind, first value and second value, so that a whole sequence of
        // events can be compared in one expectation.
        changes.push_back({args.GetChangeKind(), args.GetFirstValue(), args.GetSecondValue()});
        calibrations.push_back(args.GetCalibration());
    }
    std::vector<double> values;
    std::vector<std::array<int, 3>> changes;
    // Not owned; kept to compare addresses, which shows which calibration object an event came
    // from.
    std::vector<Zuzer::ICalibration*> calibrations;
};

// A raw double (measurement 0, internal), a second raw double in degrees
// Celsius (measurement 2, internal: the reference of polynomial corrections)
// and the measurement under test (1) over them.
QString OverTwoReaders(const QString& measurement)
{
    // The two readers of 8 bytes each fix the record layout Map relies on: input first, reference
    // second.
    return QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                          "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\" "
                          "UnitType=\"C\"/>") +
           measurement;
}

// The parameters are the points (0, 0) and (5, 100), a slope of 20, so a raw 2.5 gives 50. The
// second and fourth flags are set, which gives point mode 1.
const QString kTwoPoint = QStringLiteral(
    "<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,0,5,100\" CalFlags=\"0,1,0,1\"/>");
// The conversion with 1,0 passes the input through unchanged, so any difference between input and
// result comes from the polynomial correction. The 2 after the colon names the reference
// measurement.
const QString kPolynomial =
    QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\" UnitType=\"C\" "
                   "UserCalType=\"Polynomial:2\"/>");

// Shared by the plain and the parameterized tests. Calibrated has to come before Map and
// Calibration, since it makes the sensor they work on and attaches the listener Map reads from.
class CalibrationTest : public MeasurementTest
{
protected:
    // Builds a sensor with the given measurement over the two readers, connects it to the fake
    // device on channel 1 and attaches the listener to both events. The other sensor id used with
    // it is 263, in the test of the slot block.
    FakeMeasurementSensor& Calibrated(const QString& measurement, int sensorId = 5000)
    {
        FakeMeasurementSensor& sensor = Sensor(OverTwoReaders(measurement), sensorId);
        // An ASSERT would need to return without a value, which a function returning a reference
        // cannot do, so a refused datasheet is recorded as a failure and the code goes on.
        EXPECT_TRUE(sensor.accepted);
        sensor.Configure(64, true);
        sensor.device = &device;
        sensor.firstChannel = 1;
        sensor.Measurement(1)->NewData.AddHandler(MakeDelegate(&listener, &Listener::OnNewData));
        hardware->PolynomialCalibrationChanged.AddHandler(MakeDelegate(&listener, &Listener::OnChanged));
        return sensor;
    }
    // The values measurement 1 gives for records of (input 0, reference 2).
    std::vector<double> Map(FakeMeasurementSensor& sensor,
                            const std::vector<std::pair<double, double>>& records)
    {
        // Earlier results are dropped, so a test can call this after each change of the
        // calibration and see just the new values. The recorded change events stay.
        listener.values.clear();
        QByteArray bytes;
        for (const auto& record : records)
            bytes += DoubleBytes({record.first, record.second});
        // The listener has to be called before Decode returns, because its values are handed back
        // right after.
        sensor.Decode(bytes, 0.0);
        return listener.values;
    }
    // Dereferences without a check, so it needs a sensor whose measurement 1 has a calibration
    // object. The datasheet without any user calibration is tested through here too and answers
    // with type 0.
    static Zuzer::ICalibration& Calibration(FakeMeasurementSensor& sensor)
    {
        return *sensor.Measurement(1)->GetCalibration();
    }

    // The sensor holds a plain pointer to this device. Tests change its fields to play another
    // interface or a failing read, and set the sensor's pointer to null to play a missing device.
    FakeSensorDevice device;
    Listener listener;
};

// A datasheet measurement with the calibration type and point mode expected of it.
struct KindCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    QString measurement;
    int type;
    int pointMode;
};

class CalibrationKindTest : public CalibrationTest, public ::testing::WithParamInterface<KindCase>
{
};

// Nothing is calibrated here: both answers have to follow from the datasheet text alone.
TEST_P(CalibrationKindTest, TheDatasheetChoosesTheKindAndThePointMode)
{
    Zuzer::ICalibration& calibration = Calibration(Calibrated(GetParam().measurement));
    EXPECT_EQ(calibration.GetCalibrationType(), GetParam().type);
    EXPECT_EQ(calibration.GetCalibrationPointMode(), GetParam().pointMode);
}

// With four flags, the second and fourth decide the point mode: both give 1, the second alone 2,
// the fourth alone 3. The first and third are set in the case that gives 2 and do not change it.
// With just two flags the mode is 0, although the second is set.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CalibrationKindTest,
    ::testing::Values(
        KindCase{"TwoPointBothFlags", kTwoPoint, 1, 1},
        KindCase{"TwoPointSecondFlag",
                 QStringLiteral("<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" CalFlags=\"1,1,1,0\"/>"),
                 1, 2},
        KindCase{"TwoPointFourthFlag",
                 QStringLiteral("<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" CalFlags=\"0,0,0,1\"/>"),
                 1, 3},
        KindCase{"TwoPointWithoutFourFlags",
                 QStringLiteral("<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" CalFlags=\"1,1\"/>"), 1,
                 0},
        KindCase{"Factory", QStringLiteral("<Measurement ID=\"1\" Type=\"FactoryCal\" Inputs=\"0\"/>"), 8, 0},
        KindCase{"Polynomial", kPolynomial, 48, 0},
        KindCase{
            "Ysi",
            QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" UserCalType=\"Ysi\"/>"),
            128, 3},
        KindCase{"Constant",
                 QStringLiteral(
                     "<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" UserCalType=\"Constant\"/>"),
                 256, 0},
        KindCase{"None", QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\"/>"), 0, 0}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// One mapping to check. The records are pairs of input and reference, and each has one expected
// value at the same index.
struct MapCase
{
    const char* name;
    QString measurement;
    // Runs after the sensor is set up and before the records are decoded, to set points, an offset
    // or a correction.
    std::function<void(NorvaMeasurement&)> prepare;
    std::vector<std::pair<double, double>> records;
    std::vector<double> expected;
};

class CalibrationMapTest : public CalibrationTest, public ::testing::WithParamInterface<MapCase>
{
};

// Goes through the decoder rather than calling the calibration directly, so conversion, offset and
// correction are checked in the form a client receives.
TEST_P(CalibrationMapTest, EachKindMapsItsValuesOnTheDecodePath)
{
    FakeMeasurementSensor& sensor = Calibrated(GetParam().measurement);
    GetParam().prepare(*sensor.Measurement(1));
    const std::vector<double> values = Map(sensor, GetParam().records);
    // Stops here if the counts differ, since the loop below indexes both vectors with the same
    // number.
    ASSERT_EQ(values.size(), GetParam().expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i], GetParam().expected[i]) << i;
}

// The two-point line has slope 20 and goes on beyond its points, so -1 gives -20. The offset is
// added: 1 with -2 gives -1. A polynomial is evaluated at the reference and subtracted from the
// input. Ysi and Constant leave the linear conversion as it is: 2 times 4 is 8, and -1 plus 1 is
// 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CalibrationMapTest,
    ::testing::Values(
        MapCase{"TwoPoint",
                kTwoPoint,
                [](NorvaMeasurement&) {},
                {{0, 0}, {2.5, 0}, {5, 0}, {-1, 0}},
                {0, 50, 100, -20}},
        MapCase{"TwoPointWithNewPoints",
                kTwoPoint,
                [](NorvaMeasurement& m) {
                    // Each point is checked against the other one's current raw value: 1 against
                    // the datasheet's 5, then 3 against the new 1. The new line is y = 10x, so 2
                    // gives 20 and 4 gives 40.
                    m.GetCalibration()->SetPoint1(1, 10);
                    m.GetCalibration()->SetPoint2(3, 30);
                },
                {{2, 0}, {4, 0}},
                {20, 40}},
        MapCase{
            "Offset",
            QStringLiteral(
                "<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\" OffsetZero=\"1\"/>"),
            [](NorvaMeasurement& m) { m.SetOffsetValue(-2); },
            {{1, 0}, {5, 0}},
            {-1, 3}},
        MapCase{"Polynomial",
                kPolynomial,
                [](NorvaMeasurement& m) {
                    // The correction is 1 + 0.5 times the reference. For input 10 and reference 4
                    // that is 3, leaving 7; for reference -2 it is 0, so input 0 stays 0. The true
                    // makes the correction active at once, without which the input would pass
                    // unchanged.
                    m.GetCalibration()->AddPolynomialCal(QStringLiteral("p"), {1, 0.5}, 0x1400, 0x1400,
                                                         QDateTime(), true, -1);
                },
                {{10, 2}, {10, 4}, {0, -2}},
                {8, 7, 0}},
        MapCase{"PolynomialAgainstAReferenceInFahrenheit",
                kPolynomial,
                [](NorvaMeasurement& m) {
                    // The reference enters in degrees Fahrenheit: 100 °C is 212 °F, not 180.
                    m.GetCalibration()->AddPolynomialCal(QStringLiteral("p"), {0, 1}, 0x1401, 0x1400,
                                                         QDateTime(), true, -1);
                },
                {{300, 100}, {300, 0}},
                {88, 268}},
        MapCase{"EightCoefficientsApply",
                kPolynomial,
                [](NorvaMeasurement& m) {
                    // The last of the eight coefficients belongs to the seventh power: for
                    // reference 2 the correction is 1 + 128 = 129, so 200 becomes 71. Dropping the
                    // last coefficient would give 199.
                    m.GetCalibration()->AddPolynomialCal(QStringLiteral("p"), {1, 0, 0, 0, 0, 0, 0, 1},
                                                         0x1400, 0x1400, QDateTime(), true, -1);
                },
                {{200, 2}},
                {200 - 1 - 128}},
        MapCase{"Ysi",
                QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"2,0\" "
                               "UserCalType=\"Ysi\"/>"),
                [](NorvaMeasurement& m) { m.GetCalibration()->SetPoint1(0, 0); },
                {{1, 0}, {4, 0}},
                {2, 8}},
        MapCase{"Constant",
                QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,1\" "
                               "UserCalType=\"Constant\"/>"),
                [](NorvaMeasurement&) {},
                {{1, 0}, {-1, 0}},
                {2, 0}}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

// Two points with the same raw value define no line, as the slope would be divided by zero. A
// refused point must leave both stored points and the mapping untouched.
TEST_F(CalibrationTest, TwoPointsWithOneRawValueAreRefused)
{
    FakeMeasurementSensor& sensor = Calibrated(kTwoPoint);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    EXPECT_FALSE(calibration.SetPoint1(5, 50)) << "the second point's raw value";
    EXPECT_FALSE(calibration.SetPoint2(0, 50)) << "the first point's raw value";
    EXPECT_FALSE(calibration.SetPoint1(std::nan(""), 1));
    // Starts from a value neither point holds. Point 1 is (0, 0), so starting from zero would hide
    // a getter that wrote nothing.
    double x = -1;
    double y = -1;
    ASSERT_TRUE(calibration.GetPoint1(x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    ASSERT_TRUE(calibration.GetPoint2(x, y));
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(y, 100.0);
    EXPECT_EQ(Map(sensor, {{2.5, 0}}), std::vector<double>{50});
}

// Setting points must not move the defaults. A restore brings back the datasheet's points, and
// whether it also reaches the sensor depends on the interface type.
TEST_F(CalibrationTest, TheDatasheetPointsAreTheDefaultsARestoreGoesBackTo)
{
    FakeMeasurementSensor& sensor = Calibrated(kTwoPoint);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    // The points (1, 1) and (2, 2) give y = x, so a raw 2.5 would give 2.5. The 50 expected after
    // the restore can therefore come just from the datasheet's points.
    ASSERT_TRUE(calibration.SetPoint1(1, 1));
    ASSERT_TRUE(calibration.SetPoint2(2, 2));
    double d[4] = {};
    ASSERT_TRUE(calibration.GetDefaultPoints(d[0], d[1], d[2], d[3]));
    EXPECT_EQ(std::vector<double>(d, d + 4), std::vector<double>({0, 0, 5, 100}));

    // On an interface whose sensors keep their calibrations, the sensor's
    // calibration is cleared too; elsewhere nothing reaches the sensor.
    device.interfaceType = 9;
    // With interface type 9 the restore still succeeds, as the points are reset locally, but no
    // command goes out and saving is refused.
    EXPECT_TRUE(calibration.RestoreDefaultCalibration());
    EXPECT_EQ(device.channelCommands, 0);
    EXPECT_FALSE(calibration.CanSaveToSensor());
    EXPECT_FALSE(calibration.SaveCalibrationToSensor());
    // With type 3 the same restore also sends one channel command, and saving becomes possible.
    device.interfaceType = 3;
    EXPECT_TRUE(calibration.RestoreDefaultCalibration());
    EXPECT_EQ(device.channelCommands, 1);
    EXPECT_EQ(Map(sensor, {{2.5, 0}}), std::vector<double>{50});
    EXPECT_TRUE(calibration.CanSaveToSensor());
    EXPECT_TRUE(calibration.SaveCalibrationToSensor());
    EXPECT_EQ(device.calibrationWrites, QVector<QByteArray>{QByteArray()})
        << "the interface gathers the rest";
    // A channel of -1 means the sensor has none. Clearing then counts as done, and the command
    // count stays at 1.
    sensor.firstChannel = -1;
    EXPECT_TRUE(calibration.ClearCalibrationOnSensor()) << "nothing to clear without a channel";
    EXPECT_EQ(device.channelCommands, 1);
}

// For this kind a point is a command to the sensor, not a change to the mapping. The raw value
// passed in plays no part in which command is sent.
TEST_F(CalibrationTest, AYsiSensorCalibratesItselfOnOneByteCommands)
{
    FakeMeasurementSensor& sensor = Calibrated(
        QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" UserCalType=\"Ysi\"/>"));
    Zuzer::ICalibration& calibration = Calibration(sensor);
    // The first point takes 0 or 100 and the second takes 100, so 50 is refused for the first and
    // 0 for the second.
    EXPECT_FALSE(calibration.SetPoint1(3, 50));
    EXPECT_FALSE(calibration.SetPoint2(3, 0));
    EXPECT_TRUE(device.memoryWrites.isEmpty()) << "a refused point sends nothing";
    EXPECT_TRUE(calibration.SetPoint1(3, 0));
    EXPECT_TRUE(calibration.SetPoint1(3, 100));
    EXPECT_TRUE(calibration.SetPoint2(3, 100));
    // The commands in call order: the first point at 0 sends "1", the first point at 100 sends
    // "0", the second point at 100 sends "2". These are text digits, one byte each.
    EXPECT_EQ(device.memoryWrites, QVector<QByteArray>({"1", "0", "2"}));
    EXPECT_EQ(device.channels, QVector<int>({1, 1, 1}));
    double x = 0;
    double y = 0;
    ASSERT_TRUE(calibration.GetPoint2(x, y));
    // The raw 3 that was passed in is not kept: the second point reads back as (100, 100).
    EXPECT_EQ(x, 100.0);
    EXPECT_EQ(y, 100.0);
    // The restore answers false, yet it still hands the sensor the command 0x30.
    EXPECT_FALSE(calibration.RestoreDefaultCalibration());
    EXPECT_EQ(sensor.oxygenCommands, std::vector<int>{0x30});
    // The same point was accepted above, so the missing device is what makes it fail now.
    sensor.device = nullptr;
    EXPECT_FALSE(calibration.SetPoint1(3, 0));
}

// The ids in use beforehand, the id asked for and the id the insert should return.
struct InsertCase
{
    const char* name;
    std::vector<int> taken;
    int requested;
    int expected;
};

class InsertTest : public CalibrationTest, public ::testing::WithParamInterface<InsertCase>
{
};

// Ids 0 to 3 are sensor slots, so a user correction can have 4 or higher. A free user id is kept
// as asked; a slot id, a negative id or a taken one is replaced by the first free id from 10
// upwards.
TEST_P(InsertTest, UserIdsAreKeptWhenFreeAndOtherwiseCountFromTen)
{
    Zuzer::ICalibration& calibration = Calibration(Calibrated(kPolynomial));
    // Inserts with explicit ids and checks each one, so that the case really starts with these ids
    // taken.
    for (const int id : GetParam().taken)
        ASSERT_EQ(calibration.AddPolynomialCal(QString(), {1}, 0x1400, 0x1400, QDateTime(), false, id), id);
    EXPECT_EQ(calibration.AddPolynomialCal(QString(), {1}, 0x1400, 0x1400, QDateTime(), false,
                                           GetParam().requested),
              GetParam().expected);
}

// With 10, 11 and 25 taken, asking for 25 passes over 10 and 11 and gives 12: the search starts at
// 10, not after the requested id.
INSTANTIATE_TEST_SUITE_P(Ids, InsertTest,
                         ::testing::Values(InsertCase{"FreeUserId", {}, 25, 25},
                                           InsertCase{"TheFirstUserId", {}, 4, 4},
                                           InsertCase{"NegativeCountsFromTen", {}, -1, 10},
                                           InsertCase{"ASensorSlotIsNoUserId", {}, 2, 10},
                                           InsertCase{"TakenSkipsTheTakenIds", {10, 11, 25}, 25, 12},
                                           InsertCase{"SlotZeroCountsFromTenToo", {}, 0, 10}),
                         [](const ::testing::TestParamInfo<InsertCase>& info) {
                             return std::string(info.param.name);
                         });

// An insert answers with the new id, or with 0 when refused. The 0 cannot be mistaken for a user
// id, since it belongs to a sensor slot.
TEST_F(CalibrationTest, ConsecutiveInsertsTakeConsecutiveIdsAndTooManyCoefficientsAreRefused)
{
    Zuzer::ICalibration& calibration = Calibration(Calibrated(kPolynomial));
    const int first = calibration.AddPolynomialCal(QString(), {1}, 0x1400, 0x1400, QDateTime(), false, -1);
    const int second = calibration.AddPolynomialCal(QString(), {1}, 0x1400, 0x1400, QDateTime(), true, -1);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 11);
    // Two events and no more: the second insert also makes its correction active, but that is
    // announced as an addition alone.
    EXPECT_EQ(listener.changes,
              (std::vector<std::array<int, 3>>{{Kind::Added, 10, 0}, {Kind::Added, 11, 0}}));
    EXPECT_EQ(calibration.GetActivePolynomialCalID(), 11);
    // The parentheses make nine coefficients of 1.0, where braces would make a list of two
    // numbers. Nine is one over the eight that are accepted, and the refused insert must not take
    // over as the active one despite the true.
    EXPECT_EQ(calibration.AddPolynomialCal(QString(), QVector<double>(9, 1.0), 0x1400, 0x1400, QDateTime(),
                                           true, -1),
              0);
    EXPECT_EQ(calibration.GetActivePolynomialCalID(), 11);
    QVector<int> ids;
    EXPECT_EQ(calibration.GetUserPolynomialCalIDs(ids), 2);
    EXPECT_EQ(ids, QVector<int>({10, 11}));
}

// An activation that fails must not leave the measurement uncorrected: the earlier correction goes
// on working, and the listener is still told about the attempt.
TEST_F(CalibrationTest, AFailedActivationKeepsTheCorrectionInForce)
{
    FakeMeasurementSensor& sensor = Calibrated(kPolynomial);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    const int good = calibration.AddPolynomialCal(QString(), {1}, 0x1400, 0x1400, QDateTime(), true, -1);
    // Inserted inactive, so that it takes effect no earlier than the activation tried below.
    const int otherUnits =
        calibration.AddPolynomialCal(QString(), {5}, 0x0500, 0x1400, QDateTime(), false, -1);
    // Drops the events of the two inserts, so that just the activation attempts are compared.
    listener.changes.clear();
    EXPECT_FALSE(calibration.SetActivePolynomialCal(otherUnits)) << "a length is no temperature";
    EXPECT_FALSE(calibration.SetActivePolynomialCal(77)) << "no such correction";
    EXPECT_EQ(calibration.GetActivePolynomialCalID(), good);
    // The constant correction of 1 is still subtracted, 10 - 1 = 9.
    EXPECT_EQ(Map(sensor, {{10, 0}}), std::vector<double>{9});
    // Failed attempts are announced too. The first value is the id asked for and the second the id
    // still active, so comparing the two values with the active id tells a client that nothing
    // changed.
    EXPECT_EQ(listener.changes, (std::vector<std::array<int, 3>>{{Kind::MadeActive, otherUnits, good},
                                                                 {Kind::MadeActive, 77, good}}));
    ASSERT_FALSE(listener.calibrations.empty());
    EXPECT_EQ(listener.calibrations.back(), &calibration);

    // Raw mode bypasses the correction without forgetting which one is active: 10 passes through
    // while it is on, and 9 comes back when it is off.
    ASSERT_TRUE(calibration.SetUseRawValuesOn());
    EXPECT_TRUE(calibration.GetUseRawValues());
    EXPECT_EQ(Map(sensor, {{10, 0}}), std::vector<double>{10});
    ASSERT_TRUE(calibration.SetUseRawValuesOff());
    EXPECT_EQ(Map(sensor, {{10, 0}}), std::vector<double>{9}) << "back without a new activation";
}

// An id to remove from a set that holds just the user correction 11, and whether that should work.
struct RemoveCase
{
    const char* name;
    int id;
    bool removed;
};

class RemoveTest : public CalibrationTest, public ::testing::WithParamInterface<RemoveCase>
{
};

// The correction is active when the removal is tried, so the mapping shows whether it survived: 9
// with it, 10 without.
TEST_P(RemoveTest, OnlyAPresentUserCorrectionIsRemovedAndOnlyThatIsAnnounced)
{
    FakeMeasurementSensor& sensor = Calibrated(kPolynomial);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    ASSERT_EQ(calibration.AddPolynomialCal(QString(), {1}, 0x1400, 0x1400, QDateTime(), true, 11), 11);
    listener.changes.clear();
    EXPECT_EQ(calibration.RemovePolynomialCal(GetParam().id), GetParam().removed);
    if (GetParam().removed) {
        // Both values are 11, as the removed correction was also the active one.
        EXPECT_EQ(listener.changes, (std::vector<std::array<int, 3>>{{Kind::Removed, 11, 11}}));
        EXPECT_EQ(Map(sensor, {{10, 0}}), std::vector<double>{10})
            << "the removed correction is no longer in force";
    } else {
        EXPECT_TRUE(listener.changes.empty());
        EXPECT_EQ(Map(sensor, {{10, 0}}), std::vector<double>{9});
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, RemoveTest,
                         ::testing::Values(RemoveCase{"ASensorSlot", 2, false},
                                           RemoveCase{"Absent", 12, false}, RemoveCase{"Present", 11, true}),
                         [](const ::testing::TestParamInfo<RemoveCase>& info) {
                             return std::string(info.param.name);
                         });

// Giving a slot a correction copies it and writes the whole block to the sensor. An invalid slot
// or source must be refused before anything is written or announced.
TEST_F(CalibrationTest, AssigningToASensorSlotCopiesAndWritesTheBlock)
{
    FakeMeasurementSensor& sensor = Calibrated(kPolynomial);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    const int id =
        calibration.AddPolynomialCal(QStringLiteral("Mine"), {1, 2}, 0x1400, 0x1400, QDateTime(), false, -1);
    listener.changes.clear();
    // The slots are numbered 0 to 3, so 4 is one past the last.
    EXPECT_FALSE(calibration.AssignPolynomialCalToSensorSlot(id, 4));
    EXPECT_FALSE(calibration.AssignPolynomialCalToSensorSlot(55, 1)) << "no such correction";
    EXPECT_FALSE(calibration.AssignPolynomialCalToSensorSlot(2, 1)) << "a slot is no source";
    EXPECT_TRUE(device.calibrationWrites.isEmpty());
    EXPECT_TRUE(listener.changes.empty());

    ASSERT_TRUE(calibration.AssignPolynomialCalToSensorSlot(id, 2));
    QString name;
    ASSERT_TRUE(calibration.GetPolynomialCalName(2, name));
    EXPECT_EQ(name, QStringLiteral("Mine"));
    ASSERT_EQ(device.calibrationWrites.size(), 1);
    // The bytes handed to the device are decoded again, which checks what the sensor would receive
    // and not just the state in memory.
    PolynomialCalibrationBlock::Slots written;
    PolynomialCalibrationBlock::Points points{};
    ASSERT_TRUE(PolynomialCalibrationBlock::Decode(device.calibrationWrites[0], written, points));
    ASSERT_TRUE(written[2]);
    EXPECT_EQ(written[2]->coefficients, std::vector<double>({1, 2}));

    // A source of -1 empties the slot. That is a change like any other: the block is written again
    // and an event is raised with -1 as the id.
    ASSERT_TRUE(calibration.AssignPolynomialCalToSensorSlot(-1, 2));
    ASSERT_TRUE(PolynomialCalibrationBlock::Decode(device.calibrationWrites.last(), written, points));
    // The variable still held slot 2 from the first decode, so this also needs Decode to empty a
    // slot that the block does not fill.
    EXPECT_FALSE(written[2]);
    EXPECT_EQ(listener.changes, (std::vector<std::array<int, 3>>{{Kind::AssignedToSensorSlot, id, 2},
                                                                 {Kind::AssignedToSensorSlot, -1, 2}}));
    sensor.device = nullptr;
    EXPECT_FALSE(calibration.AssignPolynomialCalToSensorSlot(id, 1));
}

// Covers the descriptive data of corrections and, at the end, a measurement without a polynomial
// set, where each query answers 0 or false.
TEST_F(CalibrationTest, NamesUnitsAndDatesOfCorrections)
{
    // The template is static and so shared by all measurements; it is set back at the end, like
    // the text for a missing unit.
    NorvaMeasurement::SetSensorSlotNameTemplate(QStringLiteral("Slot %1"));
    FakeMeasurementSensor& sensor = Calibrated(kPolynomial);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    const QDateTime created(QDate(2024, 5, 6), QTime(7, 8, 9));
    const int id = calibration.AddPolynomialCal(QStringLiteral("A"), {1}, 0x1401, 0x1400, created, false, -1);
    QString name;
    // Slot 3 holds nothing, so its name is made from the template and the slot number. Id 7 is a
    // user id that is not present and has neither a name to read nor one to set.
    ASSERT_TRUE(calibration.GetPolynomialCalName(3, name));
    EXPECT_EQ(name, QStringLiteral("Slot 3"));
    EXPECT_FALSE(calibration.GetPolynomialCalName(7, name));
    EXPECT_FALSE(calibration.SetPolynomialCalName(7, QStringLiteral("B")));
    ASSERT_TRUE(calibration.SetPolynomialCalName(id, QStringLiteral("B")));
    ASSERT_TRUE(calibration.GetPolynomialCalName(id, name));
    EXPECT_EQ(name, QStringLiteral("B"));
    int independent = 0;
    int dependent = 0;
    ASSERT_TRUE(calibration.GetPolynomialUnits(id, independent, dependent));
    EXPECT_EQ(independent, 0x1401);
    QDateTime when;
    ASSERT_TRUE(calibration.GetPolynomialDateTime(id, when));
    EXPECT_EQ(when, created);
    QVector<int> slotIds;
    EXPECT_EQ(calibration.GetSensorSlotIDs(slotIds), 4);
    EXPECT_EQ(slotIds, QVector<int>({0, 1, 2, 3}));
    // False asks for the unit of the measurement itself, true for the unit of its input. A custom
    // unit replaces the first.
    EXPECT_EQ(calibration.GetUnitName(false), QStringLiteral("°C"));
    NorvaMeasurement::SetNoUnitText(QStringLiteral("none"));
    EXPECT_EQ(calibration.GetUnitName(true), QStringLiteral("none")) << "the reader has no unit";
    calibration.SetCustomUnit(QStringLiteral("widgets"));
    EXPECT_EQ(calibration.GetUnitName(false), QStringLiteral("widgets"));
    NorvaMeasurement::SetNoUnitText(QString());
    NorvaMeasurement::SetSensorSlotNameTemplate(QString());

    // Without a set, nothing.
    Zuzer::ICalibration& plain = Calibration(Calibrated(kTwoPoint));
    // The two-point kind has no slots to list, not even empty ones.
    EXPECT_EQ(plain.GetSensorSlotIDs(slotIds), 0);
    EXPECT_EQ(plain.AddPolynomialCal(QString(), {1}, 0, 0, QDateTime(), true, -1), 0);
    EXPECT_FALSE(plain.SetUseRawValuesOn());
}

// Saves a set, loads it into a second sensor and compares. User corrections, the active id and raw
// mode travel in the document; the contents of sensor slots do not.
TEST_F(CalibrationTest, TheSavedFormKeepsUserCorrectionsAndTheirCoefficientsExactly)
{
    FakeMeasurementSensor& sensor = Calibrated(kPolynomial);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    // The 250 milliseconds have to survive the round trip, because the loaded date is compared for
    // equality.
    const QDateTime created(QDate(2024, 5, 6), QTime(7, 8, 9, 250));
    // Neither 0.1 nor 1e-15 is exact in binary, so a text form with too few digits would read back
    // as a different double.
    calibration.AddPolynomialCal(QStringLiteral("Four"), {0.1, 1e-15}, 0x1400, 0x1400, created, false, 4);
    const int ten =
        calibration.AddPolynomialCal(QStringLiteral("Ten"), {2, -0.5}, 0x1401, 0x1400, created, true, -1);
    calibration.SetUseRawValuesOn();
    // A sensor slot, as the sensor's block fills it.
    PolynomialCalibrationBlock::Slots sensorSlots;
    // Puts a correction in slot 1 through the device's block, so that the check on the saved ids
    // has a slot entry to leave out.
    sensorSlots[1] = PolynomialCalibration{QStringLiteral("S"), created, 0x1400, 0x1400, {3}};
    device.calibrationBlock = PolynomialCalibrationBlock::Encode(sensorSlots, std::nullopt);
    ASSERT_TRUE(sensor.Measurement(1)->ReadPolynomialCalsFromSensor());

    QDomDocument document;
    QDomElement saved = document.createElement(QStringLiteral("Measurement"));
    ASSERT_TRUE(sensor.Measurement(1)->Save(saved));
    QStringList ids;
    QStringList coefficients;
    // Collects ids and coefficients in document order, so the expectations below also fix the
    // order of the elements.
    for (QDomElement child = saved.firstChildElement(QStringLiteral("PolynomialCal")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("PolynomialCal"))) {
        ids << child.attribute(QStringLiteral("ID"));
        coefficients << child.attribute(QStringLiteral("Coefficients"));
    }
    EXPECT_EQ(ids, QStringList({"4", "10"})) << "every user id, none of the sensor's";
    EXPECT_EQ(coefficients, QStringList({"0.1,1e-15", "2,-0.5"}));
    EXPECT_EQ(saved.attribute(QStringLiteral("ActivePolynomialCalID")), QStringLiteral("10"));
    EXPECT_EQ(saved.attribute(QStringLiteral("UseRawValues")), QStringLiteral("TRUE"));

    // This sensor gets no device from the test, so what it knows afterwards comes from its
    // datasheet and the document.
    FakeMeasurementSensor& loaded = Sensor(OverTwoReaders(kPolynomial));
    loaded.Configure(8, true);
    ASSERT_TRUE(loaded.Measurement(1)->Load(saved));
    Zuzer::ICalibration& back = *loaded.Measurement(1)->GetCalibration();
    QVector<double> read;
    ASSERT_TRUE(back.GetPolynomialCoefficients(4, read));
    EXPECT_EQ(read, QVector<double>({0.1, 1e-15}));
    QDateTime when;
    ASSERT_TRUE(back.GetPolynomialDateTime(ten, when));
    EXPECT_EQ(when, created);
    EXPECT_EQ(back.GetActivePolynomialCalID(), ten);
    EXPECT_TRUE(back.GetUseRawValues());
    EXPECT_FALSE(back.GetPolynomialCoefficients(1, read)) << "the sensor slots come from the sensor";
}

// Without any correction elements the loader also ignores the active id and raw mode, so a
// document that holds none cannot disturb an existing set.
TEST_F(CalibrationTest, ASavedFormWithoutCorrectionsLeavesTheSetAsItWas)
{
    FakeMeasurementSensor& sensor = Calibrated(kPolynomial);
    Zuzer::ICalibration& calibration = Calibration(sensor);
    const int id = calibration.AddPolynomialCal(QString(), {1}, 0x1400, 0x1400, QDateTime(), true, -1);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Measurement"));
    // Id 99 exists nowhere; taking it over would leave the set pointing at a missing correction.
    element.setAttribute(QStringLiteral("ActivePolynomialCalID"), 99);
    element.setAttribute(QStringLiteral("UseRawValues"), QStringLiteral("TRUE"));
    ASSERT_TRUE(sensor.Measurement(1)->Load(element));
    EXPECT_EQ(calibration.GetActivePolynomialCalID(), id);
    EXPECT_FALSE(calibration.GetUseRawValues());

    // Bad numbers and sensor-slot ids in a document.
    QDomElement bad = document.createElement(QStringLiteral("PolynomialCal"));
    // Id 1 is a sensor slot, so this element has to be skipped although its coefficient is valid.
    bad.setAttribute(QStringLiteral("ID"), QStringLiteral("1"));
    bad.setAttribute(QStringLiteral("Coefficients"), QStringLiteral("5"));
    element.appendChild(bad);
    QDomElement odd = document.createElement(QStringLiteral("PolynomialCal"));
    odd.setAttribute(QStringLiteral("ID"), QStringLiteral("20"));
    // 5120 is 0x1400 in decimal, the unit the other corrections here use, so this one can be
    // activated.
    odd.setAttribute(QStringLiteral("DepUnits"), QStringLiteral("5120"));
    odd.setAttribute(QStringLiteral("IndUnits"), QStringLiteral("5120"));
    // The empty part is dropped, while "x" and "nan" each become 0. Four parts therefore give the
    // three coefficients 0, 2, 0, and the 2 moves up to the first power.
    odd.setAttribute(QStringLiteral("Coefficients"), QStringLiteral("x,,2,nan"));
    element.appendChild(odd);
    element.setAttribute(QStringLiteral("ActivePolynomialCalID"), 20);
    ASSERT_TRUE(sensor.Measurement(1)->Load(element));
    QVector<double> read;
    EXPECT_FALSE(calibration.GetPolynomialCoefficients(1, read));
    ASSERT_TRUE(calibration.GetPolynomialCoefficients(20, read));
    EXPECT_EQ(read, QVector<double>({0, 2, 0}));
    EXPECT_EQ(calibration.GetActivePolynomialCalID(), 20);
}

// A slot whose coefficient count is not usable keeps what the set held before, and a block that
// cannot be read leaves the set alone.
TEST_F(CalibrationTest, TheSensorsBlockFillsTheSlotsItHoldsAndNothingElse)
{
    FakeMeasurementSensor& sensor = Calibrated(kPolynomial, 263);
    NorvaMeasurement& m = *sensor.Measurement(1);
    Zuzer::ICalibration& calibration = *m.GetCalibration();
    // What the set held before: slots 1 and 2.
    PolynomialCalibrationBlock::Slots before;
    // Slots 1 and 2 start with values that differ from the 7 sent later, so it shows whether the
    // second block overwrote them.
    before[1] = PolynomialCalibration{QStringLiteral("one"), QDateTime(), 0x1400, 0x1400, {1}};
    before[2] = PolynomialCalibration{QStringLiteral("two"), QDateTime(), 0x1400, 0x1400, {2}};
    device.calibrationBlock = PolynomialCalibrationBlock::Encode(before, std::nullopt);
    ASSERT_TRUE(m.ReadPolynomialCalsFromSensor());

    // The sensor's block: slot 0 with two coefficients, slot 1 count 0, slot 2 count 9.
    PolynomialCalibrationBlock::Slots now;
    now[0] = PolynomialCalibration{QStringLiteral("zero"), QDateTime(), 0x1400, 0x1400, {4, 5}};
    now[1] = PolynomialCalibration{QStringLiteral("x"), QDateTime(), 0x1400, 0x1400, {7}};
    now[2] = now[1];
    QByteArray block =
        PolynomialCalibrationBlock::Encode(now, PolynomialCalibrationBlock::Points{1, 2, 3, 4});
    // Slots start after 8 bytes and take 112 bytes each, with a 16-bit little-endian count 4 bytes
    // in. The count of slot 1 is at 8 + 112 + 4 = 124 and that of slot 2 at 236. One becomes 0 and
    // the other 9, over the limit of eight, so neither slot is taken.
    qToLittleEndian<quint16>(0, block.data() + 8 + 112 + 4);
    qToLittleEndian<quint16>(9, block.data() + 8 + 224 + 4);
    device.calibrationBlock = block;
    ASSERT_TRUE(m.ReadPolynomialCalsFromSensor());
    QVector<double> read;
    ASSERT_TRUE(calibration.GetPolynomialCoefficients(0, read));
    EXPECT_EQ(read, QVector<double>({4, 5}));
    ASSERT_TRUE(calibration.GetPolynomialCoefficients(1, read));
    EXPECT_EQ(read, QVector<double>{1});
    ASSERT_TRUE(calibration.GetPolynomialCoefficients(2, read));
    EXPECT_EQ(read, QVector<double>{2});
    EXPECT_EQ(device.channels.last(), 1);

    // Another magic changes nothing; a short block or a failed read is a failure.
    block[0] = '\x01';
    // A wrong first byte means the sensor holds no block of this form. That counts as a successful
    // read with nothing to take, unlike the two failures that follow.
    device.calibrationBlock = block;
    EXPECT_TRUE(m.ReadPolynomialCalsFromSensor());
    ASSERT_TRUE(calibration.GetPolynomialCoefficients(0, read));
    EXPECT_EQ(read, QVector<double>({4, 5}));
    // Slot 2 covers bytes 232 to 343, so cutting at 300 ends the block in the middle of it.
    device.calibrationBlock = PolynomialCalibrationBlock::Encode({}, std::nullopt).left(300);
    // Has to exist before the read, so that the message about the short block is caught.
    MessageCapture capture;
    EXPECT_FALSE(m.ReadPolynomialCalsFromSensor());
    EXPECT_TRUE(capture.GetLines().join('\n').contains("came short"));
    device.failReads = true;
    EXPECT_FALSE(m.ReadPolynomialCalsFromSensor());
    // The device is still there; the missing channel alone makes the write fail.
    sensor.firstChannel = -1;
    EXPECT_FALSE(m.WritePolynomialCalsToSensor());
}

// On this sensor type the two points of measurement 4 share a block with the polynomial slots of
// measurement 1, so reading or saving through one measurement affects the other.
TEST_F(CalibrationTest, ASensorOfType263CarriesItsTwoPointsInTheBlock)
{
    FakeMeasurementSensor& sensor =
        Sensor(OverTwoReaders(kPolynomial) +
                   QStringLiteral("<Measurement ID=\"4\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,0,1,1\"/>"),
               263);
    sensor.device = &device;
    sensor.firstChannel = 0;
    device.calibrationBlock = PolynomialCalibrationBlock::Encode(
        PolynomialCalibrationBlock::Slots{}, PolynomialCalibrationBlock::Points{1, 10, 3, 30});
    // The read goes through measurement 1 but also replaces the points of measurement 4. Its
    // parameters are raw and value of the first point, then of the second, so 2 and 3 now hold 3
    // and 30 in place of the datasheet's 1 and 1.
    ASSERT_TRUE(sensor.Measurement(1)->ReadPolynomialCalsFromSensor());
    const NorvaMeasurementMacro& points = *sensor.Measurement(4)->GetMacro();
    EXPECT_EQ(points.GetParameter(2), 3.0);
    EXPECT_EQ(points.GetParameter(3), 30.0);

    // Saving the two-point measurement of a 263 writes the block of measurement 1.
    Zuzer::ICalibration& twoPoint = *sensor.Measurement(4)->GetCalibration();
    // Changes just the second point. The block written below must join it with the first point
    // read from the sensor, giving 1, 10, 4, 40.
    ASSERT_TRUE(twoPoint.SetPoint2(4, 40));
    EXPECT_TRUE(twoPoint.CanSaveToSensor());
    ASSERT_TRUE(twoPoint.SaveCalibrationToSensor());
    ASSERT_EQ(device.calibrationWrites.size(), 1);
    PolynomialCalibrationBlock::Slots written;
    PolynomialCalibrationBlock::Points writtenPoints{};
    ASSERT_TRUE(PolynomialCalibrationBlock::Decode(device.calibrationWrites[0], written, writtenPoints));
    EXPECT_EQ(writtenPoints, (PolynomialCalibrationBlock::Points{1, 10, 4, 40}));
}

} // namespace

// What an interface does with the sensors its device reports plugged in and
// pulled out: which reports it accepts, where a new sensor's datasheet comes
// from, the factory calibrations it reads, and the same without a manager.
#include "NorvaInterfaceFixture.h"

#include "Interfaces/NorvaPlugDetection.h"
#include "support/MessageCapture.h"

#include <string>

namespace {

// One row of the acceptance table. The channel's answer and the expected outcome are separate
// fields, so a row can show an id refused although the channel would have taken it.
struct PluggedIdCase
{
    const char* name;
    int sensorId;
    bool channelAccepts;
    bool accepted;
};

class PlugDetectionAcceptTest : public InterfaceTest, public ::testing::WithParamInterface<PluggedIdCase>
{
};

// Asks the question on its own first and then reports the sensor, because the answer of
// AcceptsPluggedSensor and what OnSensorPlugged really places must agree for each row.
TEST_P(PlugDetectionAcceptTest, OnlyIdsFromOneThatTheChannelTakesArePlaced)
{
    const PluggedIdCase& c = GetParam();
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface tendril(3, &datasheets);
    // The hook answers yes for every position but 1, so a refusal by the channel can come only
    // from the row under test. It holds the row by reference, which lasts as long as the test
    // parameter.
    tendril.accepts = [&c](int position, int) { return position != 1 || c.channelAccepts; };
    NorvaChannelPlacement placement(tendril);
    NorvaPlugDetection detection(tendril, placement);

    EXPECT_EQ(detection.AcceptsPluggedSensor(1, c.sensorId), c.accepted);
    bool asked = false;
    detection.OnSensorPlugged(1, c.sensorId, asked, false);
    Zuzer::ISensor* placed = tendril.GetChannel(1)->GetSensor();
    EXPECT_EQ(placed != nullptr, c.accepted);
    if (placed) {
        EXPECT_EQ(placed->GetSensorId(), c.sensorId);
    }
    EXPECT_FALSE(asked);
}

// Each refused row has a single cause: 0 and -5001 fail although the channel would take them, and
// the last row uses the good id 5001 with a channel that says no.
INSTANTIATE_TEST_SUITE_P(Cases, PlugDetectionAcceptTest,
                         ::testing::Values(PluggedIdCase{"AnInstalledId", 5001, true, true},
                                           PluggedIdCase{"IdZero", 0, true, false},
                                           PluggedIdCase{"ANegativeId", -5001, true, false},
                                           PluggedIdCase{"RefusedByTheChannel", 5001, false, false}),
                         [](const ::testing::TestParamInfo<PluggedIdCase>& info) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores and wants no duplicates.
                             return std::string(info.param.name);
                         });

// Walks through the sources of a datasheet in order, counting reads from the sensor: 0 for an
// installed id, 1 for a failed read, 2 once the sensor can supply its own.
TEST_F(InterfaceTest, APluggedSensorTheSetLacksIsReadFromTheSensorOrNotPlaced)
{
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface tendril(3, &datasheets);
    NorvaChannelPlacement placement(tendril);
    NorvaPlugDetection detection(tendril, placement);
    bool asked = false;

    detection.OnSensorPlugged(0, 5001, asked, false);
    EXPECT_EQ(tendril.storedDatasheetReads, 0) << "the installed datasheet comes first";

    MessageCapture capture;
    // Id 6001 is not installed and the model has not yet been given a stored datasheet, so the one
    // read fails and the channel stays empty.
    detection.OnSensorPlugged(1, 6001, asked, false);
    EXPECT_EQ(tendril.GetChannel(1)->GetSensor(), nullptr);
    EXPECT_EQ(tendril.storedDatasheetReads, 1);
    // The text is looked for inside each line, so anything the log puts before or after it does
    // not matter.
    bool logged = false;
    for (const QString& line : capture.GetLines())
        logged =
            logged ||
            line.contains(QStringLiteral("Failed to read datasheet from the sensor (channel=1, id=6001)"));
    EXPECT_TRUE(logged);

    tendril.storedDatasheet = QStringLiteral("<Sensor ID=\"6001\" Name=\"Stored\" DefaultRate=\"10Hz\">"
                                             "<Measurement ID=\"1\" NameTag=\"Count\" Type=\"RawDigital\" "
                                             "DataSize=\"4\"/></Sensor>");
    // The same id on the same channel is tried again, which shows that the earlier failure is not
    // remembered: the datasheet is read anew.
    detection.OnSensorPlugged(1, 6001, asked, false);
    Zuzer::ISensor* stored = tendril.GetChannel(1)->GetSensor();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetSensorId(), 6001);
    EXPECT_EQ(stored->GetInterface(), &tendril);
    EXPECT_EQ(tendril.storedDatasheetReads, 2);
}

// Counts the calibration reads of the model for a sensor without factory calibrations (5001) and
// one with them (5005).
TEST_F(InterfaceTest, FactoryCalibrationsAreReadOnlyForASensorThatHasThem)
{
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface tendril(3, &datasheets);
    NorvaChannelPlacement placement(tendril);
    NorvaPlugDetection detection(tendril, placement);
    bool asked = false;
    EXPECT_FALSE(detection.UpdateFactoryCalData(0)) << "no sensor on the channel";
    EXPECT_FALSE(detection.UpdateFactoryCalData(7)) << "no such channel";

    detection.OnSensorPlugged(0, 5001, asked, false);
    ASSERT_NE(tendril.GetChannel(0)->GetSensor(), nullptr);
    // Having nothing to read counts as success. False is kept for a channel without a sensor and
    // for a read that fails.
    EXPECT_TRUE(detection.UpdateFactoryCalData(0));
    EXPECT_EQ(tendril.calibrationReads, 0) << "it has none";

    detection.OnSensorPlugged(1, 5005, asked, false);
    ASSERT_NE(tendril.GetChannel(1)->GetSensor(), nullptr);
    // The test has not called UpdateFactoryCalData for this channel yet, so the one read was made
    // by the plugging itself.
    EXPECT_EQ(tendril.calibrationReads, 1);
    // Set only after the sensor is placed, so the failure belongs to the explicit update below and
    // not to the plugging.
    tendril.failCalibrationReads = true;
    MessageCapture capture;
    EXPECT_FALSE(detection.UpdateFactoryCalData(1));
    // This compares a whole captured line, so the newline at the end of the message is part of the
    // match.
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("Failed to read factory calibration data from the sensor\n")))
        << capture.GetLines().join(QLatin1Char('|')).toStdString();
}

TEST_F(InterfaceTest, WithoutAManagerAPluggedSensorIsMadeHereAndGoesWhenPulledOut)
{
    ModelInterface alone(3, &datasheets, nullptr, nullptr);
    NorvaChannelPlacement placement(alone);
    NorvaPlugDetection detection(alone, placement);
    bool asked = false;

    detection.OnSensorPlugged(0, 5001, asked, false);
    // The cast also checks that the sensor made here is a NorvaSensor and not just something
    // behind the general interface.
    auto* sensor = dynamic_cast<NorvaSensor*>(alone.GetChannel(0)->GetSensor());
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetInterface(), &alone);
    EXPECT_EQ(sensor->GetChannels(), Zuzer::InterfaceChannelCollection{alone.GetChannel(0)});

    // Without a manager nobody asks whether it is in use: pulled out, it
    // stays, disconnected.
    detection.OnSensorUnplugged(0);
    // Channel 1 never had a sensor, so this report must pass without effect.
    detection.OnSensorUnplugged(1);
    EXPECT_EQ(alone.GetChannel(0)->GetSensor(), sensor);
    EXPECT_EQ(alone.GetChannel(1)->GetSensor(), nullptr);

    // A sensor reported in its place replaces it; the one pushed off, which
    // no manager can keep, is deleted (the leak checker sees it otherwise).
    detection.OnSensorPlugged(0, 5005, asked, false);
    // From here on the old sensor pointer must not be followed, since its object is gone. Only the
    // replacement is examined.
    Zuzer::ISensor* replacement = alone.GetChannel(0)->GetSensor();
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->GetSensorId(), 5005);
    // The single read comes from 5005; plugging 5001 earlier added none.
    EXPECT_EQ(alone.calibrationReads, 1);
    EXPECT_FALSE(asked);
}

} // namespace

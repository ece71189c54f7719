// Putting sensors on an interface's channels by hand: a sensor replaced on
// every channel it held, and a group-6 sensor's raw reading on an analog
// channel.
#include "NorvaInterfaceFixture.h"

#include "Interfaces/NorvaChannelPlacement.h"

#include <QDomDocument>

#include <algorithm>
#include <string>

namespace {

struct AnalogReadingCase
{
    const char* name;
    int position;
    int sensorId;
    bool adapted;
};

class ChannelPlacementAnalogTest : public InterfaceTest,
                                   public ::testing::WithParamInterface<AnalogReadingCase>
{
};

TEST_P(ChannelPlacementAnalogTest, OnlyAGroup6SensorOnAClassicAnalogChannelReadsItsRawSignal)
{
    const AnalogReadingCase& c = GetParam();
    ModelInterface classic(9, &datasheets);
    NorvaChannelPlacement placement(classic);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<Sensor><Measurement ID=\"0\" DataSize=\"2\"/>"
                       "<Measurement ID=\"4\" Type=\"UserCal\" Inputs=\"1\"/></Sensor>")));
    QDomElement datasheet = document.documentElement();

    placement.AdaptForChannel(*classic.GetChannel(c.position), c.sensorId, datasheet);
    const QDomElement first = datasheet.firstChildElement();
    const QDomElement fifth = first.nextSiblingElement();
    EXPECT_EQ(first.attribute(QStringLiteral("DataSize")), c.adapted ? "0" : "2");
    EXPECT_EQ(fifth.attribute(QStringLiteral("Type")), c.adapted ? "RawDigital" : "UserCal");
    EXPECT_EQ(fifth.attribute(QStringLiteral("DataSize")), c.adapted ? "8" : "");
    EXPECT_EQ(fifth.hasAttribute(QStringLiteral("Inputs")), !c.adapted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelPlacementAnalogTest,
    ::testing::Values(AnalogReadingCase{"Group6OnTheAnalogChannel", 3, 5006, true},
                      AnalogReadingCase{"Group6OnADigitalChannel", 0, 5006, false},
                      AnalogReadingCase{"AnotherSensorOnTheAnalogChannel", 3, 5001, false}),
    [](const ::testing::TestParamInfo<AnalogReadingCase>& info) { return std::string(info.param.name); });

class ChannelPlacementReplaceTest : public InterfaceTest, public ::testing::WithParamInterface<bool>
{
protected:
    // A sensor of the id, not placed, for the interface to own.
    NorvaSensor* Loose(int sensorId)
    {
        auto sensor = std::make_unique<NorvaSensor>(&datasheets, SensorHost());
        QDomElement datasheet;
        EXPECT_TRUE(datasheets.GetSensorDatasheet(sensorId, datasheet));
        EXPECT_TRUE(sensor->LoadDatasheet(datasheet));
        return sensor.release();
    }
};

TEST_P(ChannelPlacementReplaceTest, TheReplacementTakesEveryChannelAndTheOldSensorIsKeptOrGoes)
{
    const bool keep = GetParam();
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface classic(9, &datasheets);
    NorvaSensor* pair = classic.AddSensor({classic.GetChannel(0)}, 5003, false, false);
    ASSERT_NE(pair, nullptr);
    NorvaChannelPlacement placement(classic);
    SensorEvents events(*hardware);

    ModelInterface other(9, &datasheets);
    std::unique_ptr<NorvaSensor> stranger(Loose(5003));
    EXPECT_FALSE(placement.Replace(other.GetChannel(0), stranger.get(), keep))
        << "another interface's channel";
    EXPECT_FALSE(placement.Replace(classic.GetChannel(2), stranger.get(), keep)) << "an empty channel";
    EXPECT_FALSE(placement.Replace(classic.GetChannel(0), nullptr, keep));
    EXPECT_TRUE(events.names.empty());

    NorvaSensor* replacement = Loose(5003);
    ASSERT_TRUE(placement.Replace(classic.GetChannel(1), replacement, keep));
    EXPECT_EQ(classic.GetChannel(0)->GetSensor(), replacement);
    EXPECT_EQ(classic.GetChannel(1)->GetSensor(), replacement);
    EXPECT_EQ(classic.GetChannel(2)->GetSensor(), nullptr);
    EXPECT_EQ(events.names, std::vector<std::string>{"removed"});
    // A sensor that is not kept is deleted: the leak checker would see it.
    if (keep) {
        EXPECT_TRUE(hardware->Placement().IsDetachedSensor(pair));
        EXPECT_TRUE(pair->IsDetached());
    }
}

INSTANTIATE_TEST_SUITE_P(Keep, ChannelPlacementReplaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "KeptAside" : "Deleted");
                         });

} // namespace

// An interface's element in the document: which saved sensors a load places,
// and the output channels a model restores.
#include "NorvaInterfaceFixture.h"

#include "Interfaces/NorvaInterfaceElement.h"

#include <QDomDocument>

#include <string>

namespace {

// One row: the Sensor element to load, the answer the channel gives, and the sensor id expected on
// the channel afterwards.
struct SavedSensorCase
{
    const char* name;
    // Spliced as it stands into the Channel element, so it must be well-formed XML.
    const char* sensor;
    bool channelAccepts;
    int placedId; // 0: none placed
};

class InterfaceElementSensorTest : public InterfaceTest, public ::testing::WithParamInterface<SavedSensorCase>
{
};

// Load succeeds in every row. A sensor that cannot be placed is left out without failing the
// interface, and the probe id 5001 on the channel is restored on its own account.
TEST_P(InterfaceElementSensorTest, ASavedSensorIsPlacedOnlyWhereTheDeviceCouldReportIt)
{
    const SavedSensorCase& c = GetParam();
    NorvaSensor::RegisterCreator(&datasheets);
    ModelInterface classic(9, &datasheets);
    // Ignores position and id, so a refusal holds for the whole interface. The row is captured by
    // reference and outlives the interface.
    classic.accepts = [&c](int, int) { return c.channelAccepts; };
    NorvaInterfaceElement element(classic);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<Interface SubType=\"4\"><Channel Index=\"0\" ProbeID=\"5001\">") +
        QString::fromLatin1(c.sensor) + QStringLiteral("</Channel></Interface>")));

    ASSERT_TRUE(element.Load(document.documentElement()));
    EXPECT_EQ(classic.GetSubType(), 4);
    EXPECT_EQ(classic.GetChannel(0)->GetDetectedSensorId(), 5001) << "the probe is restored in every case";
    const Zuzer::ISensor* placed = classic.GetChannel(0)->GetSensor();
    EXPECT_EQ(placed ? placed->GetSensorId() : 0, c.placedId);
    EXPECT_EQ(hardware->GetUnattachedSensors().size(), 0) << "nothing is left on no channel";
}

// The last row differs from the first only in the channel's answer, so that answer alone keeps its
// sensor out. The names become part of the test names and must stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceElementSensorTest,
    ::testing::Values(SavedSensorCase{"Accepted", "<Sensor ID=\"5001\"/>", true, 5001},
                      SavedSensorCase{"WithoutAnId", "<Sensor/>", true, 0},
                      SavedSensorCase{"IdZero", "<Sensor ID=\"0\"/>", true, 0},
                      SavedSensorCase{"NotInstalled", "<Sensor ID=\"4242\"/>", true, 0},
                      SavedSensorCase{"RefusedByTheChannel", "<Sensor ID=\"5001\"/>", false, 0}),
    [](const ::testing::TestParamInfo<SavedSensorCase>& info) { return std::string(info.param.name); });

// Counts the outputs the manager reports attached.
struct AttachedOutputs : ZEventHandlerHost
{
    void On(Zuzer::IOutput&, Zuzer::OutputChangedEventArgs&) { ++count; }
    int count = 0;
};

class InterfaceElementOutputTest : public InterfaceTest, public ::testing::WithParamInterface<bool>
{
};

// The generator starts with channels 0 and 1, so 2 is the next index. Index 4 would leave a gap
// and is passed over; the first element for index 2 has output type 0 and adds nothing; the second
// brings the channel back with its frequency of 7. A model that does not restore channels keeps
// its two.
TEST_P(InterfaceElementOutputTest, AModelThatRestoresOutputChannelsGetsTheNextOneBack)
{
    const bool restores = GetParam();
    ModelInterface generator(11, &datasheets);
    ASSERT_EQ(generator.GetChannelCount(), 2);
    generator.restoresOutputChannels = restores;
    AttachedOutputs attached;
    // Connected after the generator is built, so the two outputs from its datasheet are not
    // counted.
    hardware->OutputAttached.AddHandler(MakeDelegate(&attached, &AttachedOutputs::On));
    QDomDocument document;
    // The channel after the last comes back; one further on cannot, and an
    // output without a type makes none.
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<Interface><Channel Index=\"4\"><Output ID=\"1\"/></Channel>"
                       "<Channel Index=\"2\"><Output ID=\"0\"/></Channel>"
                       "<Channel Index=\"2\"><Output ID=\"1\" Frequency=\"7\"/></Channel></Interface>")));

    NorvaInterfaceElement element(generator);
    ASSERT_TRUE(element.Load(document.documentElement()));
    EXPECT_EQ(generator.GetChannelCount(), restores ? 3 : 2);
    EXPECT_EQ(attached.count, restores ? 1 : 0);
    if (restores) {
        ASSERT_NE(generator.GetChannel(2)->GetNorvaOutput(), nullptr);
        EXPECT_EQ(generator.GetChannel(2)->GetNorvaOutput()->GetFrequency(), 7.0);
    }
    // Taken off while attached is still alive, and before the generator's destructor shuts the
    // interface down.
    hardware->OutputAttached.RemoveHandler(MakeDelegate(&attached, &AttachedOutputs::On));
}

INSTANTIATE_TEST_SUITE_P(Models, InterfaceElementOutputTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Restoring" : "Fixed");
                         });

} // namespace

// A sensor's datasheet read into the sensor: the default and preferred
// measurements it settles on, the commands it takes, and a second read that
// replaces what the first gave.
#include "SensorModelFixture.h"

#include "Hardware/NorvaSensorDatasheet.h"

#include <QDomDocument>

#include <string>

namespace {

// A text that does not parse is reported here but does not stop the caller: ASSERT macros need a
// void function, and this helper returns the element. The document belongs to the caller, so the
// element and its tree outlive the call.
QDomElement SensorDatasheetOf(QDomDocument& document, const QString& text)
{
    EXPECT_TRUE(document.setContent(text)) << text.toStdString();
    return document.documentElement();
}

// One sensor datasheet and the measurement IDs that must end up marked. 0 can stand for none
// because the measurements in the cases are numbered from 1.
struct ChosenMeasurementCase
{
    const char* name;
    const char* datasheet;
    int defaultId; // 0: none
    int preferredId;
};

class SensorDatasheetChoiceTest : public SensorModelTest,
                                  public ::testing::WithParamInterface<ChosenMeasurementCase>
{
};

TEST_P(SensorDatasheetChoiceTest, TheDefaultAndPreferredMeasurementsAreTheFirstVisibleUnlessMarked)
{
    const ChosenMeasurementCase& c = GetParam();
    NorvaSensor sensor(&datasheets);
    NorvaSensorDatasheet reader(sensor);
    QDomDocument document;
    ASSERT_TRUE(reader.Load(SensorDatasheetOf(document, QString::fromLatin1(c.datasheet))));

    // Both ids stay 0 when no measurement carries the flag, which is what the NoDefaultWanted case
    // expects for the default.
    int defaultId = 0;
    int preferredId = 0;
    int defaults = 0;
    int preferred = 0;
    // The walk takes in internal measurements as well, so a flag set on a hidden one would show
    // up. Each id is that of the last measurement flagged; the counters are what prove there was
    // no other.
    for (const auto& measurement : sensor.GetAllMeasurements()) {
        if (measurement->IsDefaultMeas()) {
            defaultId = measurement->GetID();
            ++defaults;
        }
        if (measurement->IsPreferredMeas()) {
            preferredId = measurement->GetID();
            ++preferred;
        }
    }
    EXPECT_EQ(defaultId, c.defaultId);
    EXPECT_EQ(preferredId, c.preferredId);
    // A datasheet may do without a default, so none or one is right, but a preferred measurement
    // is marked in each case.
    EXPECT_LE(defaults, 1);
    EXPECT_EQ(preferred, 1);
}

// With two plain measurements the first gets both flags. If ID 1 is internal, both move on to ID
// 2. Marks on ID 2 win over its later place. NoDefaultMeas holds back the default alone, so the
// single measurement is still preferred: 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorDatasheetChoiceTest,
    ::testing::Values(
        ChosenMeasurementCase{"FirstOfTwo",
                              "<Sensor ID=\"6001\"><Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\"/>"
                              "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"2\"/></Sensor>",
                              1, 1},
        ChosenMeasurementCase{
            "InternalOnesArePassedOver",
            "<Sensor ID=\"6001\"><Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\" "
            "Internal=\"1\"/><Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"2\"/></Sensor>",
            2, 2},
        ChosenMeasurementCase{"MarkedOnesStay",
                              "<Sensor ID=\"6001\"><Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\"/>"
                              "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"2\" IsDefaultMeas=\"1\" "
                              "IsPreferredMeas=\"1\"/></Sensor>",
                              2, 2},
        ChosenMeasurementCase{
            "NoDefaultWanted",
            "<Sensor ID=\"6001\" NoDefaultMeas=\"1\"><Measurement ID=\"1\" Type=\"RawDigital\" "
            "DataSize=\"2\"/></Sensor>",
            0, 1}),
    [](const ::testing::TestParamInfo<ChosenMeasurementCase>& info) { return std::string(info.param.name); });

// One reader loads both datasheets into the same sensor, so whatever the first leaves behind would
// show in the checks after the second.
TEST_F(SensorModelTest, ASecondDatasheetReplacesTheFirstAndItsCommandsAreRead)
{
    NorvaSensor sensor(&datasheets);
    NorvaSensorDatasheet reader(sensor);
    EXPECT_FALSE(reader.Load(QDomElement()));
    EXPECT_EQ(sensor.GetSensorId(), 0) << "a null element leaves the sensor as it was";

    QDomDocument masked;
    ASSERT_TRUE(reader.Load(SensorDatasheetOf(
        masked, QStringLiteral("<Sensor ID=\"6002\" DefaultRate=\"2Hz\" MaxRate=\"100Hz\">"
                               "<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\"/>"
                               "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"4\"/>"
                               "<SupportedCmd ID=\"64\" Size=\"1\"/><SupportedCmd ID=\"65\"/></Sensor>"))));
    EXPECT_EQ(sensor.GetSensorId(), 6002);
    ASSERT_EQ(sensor.GetAllMeasurements().size(), 2u);
    // The record is the sum of the data sizes: 2 + 4 = 6 bytes.
    EXPECT_EQ(sensor.GetRecordSize(), 6);
    EXPECT_EQ(sensor.GetMeasurementMaskSize(), 1);
    EXPECT_TRUE(sensor.HasMeasurementSelect());
    for (const auto& measurement : sensor.GetAllMeasurements())
        EXPECT_FALSE(measurement->IsAvailable()) << "they wait for the first mask";
    // Rates are turned into periods in seconds: 2Hz gives 1/2 = 0.5, and 100Hz gives 1/100 = 0.01.
    EXPECT_DOUBLE_EQ(sensor.GetSamplePeriod(true), 0.5);
    EXPECT_DOUBLE_EQ(sensor.GetMaxRatePeriod(false, true), 0.01) << "no burst rate: the fastest rate";

    QDomDocument plain;
    ASSERT_TRUE(reader.Load(SensorDatasheetOf(
        plain, QStringLiteral("<Sensor ID=\"6003\"><Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"4\"/>"
                              "</Sensor>"))));
    // Had the second read added to the first, there would be 3 measurements and 10 bytes. This
    // datasheet lists no commands and no rates, so the mask size goes back to 0, the measurement
    // is available without waiting for a mask, and the period returns to the built-in default.
    ASSERT_EQ(sensor.GetAllMeasurements().size(), 1u);
    EXPECT_EQ(sensor.GetRecordSize(), 4);
    EXPECT_EQ(sensor.GetMeasurementMaskSize(), 0);
    EXPECT_FALSE(sensor.HasMeasurementSelect());
    EXPECT_TRUE(sensor.GetAllMeasurements().front()->IsAvailable());
    EXPECT_DOUBLE_EQ(sensor.GetSamplePeriod(true), NorvaSensor::kDefaultRatePeriod);
}

} // namespace

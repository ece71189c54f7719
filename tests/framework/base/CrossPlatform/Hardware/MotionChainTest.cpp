// The motion sensor of the product's datasheet set decoded end to end: echo
// times of a known trajectory through the raw reader, the ultrasound position
// and the two derivatives, with the hardware manager's derivative settings.
#include "HardwareFixture.h"
#include "MacroFixture.h"

#include "Foundation/Numerics/ZDerivativeEngine.h"
#include "Foundation/Numerics/ZDerivativeSettings.h"

#include <QDomDocument>
#include <QFile>

#include <cmath>

namespace {

constexpr double kSpeedOfSound = 343.0;
constexpr double kPeriod = 0.05;
constexpr int kRecords = 200;

// A cart swinging 0.25 m either side of 1 m every two seconds.
double Distance(double t)
{
    return 1.0 + 0.25 * std::sin(M_PI * t);
}

// The echo of a ping at t: the sound meets the cart half-way through its
// round trip, at t + e / 2, so e = 2 D(t + e / 2) / c; whole microseconds.
qint32 EchoMicroseconds(double t)
{
    double echo = 2 * Distance(t) / kSpeedOfSound;
    for (int i = 0; i < 5; ++i)
        echo = 2 * Distance(t + echo / 2) / kSpeedOfSound;
    return qint32(std::lround(echo * 1e6));
}

QDomElement ProductSensor(int id, QDomDocument& document)
{
    QFile file(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR "/datasheets.xml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(document.setContent(&file));
    const QDomElement sensors = document.documentElement().firstChildElement(QStringLiteral("Sensors"));
    for (QDomElement sensor = sensors.firstChildElement(QStringLiteral("Sensor")); !sensor.isNull();
         sensor = sensor.nextSiblingElement(QStringLiteral("Sensor"))) {
        if (sensor.attribute(QStringLiteral("ID")).toInt() == id)
            return sensor;
    }
    return QDomElement();
}

struct SpanCase
{
    const char* name;
    int algorithmSetting;
    bool automatic;
    int span;
    int engineAlgorithm;
};

class MotionChainTest : public HardwareTest, public ::testing::WithParamInterface<SpanCase>
{
};

// The derivative engine as the macro sets it up, fed the given pairs.
std::vector<DerivativePoint> Differentiate(const std::vector<double>& times,
                                           const std::vector<double>& values, const SpanCase& c,
                                           bool acceleration)
{
    ZDerivativeEngine engine;
    engine.SetSpan(3);
    engine.SetAlgorithm(0);
    engine.SetAdaptive(true);
    if (acceleration)
        engine.SetMode(2);
    engine.SetAlgorithm(c.engineAlgorithm);
    engine.SetSpan(c.span);
    std::vector<DerivativePoint> derivative;
    for (size_t i = 0; i < times.size(); ++i) {
        DerivativePoint out;
        if (engine.Compute({times[i], values[i]}, out))
            derivative.push_back(out);
    }
    return derivative;
}

TEST_P(MotionChainTest, PositionVelocityAndAccelerationFollowTheTrajectory)
{
    const SpanCase& c = GetParam();
    ZDerivativeSettings settings;
    settings.SetAlgorithm(c.algorithmSetting);
    settings.SetSpan(c.automatic ? 3 : c.span);
    settings.SetAdaptive(c.automatic);
    hardware->SetDerivativeSettings(settings);

    QDomDocument document;
    FakeMacroSensor motion(ProductSensor(21130, document), kPeriod, SensorHost());
    ASSERT_TRUE(motion.accepted);
    EXPECT_EQ(motion.list.RecordSize(), 4);
    motion.Configure(NorvaHardware::kSampleBufferPairs, true);
    motion.list.ResetMacros();
    const FakeMacroOwner& position = *motion.Owner(1);
    const FakeMacroOwner& velocity = *motion.Owner(2);
    const FakeMacroOwner& acceleration = *motion.Owner(3);
    const FakeMacroOwner& speed = *motion.Owner(4);
    EXPECT_TRUE(motion.Owner(0)->values.empty()) << "the echo time is internal";

    // The first position comes with the second record, stamped with the first.
    motion.Decode(Int32s({EchoMicroseconds(0)}), 0.0);
    EXPECT_TRUE(position.values.empty());
    motion.Decode(Int32s({EchoMicroseconds(kPeriod)}), kPeriod);
    ASSERT_EQ(position.times, std::vector<double>{0.0});
    // The rest in blocks of ten records, as the polls deliver them.
    for (int first = 2; first < kRecords; first += 10) {
        QByteArray block;
        for (int k = first; k < first + 10 && k < kRecords; ++k)
            block += Int32s({EchoMicroseconds(k * kPeriod)});
        motion.Decode(block, first * kPeriod);
    }
    ASSERT_EQ(position.values.size(), size_t(kRecords - 1));
    for (size_t i = 0; i < position.values.size(); ++i) {
        EXPECT_DOUBLE_EQ(position.times[i], double(i) * kPeriod);
        EXPECT_NEAR(position.values[i], Distance(position.times[i]), 5e-4) << i;
    }

    // The derivatives are the engine's own over the decoded positions ...
    const std::vector<DerivativePoint> expectedVelocity =
        Differentiate(position.times, position.values, c, false);
    ASSERT_EQ(velocity.values.size(), expectedVelocity.size());
    for (size_t i = 0; i < expectedVelocity.size(); ++i) {
        EXPECT_EQ(velocity.times[i], expectedVelocity[i].x);
        EXPECT_EQ(velocity.values[i], expectedVelocity[i].y);
        EXPECT_EQ(speed.values[i], std::fabs(velocity.values[i]));
    }
    const std::vector<DerivativePoint> expectedAcceleration =
        Differentiate(velocity.times, velocity.values, c, true);
    ASSERT_EQ(acceleration.values.size(), expectedAcceleration.size());
    for (size_t i = 0; i < expectedAcceleration.size(); ++i)
        EXPECT_EQ(acceleration.values[i], expectedAcceleration[i].y);

    // ... and within the engine's own error of the trajectory's: the same
    // engine over the exact distances differs only by the echo's resolution.
    std::vector<double> exact;
    for (const double t : position.times)
        exact.push_back(Distance(t));
    const std::vector<DerivativePoint> exactVelocity = Differentiate(position.times, exact, c, false);
    for (size_t i = 0; i < exactVelocity.size(); ++i)
        EXPECT_NEAR(velocity.values[i], exactVelocity[i].y, 0.01) << i;
    std::vector<double> exactVelocityValues;
    std::vector<double> exactVelocityTimes;
    for (const DerivativePoint& point : exactVelocity) {
        exactVelocityTimes.push_back(point.x);
        exactVelocityValues.push_back(point.y);
    }
    const std::vector<DerivativePoint> exactAcceleration =
        Differentiate(exactVelocityTimes, exactVelocityValues, c, true);
    for (size_t i = 0; i < exactAcceleration.size(); ++i)
        EXPECT_NEAR(acceleration.values[i], exactAcceleration[i].y, 0.1) << i;
    // Away from the first window's edge the engine tracks the true motion.
    const size_t middle = exactVelocity.size() / 2;
    EXPECT_NEAR(exactVelocity[middle].y, 0.25 * M_PI * std::cos(M_PI * exactVelocity[middle].x), 0.05);

    // The end of the run releases what the windows still hold.
    const size_t before = velocity.values.size();
    motion.list.DrainDerivatives();
    EXPECT_GT(velocity.values.size(), before);
}

INSTANTIATE_TEST_SUITE_P(Spans, MotionChainTest,
                         ::testing::Values(SpanCase{"AutomaticSpan5At20Hz", 0, true, 5, 1},
                                           SpanCase{"SavitzkyGolaySpan13", 1, false, 13, 2}),
                         [](const ::testing::TestParamInfo<SpanCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

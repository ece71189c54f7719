/*
 * Checks what a calculated column learns from its inputs: whether they are ready for live data, at
 * what rate, and which tokens stand for them. The answers combine the inputs bound in the column's
 * expression, and for tokens they can reach through an input that is itself calculated. The inputs
 * object is made once in each test and asked about the column's current expression.
 */
#include "framework/base/CrossPlatform/DataSources/CalculatedColumnFixture.h"

#include "DataSources/Calculated/ZCalcInputSources.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"

#include <algorithm>

namespace {

// A sensor column whose hardware readiness the test sets.
class ReadySensorKind : public TestMeasurementKind
{
public:
    explicit ReadySensorKind(double rate) : TestMeasurementKind(QUuid::createUuid(), 1000)
    {
        timingRate = rate;
    }
    bool IsHardwareReady() const override { return ready; }
    // Open to the test, which flips it while the column is bound.
    bool ready = true;
};

} // namespace

class CalcInputSourcesTest : public CalculatedColumnTest
{
protected:
    static bool HasTokenOf(const QList<ZDataToken>& tokens, const ZData::IDataSource& source)
    {
        return std::any_of(tokens.begin(), tokens.end(),
                           [&](const ZDataToken& token) { return token.GetEUID() == source.GetEUID(); });
    }
};

TEST_F(CalcInputSourcesTest, ReadinessAndRateAnswerForEveryInput)
{
    ReadySensorKind* slow = Add(std::make_unique<ReadySensorKind>(0.05));
    ReadySensorKind* fast = Add(std::make_unique<ReadySensorKind>(0.1));
    Bind({slow, fast});
    // Kept through the changes below: it reads expression and sensors anew at each question, or
    // the later answers could not differ.
    const ZCalcInputSources inputs(*column);
    EXPECT_TRUE(inputs.IsHardwareReady());
    // Of 0.05 and 0.1 the larger counts.
    EXPECT_DOUBLE_EQ(inputs.GetHardwareRate(), 0.1) << "the largest of the inputs' rates";

    fast->ready = false;
    EXPECT_FALSE(inputs.IsHardwareReady()) << "one input not ready";
    fast->ready = true;
    expression.wholeSetResult = true;
    EXPECT_FALSE(inputs.IsHardwareReady()) << "a result over whole data sets is never live";
    expression.wholeSetResult = false;

    // An input naming a data set its source does not have.
    expression.bindings.clear();
    ZCalculationSupport::CalcInputBinding named;
    named.source = fast->GetEUID();
    named.dataSet = QUuid::createUuid();
    expression.bindings.append(named);
    // The expression is assigned again after its bindings were exchanged, so that the column works
    // with the new input.
    column->SetExpression(&expression, true, false);
    // The sensor itself is ready again here, so the refusal comes from the data set it lacks.
    EXPECT_FALSE(inputs.IsHardwareReady());
    // The rate drops to 0 although the sensor still reports 0.1.
    EXPECT_DOUBLE_EQ(inputs.GetHardwareRate(), 0.0);
}

TEST_F(CalcInputSourcesTest, TokensAreCollectedOnceAndThroughCalculatedInputs)
{
    TestMeasurementKind* sensor = AddSensor();
    // Its type differs from the 1000 of the plain sensors, which is what keeps it out of the
    // second collection below.
    TestMeasurementKind* typed = Add(std::make_unique<TestMeasurementKind>(QUuid::createUuid(), 1002));
    TestMeasurementKind* underneath = AddSensor();
    ZCalculationMeasurement* inner = Add(std::make_unique<ZCalculationMeasurement>());
    ScriptedCalculationExpression innerExpression;
    ZCalculationSupport::CalcInputBinding innerBinding;
    innerBinding.source = underneath->GetEUID();
    innerExpression.bindings.append(innerBinding);
    inner->SetExpression(&innerExpression, true, false);
    // Four bindings over three sources, since the sensor is bound twice.
    Bind({sensor, sensor, typed, inner});
    const ZCalcInputSources inputs(*column);

    QList<ZDataToken> all;
    // With both flags off, the calculated input is listed itself and its own sensor is not.
    inputs.CollectTokens(false, false, all);
    EXPECT_EQ(all.size(), 3) << "the sensor read twice gives one token";
    EXPECT_TRUE(HasTokenOf(all, *sensor));
    EXPECT_TRUE(HasTokenOf(all, *typed));
    EXPECT_TRUE(HasTokenOf(all, *inner));

    QList<ZDataToken> sensors;
    inputs.CollectTokens(true, true, sensors);
    // The two are the sensor and the one under the calculated input; the typed source and the
    // calculated input are left out.
    EXPECT_EQ(sensors.size(), 2);
    EXPECT_TRUE(HasTokenOf(sensors, *sensor));
    EXPECT_TRUE(HasTokenOf(sensors, *underneath)) << "through the calculated input to its sensor";
    EXPECT_FALSE(HasTokenOf(sensors, *inner));
    // The inner expression is a local and ends with this test, while the inner column lives on
    // with the fixture, so the column has to let go of it first.
    inner->SetExpression(nullptr, false, false);
}

/*
 * Checks how the experiment control sets, reports and steps sampling rates, using fake sensors and
 * a repository with one bound column. A request names a column or sensor, raises a Changing event
 * that a follower may cancel, goes to the hardware if apply is set, and ends in a Changed event.
 * An event log turns both events into text, with rates converted to periods so that units do not
 * matter. The fixture's sensor starts at a period of 0.05 s and the second one at 0.1 s; the
 * expected numbers build on these.
 */
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControlFixture.h"
#include "ExperimentControlTestValues.h"
#include "fakes/FakeDataSource.h"

#include <cfloat>
#include <functional>
#include <limits>

using namespace ExperimentControls;

namespace {

// Writes the control's rate events: "Changing <sensor> 0.02 ref -1", "Changed <sensor> 0.021 ref 0.021".
class RateEventLog : public ZEventHandlerHost
{
public:
    explicit RateEventLog(IExperimentControl& control)
    {
        control.SamplingRateChanging.AddHandler(MakeDelegate(this, &RateEventLog::OnChanging));
        control.SamplingRateChanged.AddHandler(MakeDelegate(this, &RateEventLog::OnChanged));
    }
    // The rate is printed as a period, so 50 Hz appears as 0.02. A reference rate with unit -1 is
    // no usable rate and is printed as a plain -1 instead of being converted.
    static QString Describe(const char* name, const ZSamplingRateEventArgs& args)
    {
        return QStringLiteral("%1 %2 ref %3 value %4")
            .arg(QLatin1String(name))
            .arg(UsablePeriod(args.GetRate()))
            .arg(args.GetReferenceRate().GetUnit() == -1 ? -1.0 : UsablePeriod(args.GetReferenceRate()))
            .arg(args.GetValue());
    }
    // The line is written before the hook runs, so a request that the hook cancels still leaves
    // its "Changing" line. The arguments are passed on as a mutable reference because cancelling
    // is done by setting a flag in them.
    void OnChanging(IExperimentControl&, ZSamplingRateEventArgs& args)
    {
        lines.append(Describe("Changing", args));
        sensors.append(args.GetSensorId());
        if (onChanging)
            onChanging(args);
    }
    void OnChanged(IExperimentControl&, ZSamplingRateEventArgs& args)
    {
        lines.append(Describe("Changed", args));
    }

    QStringList lines;
    QList<QUuid> sensors;
    std::function<void(ZSamplingRateEventArgs&)> onChanging;
};

// The fixture's control with a repository holding one sensor column bound
// to the fixture's sensor, and a second sensor without a column.
class SamplingRateServiceTest : public ExperimentControlTest
{
public:
    // The base fixture has to go first, since it provides the hardware, sensor and control used
    // here. The event log is attached last, to a control that already has its repository.
    void SetUp() override
    {
        ExperimentControlTest::SetUp();
        second = hardware->ConnectWorkingSensor(1001, 0.1);
        repository = std::make_unique<ZDataRepository>();
        repository->Start();
        ZDataSourceFactory::Args args;
        args.euid = QUuid::createUuid();
        auto source = std::make_unique<FakeDataSource>(1000, args, &kinds.log);
        // This binding leads from the column's id to the sensor; the tests pass the column id and
        // expect the sensor's period to change.
        source->m_hardwareMeasurement = sensor->m_measurements.front().get();
        column = args.euid;
        repository->AddDataSource(std::move(source));
        // The repository is set on the class, not on one control, so it outlasts this fixture's
        // control unless TearDown clears it.
        ZExperimentControl::SetRepository(repository.get());
        rates = std::make_unique<RateEventLog>(*control);
    }
    // Undoes the setup in reverse. The control class must let go of the raw pointer before the
    // repository is destroyed, and the log goes while the control it follows still exists.
    void TearDown() override
    {
        rates.reset();
        ZExperimentControl::SetRepository(nullptr);
        repository.reset();
        ExperimentControlTest::TearDown();
    }

    // Declared ahead of the repository so that it is destroyed later: the data source in there was
    // given a pointer to its log.
    ScopedFakeSourceKinds kinds;
    std::unique_ptr<ZDataRepository> repository;
    std::unique_ptr<RateEventLog> rates;
    FakeSensor* second = nullptr;
    QUuid column;
};

TEST_F(SamplingRateServiceTest, SetsTheSensorBehindAColumnAndReportsWhatItTook)
{
    // The sensor rounds whatever it is asked for to 0.021 s. The request for 50 Hz is therefore
    // announced as 0.02 but reported as 0.021, which is also the faster of 0.021 and the second
    // sensor's 0.1.
    sensor->m_roundPeriod = [](double) { return 0.021; };
    EXPECT_EQ(0, control->SetSensorSamplingRate(column, SamplingRate(50.0, Hz), true));
    EXPECT_DOUBLE_EQ(0.021, sensor->GetSamplePeriod(true));
    EXPECT_EQ((QStringList{"Changing 0.02 ref -1 value 0", "Changed 0.021 ref 0.021 value 0"}), rates->lines)
        << "the change carries the period taken and the fastest of the hardware";
    // The caller passed the column's id, but followers are given the id of the sensor behind it.
    EXPECT_EQ(sensor->GetEUID(), rates->sensors.value(0));
    EXPECT_TRUE(control->GetSensorSamplingRate(column).IsSamePeriod(SamplingRate(0.021, S)));
    SamplingRate last;
    EXPECT_EQ(0, control->GetLastSamplingRate(last));
    EXPECT_TRUE(last.IsSamePeriod(SamplingRate(0.021, S)));

    // Without apply the sensor keeps its period; the events carry the request.
    rates->lines.clear();
    EXPECT_EQ(0, control->SetSensorSamplingRate(column, SamplingRate(10.0, Hz), false));
    EXPECT_DOUBLE_EQ(0.021, sensor->GetSamplePeriod(true));
    EXPECT_EQ((QStringList{"Changing 0.1 ref -1 value 0", "Changed 0.1 ref 0.021 value 0"}), rates->lines);
    EXPECT_EQ(0, control->GetLastSamplingRate(last));
    EXPECT_TRUE(last.IsSamePeriod(SamplingRate(0.021, S))) << "the last rate is the sensor's actual period";
}

// The rows run one after another on the same fixture, so each has to leave the sensor at its
// original period. The expected codes differ by cause: a cancelled request and a request for all
// sensors during a run give Ignored, while a single sensor during a recording gives NotSupported.
TEST_F(SamplingRateServiceTest, RefusalsReachTheCallerUnchanged)
{
    struct Case
    {
        const char* name;
        std::function<void(SamplingRateServiceTest&)> arrange;
        std::function<int(SamplingRateServiceTest&)> call;
        int expected;
        bool periodChanges;
        // Counts "Changed" events. A refusal by the hardware still raises one, because the change
        // had been announced and tried; the other rows stop before that point.
        int changedEvents;
    } cases[] = {
        {"a follower cancels",
         [](SamplingRateServiceTest& t) {
             t.rates->onChanging = [](ZSamplingRateEventArgs& a) { a.SetCancel(true); };
         },
         [](SamplingRateServiceTest& t) {
             return t.control->SetSensorSamplingRate(t.column, SamplingRate(50.0, Hz), true);
         },
         Error::Ignored, false, 0},
        {"the hardware refuses the period",
         [](SamplingRateServiceTest& t) { t.sensor->m_refusePeriod = true; },
         [](SamplingRateServiceTest& t) {
             return t.control->SetSensorSamplingRate(t.column, SamplingRate(50.0, Hz), true);
         },
         Error::HardwareError, false, 1},
        {"NaN rate", [](SamplingRateServiceTest&) {},
         [](SamplingRateServiceTest& t) {
             return t.control->SetSensorSamplingRate(
                 t.column, SamplingRate(std::numeric_limits<double>::quiet_NaN(), Hz), true);
         },
         Error::InvalidParameterValue, false, 0},
        {"imaginary rate", [](SamplingRateServiceTest&) {},
         [](SamplingRateServiceTest& t) {
             return t.control->SetSensorSamplingRate(t.column,
                                                     SamplingRate(ZDataValue::MakeImaginary(50.0), Hz), true);
         },
         Error::InvalidParameterValue, false, 0},
        {"an unknown column", [](SamplingRateServiceTest&) {},
         [](SamplingRateServiceTest& t) {
             return t.control->SetSensorSamplingRate(QUuid::createUuid(), SamplingRate(50.0, Hz), true);
         },
         Error::NotSupported, false, 0},
        {"while recording", [](SamplingRateServiceTest& t) { t.RecordRun(); },
         [](SamplingRateServiceTest& t) {
             return t.control->SetSensorSamplingRate(t.column, SamplingRate(50.0, Hz), true);
         },
         Error::NotSupported, false, 0},
        {"all while recording", [](SamplingRateServiceTest& t) { t.RecordRun(); },
         [](SamplingRateServiceTest& t) {
             return t.control->SetAllSamplingRates(SamplingRate(50.0, Hz), true);
         },
         Error::Ignored, false, 0},
        {"all while playing back",
         [](SamplingRateServiceTest& t) {
             // Playback is started on a run, so one is created first.
             t.control->CreateRun();
             t.control->StartPlayback();
         },
         [](SamplingRateServiceTest& t) {
             return t.control->SetAllSamplingRates(SamplingRate(50.0, Hz), true);
         },
         Error::Ignored, false, 0},
    };
    for (const Case& c : cases) {
        c.arrange(*this);
        rates->lines.clear();
        // Remembers how often the sensor has been given a period. The period alone would not
        // reveal a call that set the same value or was refused by the sensor.
        const int sets = sensor->m_periodSets;
        EXPECT_EQ(c.expected, c.call(*this)) << c.name;
        // 0.05 s is the sensor's starting period, so a difference means that a refused request got
        // through.
        EXPECT_EQ(c.periodChanges, sensor->GetSamplePeriod(true) != 0.05) << c.name;
        EXPECT_EQ(c.changedEvents, rates->lines.filter(QStringLiteral("Changed")).size()) << c.name;
        // These two codes stand for requests turned down up front, so the sensor must not have
        // been called at all.
        if (c.expected == Error::InvalidParameterValue || c.expected == Error::NotSupported) {
            EXPECT_EQ(sets, sensor->m_periodSets) << c.name;
        }
        // Ends the recording or playback a row may have started and removes its hook and refusal,
        // which would otherwise decide the outcome of the next row.
        control->Stop();
        rates->onChanging = nullptr;
        sensor->m_refusePeriod = false;
    }
}

// A follower of the Changing event asks for 10 Hz while the 50 Hz request is still under way. The
// inner call must fail without disturbing the outer one, and the block must be lifted once the
// outer call has returned.
TEST_F(SamplingRateServiceTest, FollowerSettingARateAgainIsRefusedUntilTheFirstIsDone)
{
    int nested = -1;
    rates->onChanging = [&](ZSamplingRateEventArgs&) {
        rates->onChanging = nullptr;
        nested = control->SetSensorSamplingRate(column, SamplingRate(10.0, Hz), true);
    };
    EXPECT_EQ(0, control->SetSensorSamplingRate(column, SamplingRate(50.0, Hz), true));
    EXPECT_EQ(Error::NotSupported, nested);
    // 50 Hz is 0.02 s; had the inner request come through, the period could have ended at 0.1 s.
    EXPECT_DOUBLE_EQ(0.02, sensor->GetSamplePeriod(true));

    EXPECT_EQ(0, control->SetSensorSamplingRate(column, SamplingRate(10.0, Hz), true))
        << "later calls work again";
    EXPECT_DOUBLE_EQ(0.1, sensor->GetSamplePeriod(true));

    // Monitoring allows it too.
    ASSERT_TRUE(control->StartMonitoring());
    EXPECT_EQ(0, control->SetSensorSamplingRate(column, SamplingRate(20.0, Hz), true));
}

TEST_F(SamplingRateServiceTest, SetAllReachesEverySensorAndForgetsTheLastOne)
{
    // The second sensor refuses while the first accepts, which shows that one failure neither
    // stops the loop nor gets lost in the result.
    second->m_refusePeriod = true;
    EXPECT_EQ(Error::HardwareError, control->SetAllSamplingRates(SamplingRate(25.0, Hz), true))
        << "one sensor's refusal is reported after every sensor was tried";
    EXPECT_DOUBLE_EQ(0.04, sensor->GetSamplePeriod(true));
    EXPECT_EQ(2, rates->lines.filter(QStringLiteral("Changed")).size());
    SamplingRate last;
    control->GetLastSamplingRate(last);
    // The second sensor kept its 0.1 s, so the remembered rate is its actual period and not the
    // 0.04 s that was requested.
    EXPECT_TRUE(last.IsSamePeriod(SamplingRate(0.1, S))) << "the remembered rate, of the last sensor tried";

    second->m_refusePeriod = false;
    EXPECT_EQ(0, control->SetAllSamplingRates(SamplingRate(25.0, Hz), true));
    EXPECT_DOUBLE_EQ(0.04, second->GetSamplePeriod(true));
    EXPECT_TRUE(control->GetFastestHardwareRate().IsSamePeriod(SamplingRate(0.04, S)));

    SamplingRate rate(100.0, Hz);
    EXPECT_EQ(0, control->ApplyRateToSensors(rate));
    EXPECT_DOUBLE_EQ(0.01, second->GetSamplePeriod(true));
    // The sensors work with a period of 0.01 s, but the caller's rate must come back as the 100 Hz
    // it went in as.
    EXPECT_EQ(Hz, rate.GetUnit());
    EXPECT_EQ(100.0, rate.ToDouble());
}

TEST_F(SamplingRateServiceTest, OffersTheStandardRatesFromTheSensorsFastestToOneHour)
{
    // A fastest period of 0.01 s is 100 Hz, so that rate closes the list, which runs from slow to
    // fast, and 200 Hz with its 0.005 s is left out.
    sensor->m_fastestPeriod = 0.01;
    const std::vector<SamplingRate> offered = control->GetAvailableSamplingRates(sensor);
    ASSERT_FALSE(offered.empty());
    EXPECT_TRUE(offered.front().IsSamePeriod(SamplingRate(1.0, 260))) << "exactly one hour is offered";
    EXPECT_TRUE(offered.back().IsSamePeriod(SamplingRate(100.0, Hz)));
    EXPECT_EQ(offered.end(), FindRate(offered, SamplingRate(200.0, Hz)));
    EXPECT_TRUE(control->GetAvailableSamplingRates(nullptr).empty());

    // The offer depends on the recording mode of the active settings as well as on the sensor: the
    // same sensor now has a different fastest rate.
    control->GetActiveSettings()->SetRecordingMode(RecordingMode::FastMonitor);
    EXPECT_TRUE(control->GetAvailableSamplingRates(sensor).back().IsSamePeriod(SamplingRate(10.0, 7937)));

    // An unknown id gives no error code but a rate of DBL_MAX Hz, a value a caller has to
    // recognise before using it.
    EXPECT_EQ(DBL_MAX, control->GetSensorSamplingRate(QUuid::createUuid()).ToDouble());
    EXPECT_EQ(Hz, control->GetSensorSamplingRate(QUuid::createUuid()).GetUnit());
}

TEST_F(SamplingRateServiceTest, StepsThroughTheActiveSettingsCommonRates)
{
    // The default settings stand in for no active set and build no common rates.
    SamplingRate rate(20.0, Hz);
    EXPECT_EQ(Error::Ignored, control->StepToFasterCommonRate(rate));
    EXPECT_EQ(Error::Ignored, control->StepToSlowerCommonRate(rate));
    EXPECT_TRUE(rate.IsSamePeriod(SamplingRate(20.0, Hz)));

    control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);
    const std::vector<SamplingRate> common = control->GetActiveSettings()->GetCommonSamplingRates();
    // Stepping needs a neighbour, so with fewer than two rates the checks below would mean
    // nothing.
    ASSERT_GE(common.size(), 2u);
    // Rates may be held in different units, so they are compared by period. The smallest period is
    // the fastest rate, which is why min_element finds the fastest.
    const auto byPeriod = [](const SamplingRate& a, const SamplingRate& b) {
        return UsablePeriod(a) < UsablePeriod(b);
    };
    const SamplingRate fastest = *std::min_element(common.begin(), common.end(), byPeriod);
    const SamplingRate slowest = *std::max_element(common.begin(), common.end(), byPeriod);

    // One step up from the slowest rate and one back must return to the start, so the two
    // directions use the same neighbours.
    SamplingRate stepped = slowest;
    EXPECT_EQ(Error::Ok, control->StepToFasterCommonRate(stepped));
    EXPECT_LT(UsablePeriod(stepped), UsablePeriod(slowest));
    EXPECT_NE(common.end(), FindRate(common, stepped));
    EXPECT_EQ(Error::Ok, control->StepToSlowerCommonRate(stepped));
    EXPECT_TRUE(stepped.IsSamePeriod(slowest));

    // At either end the rate stays.
    stepped = fastest;
    // At an end the result is Ignored and the argument is left alone; a caller can tell from the
    // code that nothing moved.
    EXPECT_EQ(Error::Ignored, control->StepToFasterCommonRate(stepped));
    EXPECT_TRUE(stepped.IsSamePeriod(fastest));
    stepped = slowest;
    EXPECT_EQ(Error::Ignored, control->StepToSlowerCommonRate(stepped));
    EXPECT_TRUE(stepped.IsSamePeriod(slowest));
}

} // namespace

/*
 * Checks the bundle that turns a measured column into its frequency spectrum. The spectrum bundle
 * holds an inner two-input bundle with time on input 0 and the sensor on input 1, and its own
 * input 0 stands for frequency. BindRun fills and aligns the inner bundle, after which the
 * spectrum can be read at once; InnerChange raises change notices by hand to drive the update
 * rules without new data. The other tests cover settings passed on to the inner bundle, limits on
 * the sample size, loading of saved values, and snapshots that store the spectrum in the
 * repository.
 */
#include "DataBundles/ZDataBundleFFT.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "BundleFixture.h"
#include "DataAdapters/ZSelectionAdapter.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataSources/Bases/ZDataSource.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/DataCollectionEventArgs.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "support/MessageCapture.h"
#include "support/WaitUntil.h"

#include <QDomDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using ZData::DataError;

constexpr double kPi = 3.14159265358979323846;

// The last rows of the spectrum bundle's data notices (deletions apart).
class PublishLog : public ZEventHandlerHost
{
public:
    explicit PublishLog(ZData::IDataBundle& bundle)
    {
        bundle.BundleDataChanged.AddHandler(MakeDelegate(this, &PublishLog::OnData));
    }
    // Deletion notices are left out because a deletion empties the spectrum; what remains is the
    // number of times a result was published.
    void OnData(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
    {
        if (args.GetChangeKind() != 4)
            ++published;
    }
    int published = 0;
};

// The answers of the bundle's nearest-point search.
class SpectrumNearestLog : public ZEventHandlerHost
{
public:
    explicit SpectrumNearestLog(ZData::IDataBundle& bundle)
    {
        bundle.NearestPointFound.AddHandler(MakeDelegate(this, &SpectrumNearestLog::OnFound));
    }
    // Stores a copy of the answer, since the arguments are passed by reference and the test looks
    // at them after the event is over.
    void OnFound(ZData::IDataBundle&, ZData::ZFindNearestPointEventArgs& args) { answers.push_back(args); }
    std::vector<ZData::ZFindNearestPointEventArgs> answers;
};

class BundleFFTTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        // The inner bundle is a ZDataBundle2D, so that kind is registered before the spectrum
        // bundle is constructed.
        ZDataBundle2D::Register();
        fft = std::make_unique<ZDataBundleFFT>(nullptr);
    }
    void TearDown() override
    {
        // The spectrum goes before the message queue and the base fixture, the reverse of the
        // order in which they were made.
        fft.reset();
        queue.reset();
        BundleTest::TearDown();
    }
    // The spectrum saved into a fresh element "Bundle" of the document.
    QDomElement SavedBundle(QDomDocument& document)
    {
        // The document belongs to the caller and the element is attached to it, so the element can
        // be edited and loaded for as long as the caller keeps the document.
        QDomElement element = document.createElement(QStringLiteral("Bundle"));
        document.appendChild(element);
        fft->Save(element);
        return element;
    }
    // A run of n samples dt apart of the function of time, bound and
    // aligned. The test repository has no built-in time column: the run's
    // time column is a measurement of its own, bound on the inner bundle.
    template <class F> void BindRun(int n, double dt, F f)
    {
        TestMeasurementKind* time = AddMeasurement(1002);
        TestMeasurementKind* sensor = AddMeasurement();
        std::vector<double> times;
        std::vector<double> values;
        for (int i = 0; i < n; ++i) {
            times.push_back(i * dt);
            values.push_back(f(i * dt));
        }
        // Both columns get a data set with the same run id; this is what lets the time of a sample
        // be paired with its value.
        const QUuid run = QUuid::createUuid();
        // The time column's values are the times themselves. A failed assertion in this helper
        // ends the helper but not the test that called it, so several tests check the point count
        // right after binding.
        ASSERT_TRUE(time->AddDataSet(std::make_unique<ZDataSet>(run, 1u, 1, false, ZDataSet::TimeVariable,
                                                                datasettest::Numbers(times),
                                                                datasettest::Numbers(times), time)));
        ASSERT_TRUE(sensor->AddDataSet(std::make_unique<ZDataSet>(run, 1u, 1, false, ZDataSet::TimeVariable,
                                                                  datasettest::Numbers(times),
                                                                  datasettest::Numbers(values), sensor)));
        auto* inner = dynamic_cast<ZDataBundle2D*>(fft->GetSourceBundle());
        ASSERT_NE(nullptr, inner);
        // Time is bound on the inner bundle directly, while the sensor goes in through the
        // spectrum bundle, which passes it on. The check that follows makes sure the second step
        // did not undo the first.
        inner->SetInputSource(0, time, run, true, false, false, false);
        fft->SetInputToken(1, ZDataToken(sensor->GetEUID(), run, 1000, -1));
        ASSERT_FALSE(inner->IsInputUnbound(0));
        // Finishes the alignment here, so the spectrum exists when the helper returns and callers
        // need not wait.
        inner->CompletePendingData();
    }
    // Raises a change of the measured column with the last row.
    void InnerChange(int kind, uint32_t last)
    {
        auto* inner = fft->GetSourceBundle();
        // The last row is an index, so last = 2 stands for three rows and a count of 3. The stored
        // data is not touched; the spectrum bundle just hears that the column changed.
        ZData::ZBundleDataChangedEventArgs args(0, last, int32_t(last + 1), kind, 1, kind, false);
        inner->BundleDataChanged.Raise(*inner, args);
    }
    // Entry k is the amplitude of point k, which is bin k + 1 because bin 0 is not among the
    // points. A spectrum without points gives an empty vector.
    std::vector<double> Amplitudes() const
    {
        std::vector<double> out;
        for (int i = 0; i < fft->GetPointCount(); ++i) {
            ZDataValue x;
            ZDataValue y;
            EXPECT_EQ(DataError::NoError, fft->ReadPointAt(uint32_t(i), x, y));
            out.push_back(y.ToDouble());
        }
        return out;
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::unique_ptr<ZDataBundleFFT> fft;
};

TEST_F(BundleFFTTest, ANewBundleHoldsTwoEmptyInputs)
{
    EXPECT_EQ(2, fft->GetInputCount());
    EXPECT_EQ(0, fft->GetPointCount());
    EXPECT_EQ(3, fft->GetBundleKind());
    EXPECT_NE(nullptr, fft->GetSourceBundle());
    EXPECT_EQ(512u, fft->GetIdealSampleRequired());
    ZDataValue x;
    ZDataValue y;
    EXPECT_EQ(DataError::InvalidIndex, fft->GetDataAtFrequency(10.0, x, y));
    EXPECT_EQ(DataError::InvalidIndex, fft->ReadPointAt(0, x, y));
}

TEST_F(BundleFFTTest, ASineShowsItsPeakAtItsOwnFrequency)
{
    // 10 Hz sampled at 100 Hz: bin 10 Hz / (100 / 512) = 51.2.
    BindRun(1000, 0.01, [](double t) { return std::sin(2 * kPi * 10.0 * t); });
    // The 254 points are bins 1 to 254 of a 512-sample transform, so the last one lies at 254 *
    // 0.1953125 = 49.609375 Hz.
    ASSERT_EQ(254, fft->GetPointCount());
    EXPECT_NEAR(100.0, fft->GetSamplingFrequency(), 1e-9);
    EXPECT_NEAR(0.1953125, fft->GetFrequencyResolution(), 1e-12);
    ZDataValue x;
    ZDataValue y;
    ASSERT_EQ(DataError::NoError, fft->ReadPointAt(0, x, y));
    EXPECT_NEAR(0.1953125, x.ToDouble(), 1e-12) << "point 0 is bin 1, at one resolution";
    // The search answers with the frequency of the bin it found, not the one asked for: 10 /
    // 0.1953125 = 51.2, and bin 51 lies at 9.9609375 Hz.
    ASSERT_EQ(DataError::NoError, fft->GetDataAtFrequency(10.0, x, y));
    EXPECT_NEAR(9.9609375, x.ToDouble(), 1e-9) << "the nearest bin is 51";
    const std::vector<double> amplitudes = Amplitudes();
    const size_t peak = size_t(std::max_element(amplitudes.begin(), amplitudes.end()) - amplitudes.begin());
    EXPECT_EQ(50u, peak) << "bin 51";
    EXPECT_DOUBLE_EQ(amplitudes[peak], y.ToDouble());

    // Normalised: the peak is 1, nothing above it; the range says 0 .. 1.
    fft->SetNormalization(true);
    const std::vector<double> normalised = Amplitudes();
    EXPECT_DOUBLE_EQ(1.0, normalised[peak]);
    EXPECT_LE(*std::max_element(normalised.begin(), normalised.end()), 1.0);
    ZDataValue low;
    ZDataValue high;
    bool none = true;
    EXPECT_EQ(DataError::NoError, fft->GetInputDataRange(1, low, high, none));
    EXPECT_DOUBLE_EQ(1.0, high.ToDouble());
    // The frequency range ends at half the sampling frequency, 50 Hz, slightly beyond the last
    // point at about 49.6 Hz.
    EXPECT_EQ(DataError::NoError, fft->GetInputDataRange(0, low, high, none));
    EXPECT_NEAR(50.0, high.ToDouble(), 1e-9);

    // Kilohertz: the reads are divided by 1000, the search by frequency is not.
    fft->SetInputUnit(0, ZData::UnitType(0x1F01));
    ASSERT_EQ(DataError::NoError, fft->ReadPointAt(0, x, y));
    EXPECT_NEAR(0.1953125e-3, x.ToDouble(), 1e-15);
    ASSERT_EQ(DataError::NoError, fft->GetDataAtFrequency(10.0, x, y));
    EXPECT_NEAR(9.9609375, x.ToDouble(), 1e-9);
}

TEST_F(BundleFFTTest, ASelectionOfTheColumnShowsTheSpectrumOfItsPointsOnly)
{
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager& manager = ZSelectionManager::Instance();
    manager.AddScope(scope);
    // A strong 10 Hz wave over the first 256 samples, a weak 25 Hz one over
    // the last 256: the whole column peaks at 10 Hz (point 50, bin 51), the
    // second half alone at 25 Hz (point 127, bin 128).
    BindRun(512, 0.01, [](double t) {
        // Row 255 is at 2.55 s and row 256 at 2.56 s. The limit lies between the two, so rounding
        // in i * dt cannot move a sample to the other wave.
        return t < 2.555 ? 3.0 * std::sin(2 * kPi * 10.0 * t) : std::sin(2 * kPi * 25.0 * t);
    });
    // Reads the amplitudes anew at each call, so the same lambda shows the state before and after
    // a selection change.
    const auto peak = [&] {
        const std::vector<double> amplitudes = Amplitudes();
        return std::max_element(amplitudes.begin(), amplitudes.end()) - amplitudes.begin();
    };
    ASSERT_EQ(50, peak());
    fft->SetSelectionScope(scope);
    // The selection belongs to the measured column, so its token is taken from input 1 of the
    // inner bundle. Adapter and selection must use the same token and scope to meet.
    const ZDataToken column =
        dynamic_cast<ZDataBundle2D&>(*fft->GetSourceBundle()).ZDataBundle::GetInputToken(1);
    fft->AddInputAdapter(1, std::make_unique<ZSelectionAdapter>(scope, ZSelectionSetKey(column)));

    const QUuid id = manager.CreateSelection(column, scope);
    ZSelection selection = manager.FindSelection(id);
    selection.SetIndexRange(256, 511);
    selection.SetActive(true);
    manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
    EXPECT_TRUE(fft->IsSelectionSpectrum());
    // 25 Hz / 0.1953125 is bin 128, point 127. The bin width is still that of 512 samples although
    // the selection holds 256.
    EXPECT_EQ(127, peak());
    EXPECT_NEAR(100.0, fft->GetSamplingFrequency(), 1e-9) << "taken at the newest samples";

    // An axis change keeps showing the selection; deactivating or removing
    // it shows the whole column again, activating it the selection.
    fft->SetFrequencyAxis(0.0, 50.0, ZDataValue(100.0), true);
    EXPECT_EQ(127, peak());
    struct Step
    {
        bool active;
        long peak;
    } steps[] = {{false, 50}, {true, 127}};
    for (const Step& step : steps) {
        // This is a local copy that keeps the selection's id, so handing it back changes the
        // existing selection and does not add another.
        selection.SetActive(step.active);
        manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
        EXPECT_EQ(step.active, fft->IsSelectionSpectrum()) << step.active;
        EXPECT_EQ(step.peak, peak()) << step.active;
    }
    manager.RemoveSelection(id);
    EXPECT_FALSE(fft->IsSelectionSpectrum());
    EXPECT_EQ(50, peak());
    // The spectrum and its selection adapter use the scope, so they are released before the shared
    // manager drops its scopes.
    fft.reset();
    manager.RemoveAllScopes();
}

// Owners reach the column's operations through the common bundle type; the
// spectrum's own inputs are never bound, so each must reach the inner one.
TEST_F(BundleFFTTest, TheMeasuredColumnsBindingIsAnsweredByTheInnerBundle)
{
    // Calls go through a base-class reference, so an operation that the spectrum bundle did not
    // pass on would act on its own unbound inputs and fail the comparisons below.
    ZDataBundle& bundle = *fft;
    EXPECT_TRUE(bundle.IsInputUnbound(1));
    BindRun(64, 0.01, [](double t) { return t; });
    auto& inner = dynamic_cast<ZDataBundle2D&>(*fft->GetSourceBundle());
    for (int input : {0, 1}) {
        // The qualified call asks the base implementation on the inner bundle, which gives the
        // stored binding to compare with.
        EXPECT_EQ(inner.ZDataBundle::GetInputToken(input).GetEUID(), bundle.GetInputToken(input).GetEUID())
            << input;
        EXPECT_FALSE(bundle.IsInputUnbound(input)) << input;
    }
    EXPECT_EQ(fft->GetInputDataSource(1)->GetEUID(), bundle.GetInputToken(1).GetEUID());

    bundle.SetAllInputTrackingMode(0);
    EXPECT_EQ(0, inner.ZDataBundle::GetAllInputTrackingMode());
    // Releasing the inputs from their data set shows up as tracking mode 3, replacing the 0 set
    // just before.
    bundle.SetAllInputsStayOnDataSet(false);
    EXPECT_EQ(3, bundle.GetAllInputTrackingMode());
    bundle.SetInputTrackingMode(1, 1);
    EXPECT_EQ(1, inner.ZDataBundle::GetInputTrackingMode(1));
    bundle.SetBurstMode(1);
    EXPECT_EQ(1, inner.GetBurstMode());
    bundle.ClearInput(1);
    EXPECT_TRUE(inner.ZDataBundle::IsInputUnbound(1));
    EXPECT_TRUE(bundle.IsInputUnbound(1));
}

// The measured column's unit of display, number format, data set, source
// type, tracking and alignment, asked of the spectrum through the common
// bundle type, are those of the inner bundle; the frequency input answers
// for itself.
TEST_F(BundleFFTTest, TheMeasuredColumnsSettingsAreTheInnerBundles)
{
    ZDataBundle& bundle = *fft;
    BindRun(64, 0.01, [](double t) { return t; });
    auto& inner = dynamic_cast<ZDataBundle2D&>(*fft->GetSourceBundle());
    ZDataInput* column = inner.GetDataInput(1);
    // Noted now because the run is deleted further down, and its id is still needed to check what
    // the token answers then.
    const QUuid run = column->GetDataSet()->GetDataSetID();

    EXPECT_EQ(ZData::UnitType(0x1F00), bundle.GetInputUnit(0));
    bundle.SetInputUnit(0, ZData::UnitType(0x1F01));
    EXPECT_EQ(ZData::UnitType(0x1F01), bundle.GetInputUnit(0));
    EXPECT_EQ(1008, bundle.GetInputSourceType(0));
    EXPECT_EQ(1000, bundle.GetInputSourceType(1));
    ASSERT_NE(nullptr, bundle.GetInputDataSet(1));
    EXPECT_EQ(run, bundle.GetInputDataSet(1)->GetDataSetID());
    EXPECT_EQ(inner.ZDataBundle::GetInputToken(1).GetEUID(), bundle.GetInputDisplayToken(1).GetEUID());

    // The number format: set, read and reset on the column, each change heard
    // from the spectrum.
    int formatChanges = 0;
    // A local struct cannot use the test's local variables, so the counter is reached through a
    // pointer that is set before the handler is added.
    struct FormatLog : ZEventHandlerHost
    {
        int* changes;
        void OnChanged(ZData::IDataBundle&, ZData::ZInputNumberFormatterChangedEventArgs&) { ++*changes; }
    } formatLog;
    formatLog.changes = &formatChanges;
    fft->InputNumberFormatterChanged.AddHandler(MakeDelegate(&formatLog, &FormatLog::OnChanged));
    EXPECT_TRUE(bundle.IsInputUsingDefaultNumberFormat(1));
    // Starts from the source's own format and changes two settings, so the result differs from the
    // default and the bundle stops reporting the default format.
    ZNumberFormatter fixed = bundle.GetInputSourceNumberFormatter(1);
    fixed.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    fixed.SetFixedDecimals(5);
    bundle.SetInputNumberFormatter(1, fixed);
    EXPECT_EQ(5, column->GetNumberFormatter().GetFixedDecimals());
    EXPECT_EQ(5, bundle.GetInputNumberFormatter(1).GetFixedDecimals());
    EXPECT_FALSE(bundle.IsInputUsingDefaultNumberFormat(1));
    EXPECT_EQ(1, formatChanges);
    bundle.ResetInputNumberFormatter(1);
    EXPECT_TRUE(column->IsUsingDefaultNumberFormat());
    EXPECT_TRUE(bundle.GetInputNumberFormatter(1) == bundle.GetInputSourceNumberFormatter(1));
    // One notice for setting and one for resetting. A change reported twice, once by the column
    // and once by the spectrum, would show here.
    EXPECT_EQ(2, formatChanges);

    bundle.StayOnDataSet(1);
    EXPECT_EQ(0, inner.ZDataBundle::GetInputTrackingMode(1));
    bundle.TrackLatestDataSet(1);
    EXPECT_EQ(3, inner.ZDataBundle::GetInputTrackingMode(1));
    bundle.SetAlignmentMode(3);
    EXPECT_EQ(3u, inner.GetAlignmentMode());
    EXPECT_EQ(3u, bundle.GetAlignmentMode());

    // A deleted run: the token names it again only when asked to resolve.
    auto* sensor = dynamic_cast<TestMeasurementKind*>(bundle.GetInputDataSource(1));
    ASSERT_NE(nullptr, sensor);
    sensor->DeleteDataSet(run, true);
    EXPECT_EQ(nullptr, bundle.GetInputDataSet(1));
    EXPECT_TRUE(bundle.GetInputTokenForRun(1, 0, false).GetDataSetID().isNull());
    // With false the token comes back without a data set id, as the run no longer exists; with
    // true it carries the id of the deleted run again.
    const ZDataToken resolved = bundle.GetInputTokenForRun(1, 0, true);
    EXPECT_EQ(run, resolved.GetDataSetID());
    EXPECT_EQ(sensor->GetEUID(), resolved.GetEUID());
    // The log is a local that ends with the test, while the spectrum bundle lives until TearDown,
    // so the handler must be taken out here.
    fft->InputNumberFormatterChanged.RemoveHandler(MakeDelegate(&formatLog, &FormatLog::OnChanged));
}

TEST_F(BundleFFTTest, TheHoverFindsTheSpectrumPointNearestThePointer)
{
    BindRun(1000, 0.01, [](double t) { return std::sin(2 * kPi * 10.0 * t); });
    ZDataValue x;
    ZDataValue peak;
    ASSERT_EQ(DataError::NoError, fft->GetDataAtFrequency(10.0, x, peak));
    SpectrumNearestLog log(*fft);
    // Near the top of the peak, weighted so that x decides.
    fft->FindNearestPoint(10.0, peak.ToDouble(), 1.0, 1e-6, false);
    ASSERT_TRUE(WaitUntil([&] { return !log.answers.empty(); }));
    const ZData::ZFindNearestPointEventArgs& answer = log.answers.back();
    EXPECT_TRUE(answer.Found);
    EXPECT_EQ(50, answer.PointIndex) << "bin 51";
    EXPECT_NEAR(x.ToDouble(), answer.ValueX, 1e-9);
    EXPECT_TRUE(answer.HasPointsBefore);
    EXPECT_TRUE(answer.HasPointsAfter);
}

TEST_F(BundleFFTTest, BadBlocksPublishNoNumbers)
{
    struct Case
    {
        const char* name;
        double dt;
        double value;
        int points;
    } cases[] = {
        {"all zeros, normalised: 0, not NaN", 0.01, 0.0, 254},
        {"no time passes between samples", 0.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        // A new bundle for each case keeps the points of the first run from standing in for the
        // second. The old one is replaced inside the fixture, so BindRun binds to the new one.
        fft = std::make_unique<ZDataBundleFFT>(nullptr);
        fft->SetNormalization(true);
        // In the first case the largest amplitude is 0, so normalising must not divide by it. In
        // the second the times are all equal, which gives no sampling frequency and no points, and
        // the loop over the amplitudes has nothing to check.
        BindRun(600, c.dt, [&](double) { return c.value; });
        ASSERT_EQ(c.points, fft->GetPointCount()) << c.name;
        for (double amplitude : Amplitudes())
            EXPECT_EQ(0.0, amplitude) << c.name;
    }
}

TEST_F(BundleFFTTest, TheFirstSpectrumNeedsThreeSamples)
{
    BindRun(3, 0.01, [](double t) { return t; });
    InnerChange(4, 0);
    EXPECT_EQ(0, fft->GetPointCount()) << "a deletion empties both inputs";
    EXPECT_EQ(0u, fft->GetLastBuffPos());
    // Last row 1 means two samples and one time step; last row 2 brings the third sample.
    InnerChange(1, 1);
    EXPECT_EQ(0, fft->GetPointCount()) << "one interval is not enough";
    InnerChange(1, 2);
    // Three samples already give the full 254 points: the number of points follows the required
    // sample size of 512, not the samples present.
    EXPECT_EQ(254, fft->GetPointCount());
}

TEST_F(BundleFFTTest, BlockModeTransformsAfterEachDoubledRequirement)
{
    BindRun(2000, 0.01, [](double t) { return std::cos(2 * kPi * 5.0 * t); });
    // Binding has already produced a spectrum. The restart and the deletion notice put the bundle
    // back to an empty start, so the growth below begins from nothing.
    fft->RestartSpectrum();
    InnerChange(4, 0);
    fft->CycleUpdateMode();
    ASSERT_EQ(0, fft->GetUpdateMode());
    PublishLog log(*fft);
    std::vector<uint32_t> at;
    // Rows arrive ten at a time, so a spectrum is published at the first multiple of 10 that
    // satisfies the requirement, not exactly at it.
    for (uint32_t last = 10; last <= 1600; last += 10) {
        const int before = log.published;
        InnerChange(1, last);
        if (log.published > before)
            at.push_back(last);
    }
    // The first six follow the requirement as it doubles from 16 to 512: 16 is met at 20, 32 at
    // 40, 64 at 70, up to 512 at 520. After that it stays at 512, and 520 + 512 = 1032 is met at
    // 1040, then 1552 at 1560.
    EXPECT_EQ((std::vector<uint32_t>{20, 40, 70, 130, 260, 520, 1040, 1560}), at);
    EXPECT_FALSE(fft->IsFilling());
}

TEST_F(BundleFFTTest, TheSampleSizeStaysAPowerOfTwoWithinItsBounds)
{
    // Sizes are rounded down to a power of two, 1000 to 512, and raised to at least 16. A request
    // above the maximum is refused and leaves the size as it was. The rows run in order on the
    // same bundle.
    struct Ideal
    {
        unsigned count;
        bool accepted;
        unsigned n;
    } ideals[] = {{1000, true, 512}, {5, true, 16}, {8192, true, 8192}, {9000, false, 8192}};
    for (const Ideal& c : ideals) {
        EXPECT_EQ(c.accepted, fft->SetIdealSampleRequired(c.count)) << c.count;
        EXPECT_EQ(c.n, fft->GetIdealSampleRequired()) << c.count;
    }
    fft->DoubleSampleSize();
    EXPECT_EQ(8192u, fft->GetIdealSampleRequired());
    fft->SetIdealSampleRequired(16);
    fft->HalveSampleSize();
    EXPECT_EQ(16u, fft->GetIdealSampleRequired());

    // The wanted size is about 220 * 100 / span, and the result also depends on the size before,
    // hence the first column. A span of 2.5 Hz asks for 8800 and stops at 8192; one of 80 Hz
    // counts as 50 and asks for 440, which gives 512.
    struct Axis
    {
        unsigned from;
        double minimum;
        double maximum;
        unsigned n;
    } axes[] = {// about 220 bins over 10 Hz at 100 Hz: 2200 wanted, 4096 is too far off
                {512, 0, 10, 2048},
                // the span never exceeds fs / 2: 440 wanted
                {2048, 0, 80, 512},
                {256, 0, 50, 512},
                {512, 0, 2.5, 8192}};
    for (const Axis& c : axes) {
        fft->SetIdealSampleRequired(c.from);
        fft->SetFrequencyAxis(c.minimum, c.maximum, ZDataValue(100.0), false);
        EXPECT_EQ(c.n, fft->GetIdealSampleRequired()) << c.maximum;
    }

    fft->SetMaximumSampleSize(16384);
    EXPECT_EQ(8192u, fft->GetMaximumSampleSize());
    fft->SetIdealSampleRequired(4096);
    // 300 is rounded down to 256, and the ideal size of 4096 must come down with it, since it may
    // not exceed the maximum.
    fft->SetMaximumSampleSize(300);
    EXPECT_EQ(256u, fft->GetMaximumSampleSize());
    EXPECT_EQ(256u, fft->GetIdealSampleRequired());
}

TEST_F(BundleFFTTest, LoadedSizesAreBroughtIntoBounds)
{
    // A loaded size gets the same treatment as one that is set: 0 is raised to 16, 300 drops to
    // 256. The maximum counts first, so with 1000, which becomes 512, an ideal of 2048 ends at
    // 512.
    struct Case
    {
        const char* ideal;
        const char* maximum;
        unsigned n;
        unsigned max;
    } cases[] = {{"0", "8192", 16, 8192},
                 {"300", "8192", 256, 8192},
                 {"100000", "16384", 8192, 8192},
                 {"1024", "", 1024, 8192},
                 {"2048", "1000", 512, 512}};
    for (const Case& c : cases) {
        QDomDocument document;
        // Saving the fixture's own bundle gives a complete element, in which the test then
        // overwrites the attributes it is about.
        QDomElement element = SavedBundle(document);
        QDomElement properties = element.firstChildElement(QStringLiteral("BundleFFTProperties"));
        ASSERT_FALSE(properties.isNull());
        properties.setAttribute(QStringLiteral("BundleFFTIdealSampleRequired"), QString::fromLatin1(c.ideal));
        if (*c.maximum)
            properties.setAttribute(QStringLiteral("BundleFFTMaximumSampleSize"),
                                    QString::fromLatin1(c.maximum));
        else
            properties.removeAttribute(QStringLiteral("BundleFFTMaximumSampleSize"));
        properties.setAttribute(QStringLiteral("BundleFFTNormalization"), 1);
        properties.setAttribute(QStringLiteral("BundleFFTSamplingFrequency"), QStringLiteral("12.5"));
        auto loaded = std::make_unique<ZDataBundleFFT>(nullptr);
        loaded->Load(element);
        EXPECT_EQ(c.n, loaded->GetIdealSampleRequired()) << c.ideal;
        EXPECT_EQ(c.max, loaded->GetMaximumSampleSize()) << c.ideal;
        EXPECT_TRUE(loaded->GetNormalization());
    }
}

// A saved frequency unit that is no unit code is a damaged element: the
// spectrum keeps the unit it had and says so, whatever number the text holds.
TEST_F(BundleFFTTest, ALoadedFrequencyUnitOutsideTheUnitCodesIsReportedAndLeftOut)
{
    fft->SetInputUnit(0, ZData::UnitType(0x1F01));
    // 7938 is 0x1F02, and -1 stands for no unit. The upper edge is tested from both sides: 33023,
    // 0x80FF, is taken and 33024 is not. The rest are the 32-bit limits, a number too large for 32
    // bits, and text that is no number.
    struct Case
    {
        const char* text;
        ZData::UnitType unit;
        bool damaged;
    } cases[] = {{"7938", 0x1F02, false},       {"-1", ZData::NoUnit, false},  {"33023", 0x80FF, false},
                 {"-2147483648", 0x1F01, true}, {"2147483647", 0x1F01, true},  {"-2", 0x1F01, true},
                 {"33024", 0x1F01, true},       {"99999999999", 0x1F01, true}, {"Hertz", 0x1F01, true}};
    for (const Case& c : cases) {
        QDomDocument document;
        QDomElement element = SavedBundle(document);
        QDomElement properties = element.firstChildElement(QStringLiteral("BundleFFTProperties"));
        ASSERT_FALSE(properties.isNull());
        properties.setAttribute(QStringLiteral("BundleFFTIndependentAxisUnitType"),
                                QString::fromLatin1(c.text));
        // Made anew for each case and after the saving, so a message from an earlier case cannot
        // count as a report of this one.
        MessageCapture messages;
        auto loaded = std::make_unique<ZDataBundleFFT>(nullptr);
        // A new bundle starts with 0x1F00. Setting 0x1F01 first makes it visible that a damaged
        // value leaves the previous unit in place and does not reset it.
        loaded->SetInputUnit(0, ZData::UnitType(0x1F01));
        loaded->Load(element);
        EXPECT_EQ(c.unit, loaded->GetInputUnit(0)) << c.text;
        const bool reported = messages.GetLines().join(QLatin1Char('\n')).contains(QStringLiteral("damaged"));
        EXPECT_EQ(c.damaged, reported) << c.text;
    }
}

TEST_F(BundleFFTTest, ASnapshotStoresTheSpectrumBesideTheMeasuredColumn)
{
    ZSnapshotMeasurement::Register();
    QUuid id = QUuid::createUuid();
    // The id goes in filled and must come back null, so a caller cannot mistake it for a stored
    // snapshot after the failure.
    EXPECT_EQ(DataError::NoDataConnection, fft->CreateSnapshot(id, 1, QStringLiteral("FFT %1")));
    EXPECT_TRUE(id.isNull());
    BindRun(600, 0.01, [](double t) { return std::sin(2 * kPi * 10.0 * t); });
    ASSERT_EQ(254, fft->GetPointCount());
    ASSERT_EQ(DataError::NoError, fft->CreateSnapshot(id, 1, QStringLiteral("FFT %1")));
    auto* measured = dynamic_cast<ZDataSource*>(fft->GetInputDataSource(1));
    ASSERT_NE(nullptr, measured);
    // The measured column keeps the relations to its snapshot columns: the second argument picks
    // the frequencies with 0 and the amplitudes with 1.
    const QList<QUuid> xs = measured->GetRelationshipIDs(0, 0);
    const QList<QUuid> ys = measured->GetRelationshipIDs(0, 1);
    ASSERT_EQ(1, xs.size());
    ASSERT_EQ(1, ys.size());
    for (const QUuid& column : {xs.front(), ys.front()}) {
        auto* snapshot = dynamic_cast<ZSnapshotMeasurement*>(repository->FindDataSource(column));
        ASSERT_NE(nullptr, snapshot);
        EXPECT_EQ(ZSnapshotMeasurement::FFTSnapshot, snapshot->GetSnapshotKind());
        // Both snapshot columns hold their data set under the one id that CreateSnapshot returned,
        // with one row for each of the 254 points.
        auto* stored = dynamic_cast<ZData::IDataRead*>(snapshot->GetDataSetInfo(id));
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(254u, stored->GetDataCount());
    }
    auto* frequencies = dynamic_cast<ZData::IDataRead*>(
        dynamic_cast<ZSnapshotMeasurement*>(repository->FindDataSource(xs.front()))->GetDataSetInfo(id));
    ZDataValue first;
    ASSERT_EQ(DataError::NoError, frequencies->GetDataAtIndex(0, first));
    EXPECT_NEAR(fft->GetFrequencyResolution(), first.ToDouble(), 1e-12) << "bins are stored in hertz";

    // The measured column deleted before the next store: nothing to relate to.
    repository->DeleteSourceEntry(measured->GetEUID(), true);
    ASSERT_EQ(nullptr, repository->FindDataSource(measured->GetEUID()));
    QUuid late = QUuid::createUuid();
    EXPECT_EQ(DataError::NoDataConnection, fft->CreateSnapshot(late, 2, QStringLiteral("FFT %1")));
    EXPECT_TRUE(late.isNull());
}

// While frames are collected a store also keeps the newest samples of the
// measured column, at most the maximum sample size, as a data set of it.
TEST_F(BundleFFTTest, AStoreDuringFrameCollectionKeepsTheNewestSamples)
{
    ZSnapshotMeasurement::Register();
    BindRun(600, 0.01, [](double t) { return std::sin(2 * kPi * 10.0 * t); });
    fft->SetMaximumSampleSize(512);
    auto* measured = dynamic_cast<ZDataMeasurement*>(fft->GetInputDataSource(1));
    ASSERT_NE(nullptr, measured);
    // Samples are kept while mode 3 is running and also right after it has stopped, when the mode
    // is 0 and the previous one 3. Stopping after mode 2, or running mode 4, keeps none.
    struct Case
    {
        int mode;
        int previous;
        bool samples;
    } cases[] = {{3, 0, true}, {0, 3, true}, {0, 2, false}, {4, 0, false}};
    int run = 1;
    for (const Case& c : cases) {
        ZData::ZDataCollectionState state = repository->GetCollectionState();
        state.samplingMode = c.mode;
        state.previousSamplingMode = c.previous;
        // The repository's state is changed before the event is raised, so state and event
        // arguments agree when a handler looks at both.
        repository->SetCollectionState(state);
        ZData::DataCollectionEventArgs args(c.mode, c.previous, 0.0, false, QUuid(), false);
        if (c.mode == 0)
            repository->DataCollectionStopped.Raise(*repository, args);
        else
            repository->DataCollectionStarted.Raise(*repository, args);

        QUuid id;
        ASSERT_EQ(DataError::NoError, fft->CreateSnapshot(id, ++run, QStringLiteral("Frame %1"))) << c.mode;
        // The samples are stored in the measured column under the same id as the spectrum
        // snapshot, so a null result means that no samples were kept.
        ZDataSet* samples = measured->GetDataSet(id);
        ASSERT_EQ(c.samples, samples != nullptr) << c.mode << " after " << c.previous;
        if (!samples)
            continue;
        EXPECT_EQ(ZDataMeasurement::FFTSnapshot, samples->GetDataGroup());
        EXPECT_EQ(QStringLiteral("Frame %1").arg(run), samples->GetName());
        ASSERT_EQ(512u, samples->GetDataCount());
        ZDataValue time;
        ZDataValue value;
        ASSERT_EQ(DataError::NoError, samples->GetIndependentAtIndex(0, time));
        ASSERT_EQ(DataError::NoError, samples->GetDataAtIndex(0, value));
        // With 600 samples and a maximum of 512, the first 88 are left out. Row 88 is at 88 * 0.01
        // = 0.88 s and becomes row 0 of the stored set, with its original time.
        EXPECT_NEAR(0.88, time.ToDouble(), 1e-12) << "the newest 512 of 600";
        EXPECT_NEAR(std::sin(2 * kPi * 10.0 * 0.88), value.ToDouble(), 1e-12);
    }
}

} // namespace

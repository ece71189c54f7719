/*
 * Checks how a bundle adds, changes and removes the adapters in its inputs' chains, both on
 * request through descriptors and by itself while a collection runs. Fake columns of counted
 * values go into the repository and are bound to a bundle; a test then applies a descriptor or
 * raises a collection event, from whose mode, run and window the bundle plans previews. The
 * outcome is read back as descriptors, adapter objects and input values. With two inputs, data
 * changes wait in a queue, so tests flush before they look at aligned rows; with one input the
 * change is reported at once and a preview is removed later, from the event loop.
 */
#include "BundleFixture.h"

#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZPreviewDataFixedValueAdapter.h"
#include "DataAdapters/ZPreviewFixedLengthAdapter.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZSmoothAdapter.h"
#include "DataBundles/ZInputAdapterChangedEventArgs.h"
#include "DataStore/Repository/DataCollectionEventArgs.h"
#include "DataStore/Repository/ManualSamplingTargetsChangedEventArgs.h"
#include "fakes/FakeRunMeasurement.h"
#include "fakes/FakeVectorColumnAdapter.h"
#include "support/WaitUntil.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using ZData::DataError;

namespace {

// A run whose values and sample times may step evenly.
class PreviewRun : public FakeNamedRun
{
public:
    // Zero stands for uneven spacing: the two Has functions test for a value above zero, so a
    // default run reports neither even values nor even sample times.
    double valueStep = 0.0;
    double samplePeriod = 0.0;
    bool HasUniformDependentSpacing() const override { return valueStep > 0.0; }
    double GetDependentSpacing() const override { return valueStep; }
    bool HasUniformIndependentSpacing() const override { return samplePeriod > 0.0; }
    double GetIndependentSpacing() const override { return samplePeriod; }
};

// A measurement whose runs are read through vector columns of values
// 0, 1, 2, ... (scaled by the run's value step when it has one).
class PreviewMeasurement : public FakeRunMeasurement
{
public:
    // The data type and value type are fixed per column and reported unchanged. The tests use data
    // type 0 for columns whose previews slide or show fixed values, and 1 for sampled ones.
    PreviewMeasurement(int32_t type, int32_t dataType, int32_t valueType = 1)
        : FakeRunMeasurement(type, QStringLiteral("Column")), m_dataType(dataType), m_valueType(valueType)
    {
    }
    // Ownership of the run goes to the measurement's list; the returned raw pointer is good for as
    // long as that list holds the run. The run is marked live.
    PreviewRun* AddPreviewRun(int count, double valueStep = 0.0, double samplePeriod = 0.0)
    {
        auto run = std::make_unique<PreviewRun>();
        run->valueStep = valueStep;
        run->samplePeriod = samplePeriod;
        run->live = true;
        PreviewRun* raw = run.get();
        runs.push_back(std::move(run));
        // The count is kept by run id because the values are not made here: CreateDataSetAdapter
        // looks it up when an input is bound to the run.
        counts[raw->id] = count;
        return raw;
    }
    // Makes a new column adapter on each call and hands out the raw pointer. An id without a run
    // gives null and creates nothing.
    ZDataAdapter* CreateDataSetAdapter(const QUuid& id) override
    {
        ZData::IDataInfo* run = GetDataSetInfo(id);
        if (!run)
            return nullptr;
        auto* adapter = new FakeVectorColumnAdapter();
        // The cast is unchecked, so runs of this measurement have to be added through
        // AddPreviewRun; another kind of run would be read as if it had a value step.
        auto* preview = static_cast<PreviewRun*>(run);
        // A run without a value step is filled in steps of 1, giving 0, 1, 2 and so on. With 40
        // values and a step of 0.1 the column runs from 0 to 3.9.
        adapter->Fill(counts[id], preview->valueStep > 0.0 ? preview->valueStep : 1.0);
        adapter->info = run;
        adapter->removable = true;
        // Remembers the adapter without owning it, so tests can change or signal the column behind
        // the bundle's back. Binding the same run a second time replaces the entry, which then
        // names the newest adapter.
        columns[id] = adapter;
        return adapter;
    }
    int32_t GetMeasurementDataType() const override { return m_dataType; }
    int32_t GetValueType() const override { return m_valueType; }

    std::map<QUuid, int> counts;
    std::map<QUuid, FakeVectorColumnAdapter*> columns;

private:
    int32_t m_dataType;
    int32_t m_valueType;
};

// Keeps the adapter changes a bundle announces, in order. The log hears nothing raised before it
// was constructed, so tests create it after binding and count from zero.
class AdapterEventLog : public ZEventHandlerHost
{
public:
    explicit AdapterEventLog(ZData::IDataBundle& bundle)
    {
        bundle.InputAdapterChanged.AddHandler(MakeDelegate(this, &AdapterEventLog::OnChanged));
    }
    void OnChanged(ZData::IDataBundle&, ZData::ZInputAdapterChangedEventArgs& args)
    {
        // The old descriptor's type tells an addition from a change: it is 0 when no such adapter
        // was there before, and the adapter's own code when one was set anew.
        events.append({args.GetInputIndex(), args.GetAdapterType(), args.GetOldDescriptor().type});
    }
    struct Event
    {
        int input;
        int type;
        int oldType;
    };
    QVector<Event> events;
};

// Builds a descriptor in one expression for the tables below. The actions used are 1 to add, 2 to
// remove, 3 to set what exists and 4 to set or add. Without a third argument parameter3 stays an
// invalid QVariant, which is how one- and two-parameter adapters are described.
ZDataAdapterDescriptor Descriptor(int action, int type, int rank, QVariant p1, QVariant p2 = 0.0,
                                  QVariant p3 = QVariant())
{
    ZDataAdapterDescriptor descriptor;
    descriptor.action = action;
    descriptor.type = type;
    descriptor.rank = rank;
    descriptor.parameter1 = p1;
    descriptor.parameter2 = p2;
    descriptor.parameter3 = p3;
    return descriptor;
}

class BundleAdaptersTest : public BundleTest
{
protected:
    // The repository takes ownership of the column; the raw pointer is fetched before the move,
    // since the unique pointer is empty afterwards.
    PreviewMeasurement* AddColumn(int32_t type, int32_t dataType = 1, int32_t valueType = 1)
    {
        auto column = std::make_unique<PreviewMeasurement>(type, dataType, valueType);
        PreviewMeasurement* raw = column.get();
        repository->AddDataSource(std::move(column));
        return raw;
    }
    // A failed assertion here returns from Bind alone, not from the test that called it, so the
    // caller goes on with an unbound input and its later checks fail too.
    void Bind(TestBundle& bundle, int input, PreviewMeasurement* column, PreviewRun* run)
    {
        bundle.SetInputSource(input, column, run->id, true, false, false, false);
        ASSERT_EQ(run, bundle.GetDataInput(input)->GetDataSet());
    }
    // Searches the chain from the input's upstream adapter and gives null both when the input has
    // no chain and when the chain has no adapter of that code.
    ZDataAdapter* Find(const TestBundle& bundle, int input, int type) const
    {
        ZDataAdapter* upstream = bundle.GetDataInput(input)->GetUpstreamAdapter();
        return upstream ? upstream->FindAdapterOfType(type, true) : nullptr;
    }
    // The repository's collection event of the mode for the run; its start
    // time and start-set flag are the live preview window and its flag.
    void Collect(int mode, const QUuid& runId, double window = 0.0, bool fixed = false)
    {
        // Starts from the repository's current state and changes four fields, so anything else a
        // test has set there is kept.
        ZData::ZDataCollectionState state = repository->GetCollectionState();
        state.samplingMode = mode;
        state.runId = runId;
        state.startTime = window;
        state.startSet = fixed;
        // The state is stored before the event is raised, so a handler that asks the repository
        // sees the same mode, run and window as the event carries.
        repository->SetCollectionState(state);
        ZData::DataCollectionEventArgs args(mode, 0, window, fixed, runId, false);
        // Mode 0 means the collection has ended and raises the stopped event; the tests use 2 for
        // manual sampling and 4 for a live collection, which raise the started event.
        if (mode == 0)
            repository->DataCollectionStopped.Raise(*repository, args);
        else
            repository->DataCollectionStarted.Raise(*repository, args);
    }
    // Reads the input's current preview back as a descriptor. Without a preview the result is a
    // default descriptor, so comparing its type with an expected code fails cleanly.
    ZDataAdapterDescriptor PreviewOf(const TestBundle& bundle, int input)
    {
        ZDataAdapterDescriptor descriptor;
        const int type = bundle.GetDataInput(input)->GetPreviewType();
        // The check inside is an EXPECT because GoogleTest's ASSERT macros return without a value
        // and cannot be used in a function that returns a descriptor.
        if (type != 0) {
            EXPECT_TRUE(bundle.GetAdapterDescriptor(input, type, descriptor));
        }
        return descriptor;
    }
};

// ---- descriptors ----------------------------------------------------------------------------

TEST_F(BundleAdaptersTest, DescriptorActionsAddSetAndRemoveAndAnnounceOnlyChanges)
{
    TestBundle bundle(1);
    PreviewMeasurement* column = AddColumn(1000);
    PreviewRun* run = column->AddPreviewRun(20);
    Bind(bundle, 0, column, run);
    // Created after Bind, so events from the binding itself are not counted in the sizes checked
    // below.
    AdapterEventLog log(bundle);

    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(7)));
    ZDataAdapter* smoothing = Find(bundle, 0, 1010);
    ASSERT_NE(nullptr, smoothing);
    // The factory function supplies the rank as well as the width; the hand-made descriptors below
    // repeat 49 to address the same place in the chain.
    EXPECT_EQ(49u, smoothing->GetRank());
    ASSERT_EQ(1, log.events.size());
    EXPECT_EQ(1010, log.events[0].type);
    EXPECT_EQ(0, log.events[0].oldType);

    // Adding what is there: refused and silent.
    EXPECT_FALSE(bundle.ApplyAdapterDescriptor(0, Descriptor(1, 1010, 49, 9)));
    // The count is compared again after the refusal, because a bundle that returned false but
    // still raised the event would make listeners reload for nothing.
    EXPECT_EQ(1, log.events.size());
    // Setting keeps the adapter object.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, Descriptor(3, 1010, 49, 9)));
    EXPECT_EQ(smoothing, Find(bundle, 0, 1010));
    ZDataAdapterDescriptor descriptor;
    ASSERT_TRUE(bundle.GetAdapterDescriptor(0, 1010, descriptor));
    // The width went from 7 to 9 through action 3, on the same object whose pointer was just
    // compared.
    EXPECT_EQ(9u, descriptor.parameter1.toUInt());
    EXPECT_EQ(1010, log.events[1].oldType);

    // A descriptor made from a bare type code carries the removal action, so applying it takes the
    // adapter of that code out of the chain.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(1010)));
    EXPECT_EQ(nullptr, Find(bundle, 0, 1010));
    EXPECT_FALSE(bundle.GetAdapterDescriptor(0, 1010, descriptor));
    // The variable still held code 1010 from the earlier successful read. A failed read must reset
    // it, or a caller that ignores the result would go on with a stale descriptor.
    EXPECT_EQ(0, descriptor.type);
    // One event each for the addition, the change and the removal; the refused second addition
    // left none.
    EXPECT_EQ(3, log.events.size());

    struct Refused
    {
        const char* name;
        int input;
        ZDataAdapterDescriptor descriptor;
    };
    // Each row must fail on its own ground: something missing or not removable, a code no adapter
    // has, a rank of -1, an action outside the known ones, or input 3 in a bundle of one.
    const Refused refused[] = {
        {"RemovingWhatIsNotThere", 0, Descriptor(2, 1010, 0, 0)},
        {"RemovingTheDataSetAdapter", 0, Descriptor(2, 1000, 0, 0)},
        {"SettingWhatIsNotThere", 0, Descriptor(3, 1006, 75, 2)},
        {"UnknownCodeAdded", 0, Descriptor(1, 4242, 10, 1)},
        {"UnknownCodeSetOrAdded", 0, Descriptor(4, 4242, 10, 1)},
        {"RankBelowNoLink", 0, Descriptor(4, 1006, -1, 2)},
        {"UnknownAction", 0, Descriptor(7, 1006, 75, 2)},
        {"BadInput", 3, Descriptor(4, 1006, 75, 2)},
    };
    // The data-set adapter here is one the chain may not delete.
    column->columns[run->id]->removable = false;
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(bundle.ApplyAdapterDescriptor(r.input, r.descriptor));
    }
    column->columns[run->id]->removable = true;
    // The count has not moved past three, so none of the refused descriptors raised an event; the
    // two lookups after it show that none left an adapter behind either.
    EXPECT_EQ(3, log.events.size());
    EXPECT_EQ(nullptr, Find(bundle, 0, 4242));
    EXPECT_EQ(nullptr, Find(bundle, 0, 1006));
}

TEST_F(BundleAdaptersTest, DescriptorsBuildTheirAdapterKinds)
{
    TestBundle bundle(1);
    PreviewMeasurement* column = AddColumn(1000);
    Bind(bundle, 0, column, column->AddPreviewRun(20));

    // An offset adapter of code 1012 keeps its code and its own rank.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, Descriptor(1, 1012, 5, -1.5)));
    ZDataAdapter* offset = Find(bundle, 0, 1012);
    ASSERT_NE(nullptr, offset);
    // The descriptor asked for rank 5 but the adapter reports 300: for this kind the rank in the
    // descriptor does not decide its place.
    EXPECT_EQ(300u, offset->GetRank());
    // A smoothing width that is no number leaves the default width.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, Descriptor(4, 1010, 49, QStringLiteral("wide"))));
    // The text does not convert to a number, and the adapter reads 5, not 0. The unchecked cast
    // relies on code 1010 having been found as a smoothing adapter.
    EXPECT_EQ(5u, static_cast<ZSmoothAdapter*>(Find(bundle, 0, 1010))->GetLength());
    // A fixed-value preview has three parameters: a descriptor sets none of them.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, Descriptor(1, 1013, 0, 0u, 5u, 1.0)));
    EXPECT_FALSE(bundle.ApplyAdapterDescriptor(0, Descriptor(3, 1013, 0, 0u, 9u, 2.0)));
    // The refused descriptor asked for 9 values. Reading 5 shows that the refusal came without a
    // partial change to the adapter that was already there.
    EXPECT_EQ(5u, static_cast<ZPreviewDataFixedValueAdapter*>(Find(bundle, 0, 1013))->GetFixedCount());

    // Quick calculation: the input reads the square root of 16 (offset -1.5 after it).
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, Descriptor(4, 1006, 75, 3)));
    // Smoothing and the fixed preview are taken out first, so the value passes through the square
    // root and the offset alone: 16 gives 4, then 4 - 1.5 = 2.5. In the other order it would be
    // the root of 14.5, about 3.81.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(1010)));
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(1013)));
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, 16, value));
    EXPECT_DOUBLE_EQ(2.5, value.GetRawValue());

    struct Made
    {
        ZDataAdapterDescriptor descriptor;
        int type;
    };
    // One descriptor for each code the bundle can make by itself, with as many parameters as that
    // kind takes: one, two or three.
    const Made made[] = {
        {Descriptor(4, 1006, 75, 2), 1006},
        {Descriptor(4, 1007, 0, 1.0), 1007},
        {Descriptor(4, 1010, 49, 7), 1010},
        {Descriptor(4, 1013, 0, 0u, 3u, 1.0), 1013},
        {Descriptor(4, 1014, 0, 26u, -2.5), 1014},
        {Descriptor(4, 1015, 0, 0u, 100u), 1015},
        {Descriptor(4, 1016, 0, 0u, 3u, QStringLiteral("t")), 1016},
    };
    for (const Made& m : made) {
        // CreateAdapter needs no bundle or chain. The caller owns the result, which is why it goes
        // straight into a unique pointer.
        std::unique_ptr<ZDataAdapter> adapter = ZDataBundle::CreateAdapter(m.descriptor);
        ASSERT_NE(nullptr, adapter) << m.type;
        EXPECT_EQ(m.type, adapter->GetAdapterType());
    }
    // Code 1003 has no adapter to build, so the result is null and a caller has to check for it.
    EXPECT_EQ(nullptr, ZDataBundle::CreateAdapter(Descriptor(4, 1003, 0, 0)));
}

TEST_F(BundleAdaptersTest, SavedChainsComeBackWithTheirQuickCalculation)
{
    PreviewMeasurement* column = AddColumn(1000);
    PreviewRun* run = column->AddPreviewRun(20);
    QDomDocument document;
    // The saved XML is the one thing the two bundles share. The first bundle lives in the inner
    // block and is gone before the second is built, so nothing can be carried over in memory.
    QDomElement element = document.createElement(QStringLiteral("BundleInput"));
    {
        TestBundle bundle(1);
        Bind(bundle, 0, column, run);
        // Rank 80 differs from the 75 used in the other tests, so a restored rank of 80 must have
        // come from the saved element and not from a default.
        ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, Descriptor(4, 1006, 80, 3)));
        ASSERT_TRUE(
            bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(2.0)));
        ASSERT_TRUE(
            bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(7)));
        ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, Descriptor(4, 1015, 0, 0u, 10u)));
        bundle.SaveInput(0, element);
    }
    TestBundle restored(1);
    restored.LoadInput(0, element);
    ASSERT_EQ(run, restored.GetDataInput(0)->GetDataSet());
    ZDataAdapterDescriptor quick;
    ASSERT_TRUE(restored.GetAdapterDescriptor(0, 1006, quick));
    EXPECT_EQ(80, quick.rank);
    EXPECT_EQ(3, quick.parameter1.toInt());
    ZDataAdapterDescriptor offset;
    ASSERT_TRUE(restored.GetAdapterDescriptor(0, 1007, offset));
    EXPECT_DOUBLE_EQ(2.0, offset.parameter1.toDouble());
    // Smoothing comes back through its owner, previews through the collection.
    EXPECT_EQ(nullptr, Find(restored, 0, 1010));
    EXPECT_EQ(nullptr, Find(restored, 0, 1015));
    ZDataValue value;
    // Value 9 gives 3 from the square root and 5 with the offset of 2. This also shows the order
    // in the chain was kept, since offset first would give the root of 11, about 3.32.
    ASSERT_EQ(DataError::NoError, restored.ReadInputValueAt(0, 9, value));
    EXPECT_DOUBLE_EQ(5.0, value.GetRawValue());
    // Loading again updates the one quick calculation rather than adding one.
    restored.LoadInput(0, element);
    // Find gives the copy it meets first. The search is then repeated from the adapter upstream of
    // it, where a second quick calculation would turn up if loading had added one.
    ZDataAdapter* first = Find(restored, 0, 1006);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, first->GetUpstreamAdapter()->FindAdapterOfType(1006, true));
}

// ---- previews -------------------------------------------------------------------------------

TEST_F(BundleAdaptersTest, LivePreviewOfASampledColumnShowsTheWindowFromItsStart)
{
    TestBundle bundle(1);
    bundle.SetPreviewEnabled(true);
    PreviewMeasurement* column = AddColumn(1002);
    // The column holds 40 values from 0 to 3.9 at 0.1 apart, so the count of 40 and the first
    // value of 0 are easy to tell from what the preview shows.
    PreviewRun* run = column->AddPreviewRun(40, 0.1, 0.1);
    Bind(bundle, 0, column, run);

    struct Case
    {
        double window;
        bool fixed;
        int type;
        uint32_t p1;
        double p2;
    };
    // A window of 2.5 at a step of 0.1 spans 25 steps and so needs 26 values, starting at -2.5.
    // The fixed window of 10 has no such count and carries the largest 32-bit number instead, with
    // its start at -10. A window of zero gives the fixed-value kind, 1013, not a start-time
    // preview.
    const Case cases[] = {
        {2.5, false, 1014, 26, -2.5},
        // 0.3 / 0.1 is a hair below 3 in doubles: still four values.
        {0.3, false, 1014, 4, -0.3},
        {10.0, true, 1014, 0xFFFFFFFFu, -10.0},
        {0.0, false, 1013, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Collect(4, run->id, c.window, c.fixed);
        const ZDataAdapterDescriptor preview = PreviewOf(bundle, 0);
        EXPECT_EQ(c.type, preview.type);
        EXPECT_EQ(c.p1, preview.parameter1.toUInt());
        // The second parameter is a start time for kind 1014 but a number of values for kind 1013,
        // so it is compared for the first kind alone.
        if (c.type == 1014) {
            EXPECT_DOUBLE_EQ(c.p2, preview.parameter2.toDouble());
        }
    }
    // The last case above left a 1013 preview on the input, so the 2.5 window is collected again
    // before the 1014 adapter is looked up.
    Collect(4, run->id, 2.5);
    ZDataAdapter* preview = Find(bundle, 0, 1014);
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(26u, bundle.GetInputValueCount(0));
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, 0, value));
    // The first stored value is 0; reading -2.5 at row 0 shows that the input now reads the
    // preview's times and not the column's own.
    EXPECT_DOUBLE_EQ(-2.5, value.GetRawValue());
    // Planning again with the same window keeps the adapter object.
    Collect(4, run->id, 2.5);
    EXPECT_EQ(preview, Find(bundle, 0, 1014));

    // Windows that preview nothing leave the input as it is.
    for (double window : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        Collect(4, run->id, window);
        // The comparison is by pointer, so a preview removed and built again with equal parameters
        // would probably show up here as well as one that was changed.
        EXPECT_EQ(preview, Find(bundle, 0, 1014));
    }
    // The end of the collection takes the preview away: all values again.
    Collect(0, QUuid());
    EXPECT_EQ(nullptr, Find(bundle, 0, 1014));
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    // All 40 stored values are back, where the preview showed 26, so the preview covered the data
    // without altering it.
    EXPECT_EQ(40u, bundle.GetInputValueCount(0));
}

TEST_F(BundleAdaptersTest, LivePreviewOfAnUnsampledColumnSlidesOverItsNewestValues)
{
    TestBundle bundle(1);
    bundle.SetPreviewEnabled(true);
    bundle.SetPreviewSampleCount(8);
    PreviewMeasurement* column = AddColumn(1000, 0);
    // The values have no even step, but the samples do: 0.5 apart. That period is what turns a
    // window in seconds into a number of values.
    PreviewRun* run = column->AddPreviewRun(30, 0.0, 0.5);
    Bind(bundle, 0, column, run);
    // A live run: none of its values is accepted yet.
    column->columns[run->id]->accepted = 0;
    // A window of zero asks for no particular length, so the preview takes the bundle's preview
    // sample count of 8.
    Collect(4, run->id, 0.0);
    ZDataAdapterDescriptor preview = PreviewOf(bundle, 0);
    EXPECT_EQ(1015, preview.type);
    EXPECT_EQ(8u, preview.parameter2.toUInt());
    // A window of 2 s at 0.5 s per sample: five values.
    Collect(4, run->id, 2.0);
    preview = PreviewOf(bundle, 0);
    EXPECT_EQ(1015, preview.type);
    // 2 s hold four periods of 0.5 s, and both ends count: 2 / 0.5 + 1 = 5. The configured 8 no
    // longer plays a part.
    EXPECT_EQ(5u, preview.parameter2.toUInt());
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, 0, value));
    // The newest five of the 30 values are 25 to 29, so row 0 of the preview reads 25.
    EXPECT_DOUBLE_EQ(25.0, value.GetRawValue());

    // Another run than the one collected is not previewed.
    PreviewRun* other = column->AddPreviewRun(30, 0.0, 0.5);
    Collect(4, other->id, 0.0);
    EXPECT_EQ(1015, PreviewOf(bundle, 0).type);
    // Had the input been planned again, the zero window would have given 8 values. Finding 5 shows
    // the earlier preview was left exactly as it was.
    EXPECT_EQ(5u, PreviewOf(bundle, 0).parameter2.toUInt());
}

TEST_F(BundleAdaptersTest, WithoutPreviewsEnabledNoCollectionAddsOne)
{
    TestBundle bundle(1);
    PreviewMeasurement* column = AddColumn(1002);
    PreviewRun* run = column->AddPreviewRun(40, 0.1, 0.1);
    Bind(bundle, 0, column, run);
    // The same column and window produce a preview in the live test above; here SetPreviewEnabled
    // was not called, and neither manual nor live collection may add one.
    for (int mode : {2, 4}) {
        Collect(mode, run->id, 2.5);
        EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
        EXPECT_EQ(nullptr, Find(bundle, 0, 1014));
        EXPECT_EQ(nullptr, Find(bundle, 0, 1013));
    }
}

TEST_F(BundleAdaptersTest, ManualSamplingPreviewsTheValueAboutToBeKeptAndCancelLeavesTheData)
{
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    // Three preview rows are fewer than either column holds, 5 and 12, so the counts below tell
    // preview rows from stored ones.
    bundle.SetPreviewSampleCount(3);
    PreviewMeasurement* entered = AddColumn(1001, 0);
    PreviewMeasurement* sensor = AddColumn(1000, 1);
    PreviewRun* enteredRun = entered->AddPreviewRun(5);
    PreviewRun* sensorRun = sensor->AddPreviewRun(12);
    Bind(bundle, 0, entered, enteredRun);
    Bind(bundle, 1, sensor, sensorRun);

    Collect(2, enteredRun->id);
    // The two inputs get different kinds: the entered column shows fixed values, the sensor column
    // a sliding view. The sampling target becomes the entered column, at index 0 until the
    // repository names another sample.
    EXPECT_EQ(1013, bundle.GetDataInput(0)->GetPreviewType());
    EXPECT_EQ(1015, bundle.GetDataInput(1)->GetPreviewType());
    EXPECT_EQ(entered->GetEUID(), bundle.GetSamplingTargetToken().GetEUID());
    EXPECT_EQ(0, bundle.GetSamplingTargetIndex());

    // The repository names sample 4 as the next to keep: its value is shown.
    ZData::ZManualSamplingTargets targets{{ZDataToken(entered->GetEUID(), enteredRun->id, 1001, 0), 4}};
    // The event carries the old targets, here none, and the new ones. The bundle picks out the
    // sample index for its own target column.
    ZData::ManualSamplingTargetsChangedEventArgs args({}, targets);
    repository->ManualSamplingTargetsChanged.Raise(*repository, args);
    EXPECT_EQ(4, bundle.GetSamplingTargetIndex());
    EXPECT_EQ(3u, bundle.GetInputValueCount(0));
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, 2, value));
    // Row 2 is the last of the three preview rows and shows stored sample 4. Without the preview
    // row 2 would read 2, and the value would not be marked provisional.
    EXPECT_DOUBLE_EQ(4.0, value.GetRawValue());
    EXPECT_TRUE(value.HasAttributes(ZDataValue::ProvisionalBit));

    // Cancelled: the previews go and the column reads as it always held.
    Collect(0, QUuid());
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    EXPECT_EQ(0, bundle.GetDataInput(1)->GetPreviewType());
    EXPECT_EQ(5u, bundle.GetInputValueCount(0));
    EXPECT_EQ(12u, bundle.GetInputValueCount(1));
    // Reads the stored rows again one by one: value i at row i and no provisional mark, so nothing
    // the preview showed was written into the column.
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, i, value));
        EXPECT_DOUBLE_EQ(double(i), value.GetRawValue());
        EXPECT_FALSE(value.HasAttributes(ZDataValue::ProvisionalBit));
    }
    EXPECT_TRUE(bundle.GetSamplingTargetToken().GetEUID().isNull());
    // With no sampling in progress the target is cleared to a null id and index -1. Index 0 would
    // not do, since that is a real sample.
    EXPECT_EQ(-1, bundle.GetSamplingTargetIndex());
}

TEST_F(BundleAdaptersTest, ManualSamplingStopsAtAnInputThatIsNoDataSet)
{
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    PreviewMeasurement* sensor = AddColumn(1000, 1);
    PreviewRun* run = sensor->AddPreviewRun(12);
    Bind(bundle, 0, sensor, run);
    // Input 1 stays unbound: the planning pass changes nothing at all.
    Collect(2, run->id);
    // Input 0 alone would qualify for a preview, but one input without a data set is enough to
    // stop the planning for the whole bundle.
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    EXPECT_EQ(nullptr, Find(bundle, 0, 1015));

    // A time column without previews-with-time removes them all.
    PreviewMeasurement* time = AddColumn(1002, 1);
    Bind(bundle, 1, time, time->AddPreviewRun(12));
    Collect(2, run->id);
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    // The same collection now previews both inputs, the time column included, so the setting
    // decides for the bundle as a whole.
    bundle.SetPreviewWithTimeInput(true);
    Collect(2, run->id);
    EXPECT_EQ(1015, bundle.GetDataInput(0)->GetPreviewType());
    EXPECT_EQ(1015, bundle.GetDataInput(1)->GetPreviewType());
}

TEST_F(BundleAdaptersTest, ManualSamplingPreviewsShowTheRowsEveryInputHasKeptFirst)
{
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    bundle.SetPreviewSampleCount(3);
    PreviewMeasurement* entered = AddColumn(1001, 0);
    PreviewMeasurement* sensor = AddColumn(1000, 1);
    PreviewRun* enteredRun = entered->AddPreviewRun(5);
    Bind(bundle, 0, entered, enteredRun);
    Bind(bundle, 1, sensor, sensor->AddPreviewRun(12));
    Collect(2, enteredRun->id);
    // Planned with nothing kept before the previews.
    EXPECT_EQ(0u, PreviewOf(bundle, 1).parameter1.toUInt());
    // The flush aligns the rows, and from that the bundle learns how many rows both inputs have: 5
    // in one and 12 in the other make 5.
    bundle.FlushPendingChanges();

    // Five rows are kept in both columns: each preview passes them first.
    for (int input : {0, 1}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(5u, PreviewOf(bundle, input).parameter1.toUInt());
    }
    // Input 0 counts its 5 kept rows and 3 preview rows, which makes 8. Input 1 counts the 5 kept
    // rows, though its run holds 12 samples, and the aligned count is the 5 they share.
    EXPECT_EQ(8u, bundle.GetInputValueCount(0));
    EXPECT_EQ(5u, bundle.GetInputValueCount(1));
    EXPECT_EQ(5, bundle.GetAlignedCount());
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, 4, value));
    EXPECT_DOUBLE_EQ(4.0, value.GetRawValue());
    // Row 4 still belongs to the kept rows, so it must not be marked provisional; the mark begins
    // at row 5.
    EXPECT_FALSE(value.HasAttributes(ZDataValue::ProvisionalBit));
    // After them, the value about to be kept (sample 0's until told otherwise).
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, 5, value));
    EXPECT_DOUBLE_EQ(0.0, value.GetRawValue());
    EXPECT_TRUE(value.HasAttributes(ZDataValue::ProvisionalBit));
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(1, 4, value));
    EXPECT_DOUBLE_EQ(4.0, value.GetRawValue());
}

// ---- resets and re-alignment ------------------------------------------------------------------

TEST_F(BundleAdaptersTest, AResetOfAnAlignedColumnTakesItsPreviewOffWhenTheChangeIsAligned)
{
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    bundle.SetPreviewSampleCount(4);
    PreviewMeasurement* a = AddColumn(1000, 0);
    PreviewMeasurement* b = AddColumn(1000, 0);
    PreviewRun* runA = a->AddPreviewRun(12);
    PreviewRun* runB = b->AddPreviewRun(12);
    Bind(bundle, 0, a, runA);
    Bind(bundle, 1, b, runB);
    Collect(2, runA->id);
    ZDataInput& input = *bundle.GetDataInput(0);
    ASSERT_EQ(1015, input.GetPreviewType());
    // The second input's adapter is remembered by pointer, to show later that a reset on the first
    // input neither removes nor rebuilds it.
    ZDataAdapter* other = Find(bundle, 1, 1015);
    ASSERT_NE(nullptr, other);

    // A plain change leaves the previews alone.
    a->columns[runA->id]->Change(0, 11, ZData::DataChangeType::Modified);
    // With two inputs the change waits in the queue until this flush, so the check after it covers
    // both the arrival of the change and its alignment.
    bundle.FlushPendingChanges();
    EXPECT_EQ(1015, input.GetPreviewType());
    EXPECT_FALSE(input.IsPreviewRemovalPending());

    // Reset data: the preview that relays the change stays until the change
    // is taken up, then only this input's preview goes.
    a->columns[runA->id]->Change(0, 11, ZData::DataChangeType::Modified, false, true);
    // The last argument of Change marks the data as reset. That sets a mark on the input and
    // leaves the chain alone, because the change is still on its way through the preview adapter.
    EXPECT_TRUE(input.IsPreviewRemovalPending());
    EXPECT_NE(nullptr, Find(bundle, 0, 1015));
    bundle.FlushPendingChanges();
    EXPECT_EQ(0, input.GetPreviewType());
    EXPECT_EQ(nullptr, Find(bundle, 0, 1015));
    EXPECT_FALSE(input.IsPreviewRemovalPending());
    // The same object is still on the second input, whose own column was not reset.
    EXPECT_EQ(other, Find(bundle, 1, 1015));
    EXPECT_EQ(12u, bundle.GetInputValueCount(0));

    // Planning clears a mark left over and brings the preview back.
    input.SetPreviewRemovalPending(true);
    Collect(2, runA->id);
    EXPECT_EQ(1015, input.GetPreviewType());
    EXPECT_FALSE(input.IsPreviewRemovalPending());
    bundle.FlushPendingChanges();
    EXPECT_EQ(1015, input.GetPreviewType());
}

TEST_F(BundleAdaptersTest, AResetOfAColumnShownAtOnceDropsThePreviewsOnceTheChangeIsHeard)
{
    TestBundle bundle(1);
    bundle.SetPreviewEnabled(true);
    PreviewMeasurement* column = AddColumn(1002);
    PreviewRun* run = column->AddPreviewRun(40, 0.1, 0.1);
    Bind(bundle, 0, column, run);
    Collect(4, run->id, 2.5);
    ZDataInput& input = *bundle.GetDataInput(0);
    ASSERT_EQ(1014, input.GetPreviewType());
    // Created after the preview was planned, so its first line is the reset below and not the
    // preview's own change.
    BundleEventLog log(bundle);

    column->columns[run->id]->Change(0, 39, ZData::DataChangeType::Modified, false, true);
    // One input needs no row alignment, so the change is reported inside the call. The preview has
    // to stay until that is over and is then removed from the event loop, which is why the next
    // check waits.
    ASSERT_EQ(1, log.lines.size());
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("data 0-39 ")));
    EXPECT_TRUE(input.IsPreviewRemovalPending());
    ASSERT_TRUE(WaitUntil([&] { return input.GetPreviewType() == 0; }));
    EXPECT_EQ(nullptr, Find(bundle, 0, 1014));
    EXPECT_FALSE(input.IsPreviewRemovalPending());
    // The whole column is shown again, and said so.
    EXPECT_EQ(40u, bundle.GetInputValueCount(0));
    // Taking the preview off changes what the input shows, so the rows 0 to 39 are reported a
    // second time.
    ASSERT_EQ(2, log.lines.size());
    EXPECT_TRUE(log.lines[1].startsWith(QStringLiteral("data 0-39 ")));

    // A bundle released before the deferred removal runs is left alone.
    Collect(4, run->id, 2.5);
    {
        TestBundle released(1);
        released.SetPreviewEnabled(true);
        Bind(released, 0, column, run);
        Collect(4, run->id, 2.5);
        ASSERT_EQ(1014, released.GetDataInput(0)->GetPreviewType());
        // The column map now names the adapter made for the bundle bound last. Its reset schedules
        // a removal, and the bundle goes out of scope before the event loop has run.
        column->columns[run->id]->Change(0, 39, ZData::DataChangeType::Modified, false, true);
    }
    // Gives the deferred removal time to come due. There is nothing to compare: the test passes if
    // no destroyed bundle is touched.
    SpinEventLoop(20);
}

TEST_F(BundleAdaptersTest, APreviewChangeAlignsTheRowsOfTheBundleAgain)
{
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    bundle.SetPreviewSampleCount(4);
    PreviewMeasurement* a = AddColumn(1000, 0);
    PreviewMeasurement* b = AddColumn(1000, 0);
    PreviewRun* runA = a->AddPreviewRun(12);
    Bind(bundle, 0, a, runA);
    Bind(bundle, 1, b, b->AddPreviewRun(12));
    // Takes up the binding first, so the 12 rows are a settled starting point and the log below
    // holds just what the preview causes.
    bundle.FlushPendingChanges();
    ASSERT_EQ(12, bundle.GetAlignedCount());
    // The collected run holds nothing kept yet: the preview slides over its
    // newest four values.
    a->columns[runA->id]->accepted = 0;
    BundleEventLog log(bundle);

    Collect(4, runA->id, 0.0);
    ASSERT_EQ(1015, bundle.GetDataInput(0)->GetPreviewType());
    bundle.FlushPendingChanges();
    // Input 0 shows four values and input 1 its 12, so four rows have a value in both.
    EXPECT_EQ(4, bundle.GetAlignedCount());
    ASSERT_FALSE(log.lines.isEmpty());
    // The first report covers the old rows 0 to 11, not the four that remain, so a listener also
    // hears about rows that are no longer there.
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("data 0-11 "))) << log.lines[0].toStdString();

    // The end of the collection takes the preview off: all rows again.
    log.lines.clear();
    Collect(0, QUuid());
    bundle.FlushPendingChanges();
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    EXPECT_EQ(12, bundle.GetAlignedCount());
    EXPECT_FALSE(log.lines.isEmpty());
}

TEST_F(BundleAdaptersTest, AColumnMovedIntoTheCollectedRunBringsTheIndexColumnItIsShownAgainst)
{
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    bundle.SetPreviewSampleCount(6);
    PreviewMeasurement* index = AddColumn(1006, 0);
    PreviewMeasurement* sensor = AddColumn(1000, 1);
    Bind(bundle, 0, index, index->AddPreviewRun(20));
    Bind(bundle, 1, sensor, sensor->AddPreviewRun(20));
    // A second run of the same sensor, not yet shown by the bundle when the collection of it
    // begins.
    PreviewRun* collected = sensor->AddPreviewRun(20);
    // The collection starts before the column follows it to its new run.
    Collect(4, collected->id, 0.0);
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    EXPECT_EQ(0, bundle.GetDataInput(1)->GetPreviewType());

    // No new collection event follows. The binding alone has to plan the previews, for this input
    // and for the index column beside it.
    Bind(bundle, 1, sensor, collected);
    for (int input : {0, 1}) {
        SCOPED_TRACE(input);
        const ZDataAdapterDescriptor preview = PreviewOf(bundle, input);
        // With a window of zero both get the fixed-value kind with the configured 6 values, so
        // index and sensor column stay equally long.
        EXPECT_EQ(1013, preview.type);
        EXPECT_EQ(6u, preview.parameter2.toUInt());
    }
    EXPECT_EQ(6u, bundle.GetInputValueCount(0));

    Collect(0, QUuid());
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    EXPECT_EQ(nullptr, Find(bundle, 0, 1013));
    EXPECT_EQ(20u, bundle.GetInputValueCount(0));
}

TEST_F(BundleAdaptersTest, RowsQueuedWhenACollectionStartsAreStillAligned)
{
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    PreviewMeasurement* a = AddColumn(1000, 0);
    PreviewMeasurement* b = AddColumn(1000, 0);
    PreviewRun* runA = a->AddPreviewRun(12);
    PreviewRun* runB = b->AddPreviewRun(12);
    Bind(bundle, 0, a, runA);
    Bind(bundle, 1, b, runB);
    bundle.FlushPendingChanges();
    ASSERT_EQ(12, bundle.GetAlignedCount());
    // The same three values go into both columns; if one were left at 12, the aligned count could
    // not grow.
    for (auto [column, run] : {std::make_pair(a, runA), std::make_pair(b, runB)}) {
        FakeVectorColumnAdapter* values = column->columns[run->id];
        for (int i = 12; i < 15; ++i)
            values->values.append(ZDataValue(double(i)));
        // Values and accepted count are in place before the change is announced, so whoever reads
        // the column on that event finds all 15.
        values->accepted = 15;
        values->Change(12, 14, ZData::DataChangeType::Appended);
    }
    BundleEventLog log(bundle);
    // Another run is collected: no preview changes, and the rows that were
    // waiting to be aligned are aligned all the same.
    Collect(4, QUuid::createUuid(), 0.0);
    EXPECT_EQ(0, bundle.GetDataInput(0)->GetPreviewType());
    bundle.FlushPendingChanges();
    EXPECT_EQ(15, bundle.GetAlignedCount());
    ASSERT_FALSE(log.lines.isEmpty());
    // The last report names the new rows 12 to 14 alone: the collection start did not throw away
    // the queued append or turn it into a full realignment.
    EXPECT_TRUE(log.lines.back().startsWith(QStringLiteral("data 12-14 "))) << log.lines.back().toStdString();
}

// ---- the collection's window ------------------------------------------------------------------

TEST_F(BundleAdaptersTest, ThePreviewWindowIsTheCollectionsStartTimeAndItsFlag)
{
    ZData::ZDataCollectionState state = repository->GetCollectionState();
    state.samplingMode = 4;
    state.startTime = 0.3;
    state.startSet = true;
    repository->SetCollectionState(state);
    // Built after the state was stored, so the bundle takes the window of 0.3 and its flag from
    // the repository without having heard an event.
    TestBundle bundle(1);
    EXPECT_DOUBLE_EQ(0.3, bundle.GetPreviewWindow());
    EXPECT_TRUE(bundle.IsPreviewWindowFixed());

    bundle.SetPreviewEnabled(true);
    PreviewMeasurement* column = AddColumn(1002);
    PreviewRun* run = column->AddPreviewRun(40, 0.1, 0.1);
    Bind(bundle, 0, column, run);
    // The event's values count, not the record the bundle copied first.
    ZData::DataCollectionEventArgs args(4, 0, 2.5, false, run->id, false);
    // Raised directly and not through Collect, which would also store the new window in the
    // repository. Here the stored state keeps 0.3 and true while the event says 2.5 and false, so
    // the two sources can be told apart.
    repository->DataCollectionStarted.Raise(*repository, args);
    EXPECT_DOUBLE_EQ(2.5, bundle.GetPreviewWindow());
    EXPECT_FALSE(bundle.IsPreviewWindowFixed());
    ZDataAdapterDescriptor preview = PreviewOf(bundle, 0);
    EXPECT_EQ(1014, preview.type);
    // 2.5 / 0.1 + 1 = 26 values. The flag of the older record would have made the window a fixed
    // one and given the largest 32-bit number here.
    EXPECT_EQ(26u, preview.parameter1.toUInt());
    EXPECT_DOUBLE_EQ(-2.5, preview.parameter2.toDouble());
}

} // namespace

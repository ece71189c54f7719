/*
 * Checks how a bundle binds its numbered inputs to columns and their data sets, and how it reacts
 * when those are added, changed, selected or deleted. The usual path is to make a column with a
 * run, bind it with SetInputSource or SetInputToken, change something, and then read the inputs,
 * the queue counts or the lines gathered by a BundleEventLog. Row changes can wait in the bundle's
 * queue, so rows after new data are counted once FlushPendingChanges has run. The freezing tests
 * at the end check that a frozen input keeps its binding but gives no values until it is thawed.
 * The repository and the selection manager are shared instances, so tests that register a bundle
 * kind or add a selection scope undo it at their end.
 */
#include "BundleFixture.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataBundleCurveFit.h"
#include "DataBundles/ZDataBundleFFT.h"
#include "DataBundles/ZDataBundleHistogram.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataBundles/ZUpdateAlignedDataAttributeTaskArgs.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionResult.h"

#include <gtest/gtest.h>

namespace {

using ZData::DataChangeType;

// The five fixed kinds answer AddInput with -1 and keep their input count, while ZDataBundlenD
// starts without inputs and returns the index of the one it adds.
TEST_F(BundleTest, AKindWithoutInputsIsEmptyAndOnlyTheManyInputKindAddsInputs)
{
    TestBundle none(0);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(0, none.GetInputCount());
    EXPECT_EQ(nullptr, none.GetInput(0));
    EXPECT_EQ(0, none.GetAlignedCount());

    ZDataBundle1D one(nullptr);
    // The random id names no column, so this -1 could also come from a failed lookup. The loop
    // further down rules that out by offering a column that exists.
    EXPECT_EQ(-1, one.AddInput(ZDataToken(QUuid::createUuid(), QUuid(), 1000, -1)));
    EXPECT_EQ(1, one.GetInputCount());
    EXPECT_EQ(0, one.GetBundleKind());

    // A column that exists is refused all the same by every fixed kind.
    TestMeasurementKind* sensor = AddMeasurement();
    const ZDataToken column(sensor->GetEUID(), AddRun(sensor, 1), 1000, -1);
    std::vector<std::unique_ptr<ZDataBundle>> kinds;
    kinds.push_back(std::make_unique<ZDataBundle1D>(nullptr));
    kinds.push_back(std::make_unique<ZDataBundle2D>(nullptr));
    kinds.push_back(std::make_unique<ZDataBundleFFT>(nullptr));
    kinds.push_back(std::make_unique<ZDataBundleHistogram>(nullptr));
    kinds.push_back(std::make_unique<ZDataBundleCurveFit>(nullptr));
    for (const auto& kind : kinds) {
        // The count is taken from each kind just before the call, so the test does not depend on
        // how many inputs a kind starts with.
        const int inputs = kind->GetInputCount();
        EXPECT_EQ(-1, kind->AddInput(column)) << kind->GetBundleKind();
        EXPECT_EQ(inputs, kind->GetInputCount()) << kind->GetBundleKind();
    }
    ZDataBundlenD many(nullptr);
    // The token refused five times above is accepted here, which shows that the refusals came from
    // the kind and not from the column.
    EXPECT_EQ(0, many.AddInput(column));
    EXPECT_EQ(sensor, many.GetInputDataSource(0));
}

// Both inputs start on the same run. Input 0 keeps the default tracking mode and input 1 is told
// to stay, so each new data set shows the difference between them.
TEST_F(BundleTest, InputsFollowNewRunsByTheirTrackingMode)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run1 = AddRun(sensor, 1);
    TestBundle bundle(2);
    BundleEventLog events(bundle);
    bundle.SetInputTrackingMode(1, ZDataInput::StayOnDataSet);
    for (int i = 0; i < 2; ++i)
        bundle.SetInputSource(i, sensor, run1, true, false, false, false);

    const QUuid run2 = AddRun(sensor, 2);
    EXPECT_EQ(run2, BoundDataSet(bundle, 0));
    EXPECT_EQ(run1, BoundDataSet(bundle, 1));
    // The whole log is compared, so this also shows that the staying input raised no follow event.
    EXPECT_EQ(QStringList{QStringLiteral("followed 0")}, events.lines);

    // Special data sets only: a run is not followed, a calibration data set is.
    bundle.SetFollowSpecialDataSets(true);
    AddRun(sensor, 3);
    EXPECT_EQ(run2, BoundDataSet(bundle, 0));
    const QUuid calibration = AddRun(sensor, 4, 10, 0x600);
    EXPECT_EQ(calibration, BoundDataSet(bundle, 0));

    // With both follow flags clear a new run changes nothing.
    bundle.SetFollowSpecialDataSets(false);
    bundle.SetFollowNewRuns(false);
    AddRun(sensor, 5);
    // Clearing the flags does not send the input back to a run: it stays on the calibration data
    // set it last followed.
    EXPECT_EQ(calibration, BoundDataSet(bundle, 0));
    EXPECT_EQ(run1, BoundDataSet(bundle, 1));
}

// A staying input keeps the id it was given even if its column has no such data set yet, and binds
// when one with exactly that id is added. The tracking mode reads 0 while inputs stay and 3 once
// the setting is taken back.
TEST_F(BundleTest, AStayingInputReturnsOnlyToTheDataSetItRemembers)
{
    TestMeasurementKind* sensor = AddMeasurement();
    AddRun(sensor, 1);
    TestBundle bundle(2);
    bundle.SetAllInputsStayOnDataSet(true);
    EXPECT_EQ(0, bundle.GetAllInputTrackingMode());
    EXPECT_EQ(0, bundle.GetInputTrackingMode(0));
    EXPECT_EQ(0, bundle.GetInputTrackingMode(1));
    EXPECT_FALSE(bundle.IsTrackingLatestDataSet());

    // No data set carries this id yet, so binding finds nothing and the input can only remember
    // it. The second input gets a null id and so has nothing to wait for.
    const QUuid wanted = QUuid::createUuid();
    bundle.SetInputSource(0, sensor, wanted, true, false, false, false);
    bundle.SetInputSource(1, sensor, QUuid(), true, false, false, false);
    EXPECT_EQ(wanted, bundle.GetDataInput(0)->GetRememberedDataSetId());
    // A run with another id must not end the wait. A following input would take it, but both
    // staying inputs remain without a data set.
    AddRun(sensor, 2);
    EXPECT_EQ(QUuid(), BoundDataSet(bundle, 0));
    EXPECT_EQ(QUuid(), BoundDataSet(bundle, 1));

    // The remembered data set arrives: the first input binds to it, the
    // second (nothing remembered) stays without one.
    auto dataSet =
        std::make_unique<ZDataSet>(wanted, 3u, 1, false, ZDataSet::TimeVariable, datasettest::Numbers({0.0}),
                                   datasettest::Numbers({1.0}), sensor);
    ASSERT_TRUE(sensor->AddDataSet(std::move(dataSet)));
    EXPECT_EQ(wanted, BoundDataSet(bundle, 0));
    EXPECT_EQ(QUuid(), BoundDataSet(bundle, 1));

    bundle.SetAllInputsStayOnDataSet(false);
    EXPECT_EQ(3, bundle.GetInputTrackingMode(1));
}

// Inputs are compared by address: the remaining objects move down one place and learn their new
// index, and they are not built again. An index past the end, such as 7 with two inputs left,
// removes nothing.
TEST_F(BundleTest, RemovingAnInputRenumbersTheOnesAfterIt)
{
    TestBundle bundle(3);
    ZDataInput* second = bundle.GetDataInput(1);
    ZDataInput* third = bundle.GetDataInput(2);
    bundle.RemoveInput(0);
    ASSERT_EQ(2, bundle.GetInputCount());
    EXPECT_EQ(second, bundle.GetDataInput(0));
    EXPECT_EQ(third, bundle.GetDataInput(1));
    EXPECT_EQ(0, second->GetInputIndex());
    EXPECT_EQ(1, third->GetInputIndex());
    bundle.RemoveInput(7);
    EXPECT_EQ(2, bundle.GetInputCount());
}

TEST_F(BundleTest, AnUpdateTaskEqualToAQueuedOneIsDropped)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    TestBundle bundle(1);
    bundle.SetInputSource(0, sensor, run, true, false, false, false);
    const ZDataToken token = bundle.GetInputToken(0);
    // Each call builds a new object, so dropping the second task has to rest on comparing contents
    // and not addresses.
    const auto task = [&token](int low) {
        return std::make_unique<ZUpdateAlignedDataAttributeTaskArgs>(token, low, 9, 2);
    };
    bundle.QueueTask(ZDataBundle::UpdateAttributeTask, task(3));
    bundle.QueueTask(ZDataBundle::UpdateAttributeTask, task(3));
    EXPECT_EQ(1, bundle.GetQueuedTaskCount());
    // One differing number, 4 instead of 3, is enough to make this another task, so the queue
    // grows from 1 to 2.
    bundle.QueueTask(ZDataBundle::UpdateAttributeTask, task(4));
    EXPECT_EQ(2, bundle.GetQueuedTaskCount());

    // A selection on a column no input shows queues nothing.
    ZSelection elsewhere(QUuid::createUuid(), ZDataToken(QUuid::createUuid(), run, 1000, -1));
    elsewhere.SetIndexRange(1, 2);
    // This selection names the same run as the input and differs in the column id, so a matching
    // run alone does not queue a task.
    bundle.QueueSelectionTask(1, elsewhere);
    EXPECT_EQ(2, bundle.GetQueuedTaskCount());
    ZSelection shown(QUuid::createUuid(), token);
    shown.SetIndexRange(1, 2);
    bundle.QueueSelectionTask(1, shown);
    EXPECT_EQ(3, bundle.GetQueuedTaskCount());
}

// The addresses are taken through the interface and must rise strictly from one event to the next,
// so swapping or moving a declaration breaks at least one pair. The 30 counts this list and not
// the interface's members, so a new event has to be entered here as well.
TEST(BundleEventsTest, TheThirtyEventsStandInTheirOrder)
{
    TestBundle bundle(0);
    ZData::IDataBundle& i = bundle;
    const std::vector<const void*> members = {
        &i.BundleDeleted,          &i.InputDataSourceDeleted,  &i.InputDataSourceTypeChanging,
        &i.InputDataSourceChanged, &i.InputDataSourceReplaced, &i.InputDataSetChanged,
        &i.InputSourceUnitChanged, &i.InputUnitChanged,        &i.BundleDataChanged,
        &i.InputStatisticsChanged, &i.NearestPointFound,       &i.ErrorOptionsChanged,
        &i.InputDataSourceSet,     &i.InputDataSourceCleared,  &i.InputDataSetSet,
        &i.InputDataSetCleared,    &i.InputDataSetFollowed,    &i.InputDataSetDeleted,
        &i.InputDataSetRestored,   &i.InputDataSourceRestored, &i.InputNumberFormatterChanged,
        &i.InputAdapterChanged,    &i.KindValueEvent1,         &i.KindValueEvent2,
        &i.SelectionAdded,         &i.SelectionUpdated,        &i.SelectionChanged,
        &i.SelectionDeactivated,   &i.SelectionRemoved,        &i.InterpolatedValuesReady,
    };
    ASSERT_EQ(30u, members.size());
    for (size_t k = 1; k < members.size(); ++k)
        EXPECT_LT(members[k - 1], members[k]) << k;
}

// Selection, exclusion and preview changes leave the rows where they are and are reported inside
// the call. Other changes to a bundle of two columns stay queued until the flush, because the rows
// must be aligned first.
TEST_F(BundleTest, AttributeChangesAreReportedAtOnceAndGatedEventsWaitForTheLoad)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    TestBundle bundle(2);
    for (int k = 0; k < 2; ++k)
        bundle.SetInputSource(k, sensor, run, true, false, false, false);
    // The log is attached after the binding, so its first line belongs to the attribute changes
    // below.
    BundleEventLog events(bundle);
    ZDataInput& input = *bundle.GetDataInput(0);
    EXPECT_FALSE(bundle.IsChangeQueueEmpty()) << "the rebinding's reset";

    for (DataChangeType kind : {DataChangeType::Attribute_Selection, DataChangeType::Attribute_Exclusion,
                                DataChangeType::Attribute_Preview}) {
        ZData::ZDataChangedEventArgs change(2, 3, kind);
        bundle.OnDataChanged(input, change);
    }
    // There is one line for each of the three kinds, although the reset from the binding is still
    // queued: attribute changes do not wait behind it.
    EXPECT_EQ(3, events.lines.size());
    // Other changes of two columns wait for the alignment.
    ZData::ZDataChangedEventArgs appended(10, 10, DataChangeType::Appended);
    // The event names index 10, but neither input's data has grown and the rows still run from 0
    // to 9. That is why the last report after the flush must still count 10.
    bundle.OnDataChanged(input, appended);
    EXPECT_EQ(3, events.lines.size());
    EXPECT_FALSE(bundle.IsChangeQueueEmpty());
    bundle.FlushPendingChanges();
    // The rebinding queued a full alignment: the ten rows both columns hold.
    ASSERT_GE(events.lines.size(), 4);
    // Index 3 is the first line after the three attribute reports. If the list were shorter,
    // value() would give an empty string and the comparison would fail without reading past the
    // end.
    EXPECT_EQ(QStringLiteral("data 0-9 kind 1 count 10"), events.lines.value(3));
    // A section from -2 keeps the last two words of the line, so "data 0-9 kind 1 count 10"
    // becomes "count 10".
    EXPECT_EQ(QStringLiteral("count 10"), events.lines.last().section(' ', -2)) << "no row beyond the ten";
    EXPECT_TRUE(bundle.IsChangeQueueEmpty());
    const int reported = events.lines.size();

    // While loading, even a selection change, which was reported at once above, must leave no
    // line.
    bundle.SetLoading(true);
    ZData::ZDataChangedEventArgs selection(0, 0, DataChangeType::Attribute_Selection);
    bundle.OnDataChanged(input, selection);
    EXPECT_EQ(reported, events.lines.size());
    // An event that is not gated still reaches the owner while loading.
    ZData::ZDataSetDeletedEventArgs deleted(run, nullptr, true);
    // The handler is called by hand and the run stays in its column, so this checks the report
    // alone and not a real deletion.
    bundle.OnDataSetDeleted(input, deleted);
    EXPECT_EQ(QStringLiteral("data set deleted 0"), events.lines.last());
    bundle.SetLoading(false);
}

// Releases its bundle through the repository, and rebinds an input, from
// inside the bundle's own events.
class ReleasingOwner : public ZEventHandlerHost
{
public:
    // Asks for the bundle's deletion while the bundle is still raising this event. The object has
    // to outlive the call, and the test lets it go later with FlushPendingDeletions.
    void OnData(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs&)
    {
        ++calls;
        ZDataRepository::Instance()->DeleteDataBundle(&bundle);
    }
    // Unbinds the input inside the event that announces its binding, so SetInputToken returns with
    // the input empty again. The cast to a reference throws for any other kind of bundle, so
    // attach this handler to a ZDataBundle1D only.
    void OnSourceSet(ZData::IDataBundle& bundle, ZData::ZInputDataSourceChangedEventArgs&)
    {
        ++calls;
        dynamic_cast<ZDataBundle1D&>(bundle).ClearInput(0);
    }
    // Shared by both handlers: the test expects 1 after the unbinding and 2 after the release.
    int calls = 0;
};

TEST_F(BundleTest, ABundleReleasedOrRebornInsideItsOwnEventStaysWhole)
{
    ZDataBundle1D::Register();
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    auto* bundle = dynamic_cast<ZDataBundle1D*>(repository->CreateDataBundle1D(nullptr));
    ASSERT_NE(nullptr, bundle);
    ReleasingOwner owner;
    bundle->InputDataSourceSet.AddHandler(MakeDelegate(&owner, &ReleasingOwner::OnSourceSet));
    bundle->SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    EXPECT_EQ(1, owner.calls);
    EXPECT_EQ(nullptr, bundle->GetInputDataSource(0));

    // The unbinding handler has to go first. Otherwise it would empty the input again and the
    // append below would have no bound input to reach.
    bundle->InputDataSourceSet.RemoveHandler(MakeDelegate(&owner, &ReleasingOwner::OnSourceSet));
    bundle->SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    bundle->BundleDataChanged.AddHandler(MakeDelegate(&owner, &ReleasingOwner::OnData));
    // A second listener for the bundle's events, so the release happens while another handler is
    // registered.
    BundleEventLog later(*bundle);
    ZDataSet* dataSet = dynamic_cast<ZDataSet*>(sensor->GetDataSetInfo(run));
    ASSERT_NE(nullptr, dataSet);
    // The append, the data event and the release all happen within this one call. With a single
    // input no flush is needed before the event, unlike the bundle of two columns tested above.
    ASSERT_EQ(ZData::DataError::NoError, dataSet->AppendData(ZDataValue(2.0), ZDataValue(1.0)));
    EXPECT_EQ(2, owner.calls);
    // The deletion is only pending here, so the object can still be asked. After
    // FlushPendingDeletions the pointer must not be used.
    EXPECT_TRUE(bundle->IsTornDown());
    // Torn down: the next change reaches nobody.
    ASSERT_EQ(ZData::DataError::NoError, dataSet->AppendData(ZDataValue(2.1), ZDataValue(1.0)));
    EXPECT_EQ(2, owner.calls);
    repository->FlushPendingDeletions();
    ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle1D);
}

// The marks of what an input reads follow the selections of its column in
// the bundle's scope: on while the column has a selection (also when the
// scope comes after the selection), off when the last one goes, and off
// when the input moves to a column that has none.
TEST_F(BundleTest, AnInputReadsSelectionMarksWhileItsColumnHasSelections)
{
    constexpr uint32_t kSelected = 0x10000;
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager& manager = ZSelectionManager::Instance();
    manager.AddScope(scope);
    auto bundle = std::make_unique<TestBundle>(1);
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid first = AddRun(sensor, 1, 5);
    bundle->SetInputToken(0, ZDataToken(sensor->GetEUID(), first, 1000, -1));
    // Reads all five rows through the bundle and draws them as text, with x for a value that
    // carries the mark and a dot for one that does not.
    const auto marks = [&] {
        QVector<ZDataValue> values;
        uint32_t count = 5;
        EXPECT_EQ(ZData::DataError::NoError, bundle->ReadInputRangeAt(0, 0, count, values));
        QString text;
        for (const ZDataValue& value : values)
            text += value.HasAttributes(kSelected) ? QLatin1Char('x') : QLatin1Char('.');
        return text;
    };

    const QUuid id = manager.CreateSelection(bundle->GetDataInput(0)->GetToken(), scope);
    ZSelection selection = manager.FindSelection(id);
    // Both ends of the range count: 1 to 2 marks two rows and is drawn as .xx.. once the scope is
    // followed.
    selection.SetIndexRange(1, 2);
    selection.SetActive(true);
    manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
    EXPECT_EQ(QStringLiteral("....."), marks()) << "the bundle follows no scope yet";
    EXPECT_EQ(nullptr, bundle->FindInputSelectionSet(0));

    bundle->SetSelectionScope(scope);
    EXPECT_EQ(QStringLiteral(".xx.."), marks());
    ASSERT_NE(nullptr, bundle->FindInputSelectionSet(0));
    // Moving the same selection must clear rows 1 and 2 as well as mark rows 3 and 4, so the
    // drawing changes from .xx.. to ...xx.
    selection.SetIndexRange(3, 4);
    manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
    EXPECT_EQ(QStringLiteral("...xx"), marks());

    manager.RemoveSelection(id);
    EXPECT_EQ(QStringLiteral("....."), marks());
    // Without selections the input has no set at all, rather than an empty one, so callers must
    // expect null.
    EXPECT_EQ(nullptr, bundle->FindInputSelectionSet(0));

    // Added while the scope is followed; gone with a move to another run.
    const QUuid again = manager.CreateSelection(bundle->GetDataInput(0)->GetToken(), scope);
    selection = manager.FindSelection(again);
    selection.SetIndexRange(0, 0);
    selection.SetActive(true);
    manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
    EXPECT_EQ(QStringLiteral("x...."), marks());
    // The column stays the same and only the run changes, so the marks depend on the data set too.
    // The selection remains with the manager, which is why binding the first run again brings back
    // x....
    bundle->SetInputToken(0, ZDataToken(sensor->GetEUID(), AddRun(sensor, 2, 5), 1000, -1));
    EXPECT_EQ(QStringLiteral("....."), marks());
    EXPECT_EQ(nullptr, bundle->FindInputSelectionSet(0));
    bundle->SetInputToken(0, ZDataToken(sensor->GetEUID(), first, 1000, -1));
    EXPECT_EQ(QStringLiteral("x...."), marks());

    // The bundle goes before the scope it follows is removed. This is why it is held by a
    // unique_ptr and not as a plain local, which would live until the end of the test.
    bundle.reset();
    manager.RemoveAllScopes();
}

// An input of a time column is shown as the repository's time column; any
// other input as its own column.
TEST_F(BundleTest, ATimeColumnIsShownAsTheRepositorysTimeColumn)
{
    // A repository whose built-in time column is a real one.
    ZDataRepository::DestroyInstance();
    // The order matters: the time column's type has to be registered when the repository is
    // created, because its built-in time column is made then. Unregistering afterwards leaves the
    // existing column in place.
    ZTimeMeasurement::Register();
    ZDataRepository::CreateInstance();
    // The fixture's pointer still named the destroyed instance, so it is set again before anything
    // below uses it.
    repository = ZDataRepository::Instance();
    ZDataSourceFactory::Unregister(1002);
    auto* master = dynamic_cast<ZTimeMeasurement*>(repository->GetMasterTimeMeasurement());
    ASSERT_NE(nullptr, master);
    // A second time column with an id of its own, made with the built-in one as its master. With
    // the master itself as the input, its own token and the displayed one would carry the same id
    // and the test could not tell them apart.
    auto child = std::make_unique<ZTimeMeasurement>(QUuid::createUuid(), false, master, nullptr);
    // The plain pointer is taken before the move below, which leaves child empty.
    ZTimeMeasurement* time = child.get();
    repository->AddDataSource(std::move(child));
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 3);

    TestBundle bundle(2);
    bundle.SetInputToken(0, ZDataToken(time->GetEUID(), QUuid(), 1002, -1));
    bundle.SetInputToken(1, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    ASSERT_EQ(1002, bundle.GetInputSourceType(0));
    EXPECT_EQ(time->GetEUID(), bundle.GetInputToken(0).GetEUID());
    EXPECT_EQ(repository->GetMasterTimeToken().GetEUID(), bundle.GetInputDisplayToken(0).GetEUID());
    EXPECT_NE(time->GetEUID(), repository->GetMasterTimeToken().GetEUID());
    EXPECT_EQ(sensor->GetEUID(), bundle.GetInputDisplayToken(1).GetEUID());
    EXPECT_EQ(run, bundle.GetInputDisplayToken(1).GetDataSetID());
    EXPECT_TRUE(bundle.GetInputDisplayToken(2).GetEUID().isNull()) << "no such input";
}

// ---- freezing -------------------------------------------------------------------------------------

// The link right above an input: the source adapter, or the unit converter
// when a frozen input holds its data set without one.
int TopAdapterType(ZDataInput* input)
{
    ZDataAdapter* top = input->FindChainEnd(true);
    // An input with nothing above it is the end of its own chain and gives 0, which cannot be
    // mistaken for the 1003 expected of a frozen input or the 1000 of a thawed one.
    return top == input ? 0 : top->GetAdapterType();
}

// Freezing cuts the inputs off from their values but keeps what they are bound to, so tokens and
// data set ids read as before while value and row counts drop to 0. Thawing connects each input to
// the data set it holds by then, which may not be the one it was frozen with.
TEST_F(BundleTest, AFrozenBundlesInputsHoldTheirDataSetsWithoutReadingThem)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    const QUuid runA = AddRun(a, 1, 100);
    const QUuid runB = AddRun(b, 1, 80);
    TestBundle bundle(2);
    bundle.SetInputSource(0, a, runA, true, false, false, false);
    bundle.SetInputSource(1, b, runB, true, false, false, false);
    bundle.FlushPendingChanges();
    // The shorter column limits the rows: 100 and 80 samples give 80.
    ASSERT_EQ(80, bundle.GetAlignedCount());
    BundleEventLog events(bundle);

    bundle.SetFrozen(true, true);
    for (int i = 0; i < 2; ++i) {
        ZDataInput* input = bundle.GetDataInput(i);
        EXPECT_TRUE(input->IsFrozen()) << i;
        EXPECT_EQ(TopAdapterType(input), 1003) << "no data-set adapter above input " << i;
        EXPECT_EQ(0u, bundle.GetInputValueCount(i)) << i;
        EXPECT_FALSE(input->HasDataSetSource()) << i;
    }
    EXPECT_EQ(runA, BoundDataSet(bundle, 0));
    EXPECT_EQ(runB, bundle.GetInputToken(1).GetDataSetID()) << "the token stays";
    EXPECT_EQ(0, bundle.GetAlignedCount());
    // Freezing makes one report, and it names the rows that went, 0 to 79, although the aligned
    // count already reads 0.
    EXPECT_EQ(QStringList{QStringLiteral("data 0-79 kind 4 count 80")}, events.lines);

    // Data arriving while frozen reaches nothing; freezing again changes nothing.
    auto* edit = dynamic_cast<ZData::IDataEdit*>(a->GetDataSetInfo(runA));
    ASSERT_NE(nullptr, edit);
    ASSERT_EQ(ZData::DataError::NoError, edit->AppendData(ZDataValue(10.0), ZDataValue(1.0)));
    bundle.SetFrozen(true, true);
    bundle.FlushPendingChanges();
    EXPECT_EQ(0, bundle.GetAlignedCount());
    // This is still the single line from freezing: the append, the repeated freeze and the flush
    // added nothing.
    EXPECT_EQ(1, events.lines.size());

    // Rebound while frozen, an input holds the new data set the same way.
    const QUuid runA2 = AddRun(a, 2, 30);
    bundle.SetInputSource(0, a, runA2, true, false, false, false);
    EXPECT_EQ(runA2, BoundDataSet(bundle, 0));
    EXPECT_EQ(0u, bundle.GetInputValueCount(0));

    bundle.SetFrozen(false, true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(bundle.GetDataInput(i)->IsFrozen()) << i;
        EXPECT_EQ(TopAdapterType(bundle.GetDataInput(i)), 1000) << i;
        ASSERT_NE(nullptr, bundle.GetDataInput(i)->GetUnitConverter()) << "kept below the source adapter";
    }
    EXPECT_EQ(runA2, BoundDataSet(bundle, 0));
    EXPECT_EQ(30u, bundle.GetInputValueCount(0));
    EXPECT_EQ(80u, bundle.GetInputValueCount(1));
    bundle.FlushPendingChanges();
    // The 30 samples of the new run are fewer than the other column's 80, so they set the row
    // count. The value appended to the first run while frozen plays no part, because the input has
    // left that run.
    EXPECT_EQ(30, bundle.GetAlignedCount());

    // Thawing a bundle that is not frozen resets nothing.
    const int seen = events.lines.size();
    bundle.SetFrozen(false, true);
    EXPECT_EQ(30, bundle.GetAlignedCount());
    EXPECT_EQ(seen, events.lines.size());
}

// A new input takes over the bundle's frozen state: it is bound to its run but offers no values
// and no statistics. Thawing then gives it the 12 values.
TEST_F(BundleTest, AnInputAddedToAFrozenBundleStartsFrozen)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 12);
    ZDataBundlenD bundle(nullptr);
    bundle.SetFrozen(true, false);
    ASSERT_EQ(0, bundle.AddInput(ZDataToken(sensor->GetEUID(), run, 1000, -1)));
    EXPECT_TRUE(bundle.GetDataInput(0)->IsFrozen());
    EXPECT_EQ(run, BoundDataSet(bundle, 0));
    EXPECT_EQ(0u, bundle.GetInputValueCount(0));
    EXPECT_EQ(nullptr, bundle.GetDataInput(0)->GetStatistics());
    bundle.SetFrozen(false, false);
    EXPECT_EQ(12u, bundle.GetInputValueCount(0));
    EXPECT_NE(nullptr, bundle.GetDataInput(0)->GetStatistics()) << "asked for while frozen, made on thawing";
}

// Covers three losses at once: a following input loses its run, a staying input loses its run, and
// the last input loses its whole column. Word of a deletion has to get through even while frozen,
// or an input would go on holding a data set that no longer exists.
TEST_F(BundleTest, ColumnsDeletedWhileFrozenLeaveNothingBehind)
{
    TestMeasurementKind* followed = AddMeasurement();
    TestMeasurementKind* staying = AddMeasurement();
    TestMeasurementKind* gone = AddMeasurement();
    followed->SetDataGroup(1);
    const QUuid old = AddRun(followed, 1, 10);
    const QUuid latest = AddRun(followed, 2, 20);
    const QUuid stayRun = AddRun(staying, 1, 10);
    const QUuid goneRun = AddRun(gone, 1, 10);
    TestBundle bundle(3);
    // Bound to the older run on purpose, so that deleting it leaves a newer one for the input to
    // move to.
    bundle.SetInputSource(0, followed, old, true, false, false, false);
    bundle.SetInputTrackingMode(1, ZDataInput::StayOnDataSet);
    bundle.SetInputSource(1, staying, stayRun, true, false, false, false);
    bundle.SetInputSource(2, gone, goneRun, true, false, false, false);
    BundleEventLog events(bundle);
    bundle.SetFrozen(true, true);

    followed->DeleteDataSet(old, false);
    staying->DeleteDataSet(stayRun, false);
    repository->RemoveDataSource(gone);
    // Carries out the pending deletions now, so the checks below and the thaw meet a column that
    // is gone.
    repository->FlushPendingDeletions();
    EXPECT_TRUE(events.lines.contains(QStringLiteral("data set deleted 0")));
    EXPECT_TRUE(events.lines.contains(QStringLiteral("data set deleted 1")));
    EXPECT_EQ(latest, BoundDataSet(bundle, 0)) << "a following input moves to the current data set";
    EXPECT_EQ(QUuid(), BoundDataSet(bundle, 1));
    EXPECT_TRUE(bundle.IsInputUnbound(2));

    // Thawing connects only what each input still holds: the latest run with its 20 values for the
    // first, no data set for the second, and no column for the third.
    bundle.SetFrozen(false, true);
    EXPECT_EQ(latest, BoundDataSet(bundle, 0));
    EXPECT_EQ(20u, bundle.GetInputValueCount(0));
    EXPECT_EQ(QUuid(), BoundDataSet(bundle, 1));
    EXPECT_EQ(0u, bundle.GetInputValueCount(1));
    EXPECT_TRUE(bundle.IsInputUnbound(2));
    // No result is checked after this. The flush has to get through the changes queued by the thaw
    // with one input unbound and another without a data set.
    bundle.FlushPendingChanges();
}

} // namespace

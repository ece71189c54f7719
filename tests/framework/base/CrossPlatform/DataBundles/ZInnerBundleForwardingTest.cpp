/*
 * Checks a bundle that answers for its inputs through an inner bundle it owns. Calls on the outer
 * bundle are expected to reach the inner input of the same index, and events raised on the inner
 * bundle to come out again as the outer bundle's own. A probe class supplies the inner bundle and
 * can drop it, which shows the answers that remain without one. The relays hold handlers on the
 * inner bundle, so they are started once it exists and stopped before it is destroyed.
 */
#include "DataBundles/ZInnerBundleForwarding.h"
#include "BundleFixture.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A bundle that shows its columns through an inner two-input bundle it
// owns; the inner bundle can be taken away to see the answers without one.
class ForwardingProbe : public ZInnerBundleForwarding, public ZData::IDataBundle
{
public:
    ForwardingProbe() : ZInnerBundleForwarding(nullptr), inner(std::make_unique<TestBundle>(2))
    {
        CreateInput();
        // Starts the source, data set and formatter relays, but not the one for deleted data sets,
        // which waits for its own call.
        StartInnerRelays(*inner);
    }
    // The relays are stopped while the inner bundle still exists; it is null here if a test has
    // dropped it.
    ~ForwardingProbe() override
    {
        if (inner)
            StopInnerRelays(*inner);
        // Both calls run in this body because the inner bundle and this class's overrides are
        // still in place. By the time the base destructors run, both are gone.
        Teardown();
        ClearInputs();
    }
    int GetBundleKind() const override { return 3; }
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override { Teardown(); }
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}
    ZDataBundle* GetInnerBundle() const override { return inner.get(); }
    // Needs an inner bundle, since the pointer is dereferenced unchecked, so it can be called once
    // per probe. The relays stop first because they are handlers on the object about to be
    // deleted.
    void DropInner()
    {
        StopInnerRelays(*inner);
        inner.reset();
    }
    using ZInnerBundleForwarding::RelayInnerDataSetDeleted;
    using ZInnerBundleForwarding::StopInnerRelays;

    std::unique_ptr<TestBundle> inner;
};

// Counts what the probe raises as its own.
class RelayLog : public ZEventHandlerHost
{
public:
    // Seven events share five handlers: changed and restored sources carry the same argument type,
    // as do changed and followed data sets.
    explicit RelayLog(ZData::IDataBundle& bundle)
    {
        bundle.InputDataSourceChanged.AddHandler(MakeDelegate(this, &RelayLog::OnSource));
        bundle.InputDataSourceDeleted.AddHandler(MakeDelegate(this, &RelayLog::OnSourceDeleted));
        bundle.InputDataSourceRestored.AddHandler(MakeDelegate(this, &RelayLog::OnSource));
        bundle.InputDataSetChanged.AddHandler(MakeDelegate(this, &RelayLog::OnDataSet));
        bundle.InputDataSetFollowed.AddHandler(MakeDelegate(this, &RelayLog::OnDataSet));
        bundle.InputDataSetDeleted.AddHandler(MakeDelegate(this, &RelayLog::OnDataSetDeleted));
        bundle.InputNumberFormatterChanged.AddHandler(MakeDelegate(this, &RelayLog::OnFormatter));
    }
    void OnSource(ZData::IDataBundle&, ZData::ZInputDataSourceChangedEventArgs& args)
    {
        Note(args.GetInputIndex());
    }
    void OnSourceDeleted(ZData::IDataBundle&, ZData::ZInputDataSourceDeletedEventArgs& args)
    {
        Note(args.GetInputIndex());
    }
    void OnDataSet(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs& args)
    {
        Note(args.GetInputIndex());
    }
    void OnDataSetDeleted(ZData::IDataBundle&, ZData::ZInputDataSetDeletedEventArgs& args)
    {
        Note(args.GetInputIndex());
    }
    void OnFormatter(ZData::IDataBundle&, ZData::ZInputNumberFormatterChangedEventArgs& args)
    {
        Note(args.GetInputIndex());
    }
    void Note(int input)
    {
        ++count;
        lastInput = input;
    }
    int count = 0;
    // Starts at -1 so that an event for input 0 can be told from no event at all.
    int lastInput = -1;
};

class InnerBundleForwardingTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        probe = std::make_unique<ForwardingProbe>();
        sensor = AddMeasurement();
        run = AddRun(sensor, 1, 10);
        // Binds the inner bundle directly, and just its input 1. Input 0 stays empty, so a call
        // forwarded to the wrong index shows up as an unbound input.
        probe->inner->SetInputSource(1, sensor, run, true, false, false, false);
    }
    void TearDown() override
    {
        // The probe goes first, as its inner bundle is still bound to the sensor and run that the
        // base fixture set up.
        probe.reset();
        BundleTest::TearDown();
    }
    TestMeasurementKind* sensor = nullptr;
    QUuid run;
    std::unique_ptr<ForwardingProbe> probe;
};

TEST_F(InnerBundleForwardingTest, TheColumnsBindingIsTheInnerBundlesByTheSameIndex)
{
    ZDataBundle& outer = *probe;
    TestBundle& inner = *probe->inner;
    EXPECT_EQ(sensor, outer.GetInputDataSource(1));
    EXPECT_EQ(inner.GetInputToken(1), outer.GetInputToken(1));
    EXPECT_FALSE(outer.IsInputUnbound(1));
    EXPECT_TRUE(outer.IsInputUnbound(0));
    EXPECT_EQ(inner.GetInputDataSet(1), outer.GetInputDataSet(1));
    ASSERT_NE(nullptr, outer.GetInputDataSet(1));
    EXPECT_EQ(run, outer.GetInputDataSet(1)->GetDataSetID());

    // Each setting is written through the outer bundle and read back from the inner one, which
    // proves that it was forwarded and not merely stored outside.
    outer.SetInputTrackingMode(1, 0);
    EXPECT_EQ(0, inner.GetInputTrackingMode(1));
    outer.TrackLatestDataSet(1);
    EXPECT_EQ(3, inner.GetInputTrackingMode(1));
    EXPECT_EQ(3, outer.GetInputTrackingMode(1));
    // Staying on the data set is tracking mode 0 for all inputs, so this also undoes the mode 3
    // that input 1 was just given.
    outer.SetAllInputsStayOnDataSet(true);
    EXPECT_EQ(0, inner.GetAllInputTrackingMode());
    EXPECT_EQ(0, outer.GetAllInputTrackingMode());

    outer.SetAlignmentMode(2);
    EXPECT_EQ(2u, inner.GetAlignmentMode());
    EXPECT_EQ(2u, outer.GetAlignmentMode());
    const QUuid scope = QUuid::createUuid();
    outer.SetSelectionScope(scope);
    EXPECT_EQ(scope, inner.GetSelectionScope());

    ZNumberFormatter formatter;
    // Three fixed decimals make the formatter differ from the default, otherwise the later check
    // for a default format would prove nothing.
    ASSERT_TRUE(formatter.SetFixedDecimals(3));
    outer.SetInputNumberFormatter(1, formatter);
    EXPECT_EQ(formatter, inner.GetInputNumberFormatter(1));
    EXPECT_EQ(formatter, outer.GetInputNumberFormatter(1));
    EXPECT_FALSE(outer.IsInputUsingDefaultNumberFormat(1));
    outer.ResetInputNumberFormatter(1);
    EXPECT_TRUE(inner.IsInputUsingDefaultNumberFormat(1));

    outer.ClearInput(1);
    EXPECT_TRUE(inner.IsInputUnbound(1));
    EXPECT_TRUE(outer.IsInputUnbound(1));
}

TEST_F(InnerBundleForwardingTest, WithoutAnInnerBundleTheColumnIsUnboundAndTheFormatIsItsOwn)
{
    probe->DropInner();
    ZDataBundle& outer = *probe;
    EXPECT_TRUE(outer.IsInputUnbound(0));
    EXPECT_EQ(nullptr, outer.GetInputDataSource(0));
    EXPECT_EQ(nullptr, outer.GetInputDataSet(0));
    EXPECT_TRUE(outer.GetInputToken(0).GetEUID().isNull());
    EXPECT_EQ(0, outer.GetInputTrackingMode(0));
    EXPECT_EQ(0u, outer.GetAlignmentMode());
    // Nothing is asserted for these three calls: with no inner bundle to receive them they just
    // have to return.
    outer.SetAlignmentMode(2);
    outer.SetAllInputTrackingMode(0);
    outer.ClearInput(0);

    ZNumberFormatter formatter;
    ASSERT_TRUE(formatter.SetFixedDecimals(4));
    // The format is the exception to the empty answers above: it is kept by the outer bundle
    // itself and can be reset there.
    outer.SetInputNumberFormatter(0, formatter);
    EXPECT_EQ(formatter, outer.GetInputNumberFormatter(0));
    EXPECT_FALSE(outer.IsInputUsingDefaultNumberFormat(0));
    outer.ResetInputNumberFormatter(0);
    EXPECT_TRUE(outer.IsInputUsingDefaultNumberFormat(0));
}

TEST_F(InnerBundleForwardingTest, TheInnerBundlesSourceAndDataSetEventsAreRaisedAgainAsItsOwn)
{
    RelayLog log(*probe);
    ZData::IDataBundle& inner = *probe->inner;
    // The arguments are made by hand and raised on the inner bundle, so the relays are tested
    // without changing a binding. All of them name input 1, which the log must hear unchanged.
    ZData::ZInputDataSourceChangedEventArgs source(1, sensor, nullptr);
    ZData::ZInputDataSourceDeletedEventArgs sourceDeleted(1, sensor, true);
    ZData::ZInputDataSetChangedEventArgs dataSet(1, run, nullptr, nullptr);
    ZData::ZInputNumberFormatterChangedEventArgs formatter(1, ZNumberFormatter(), ZNumberFormatter(), 0);
    inner.InputDataSourceChanged.Raise(inner, source);
    inner.InputDataSourceDeleted.Raise(inner, sourceDeleted);
    inner.InputDataSourceRestored.Raise(inner, source);
    inner.InputDataSetChanged.Raise(inner, dataSet);
    inner.InputDataSetFollowed.Raise(inner, dataSet);
    inner.InputNumberFormatterChanged.Raise(inner, formatter);
    // One count for each of the six raises: a relay missing or connected twice would change the
    // sum.
    EXPECT_EQ(6, log.count);
    EXPECT_EQ(1, log.lastInput);

    // The deletion relay starts apart, once however often it is asked for.
    ZData::ZInputDataSetDeletedEventArgs deleted(1, run, nullptr, true);
    inner.InputDataSetDeleted.Raise(inner, deleted);
    EXPECT_EQ(6, log.count);
    probe->RelayInnerDataSetDeleted(inner);
    // If the second request added a second handler, the next raise would bring the count to 8
    // instead of 7.
    probe->RelayInnerDataSetDeleted(inner);
    inner.InputDataSetDeleted.Raise(inner, deleted);
    EXPECT_EQ(7, log.count);

    // Stopped: nothing more, the deletion relay included.
    probe->StopInnerRelays(inner);
    inner.InputDataSourceChanged.Raise(inner, source);
    inner.InputDataSetDeleted.Raise(inner, deleted);
    EXPECT_EQ(7, log.count);
    // Stopping also resets the guard against a double start, so the deletion relay can be started
    // again and is heard once more.
    probe->RelayInnerDataSetDeleted(inner);
    inner.InputDataSetDeleted.Raise(inner, deleted);
    EXPECT_EQ(8, log.count);
    // The probe's destructor stops the relays again, so stopping relays that are already stopped
    // has to be harmless.
    probe->StopInnerRelays(inner);
}

} // namespace

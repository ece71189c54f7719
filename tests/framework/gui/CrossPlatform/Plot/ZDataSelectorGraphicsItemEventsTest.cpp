#include "ZDataSelectorTestSupport.h"

#include "Plot/ZDataSelectorGraphicsItemEvents.h"

#include <gtest/gtest.h>

namespace {

class SelectorEventsTest : public SelectorFixture
{
};

} // namespace

// Subscribing a source takes its name, display and unit events once, however
// often it is asked; leaving takes exactly those off, and leaving a source
// never subscribed changes nothing.
TEST_F(SelectorEventsTest, SourceSubscriptionsAreTakenOnceAndLeftWhole)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeRunMeasurement* other = AddColumn(QStringLiteral("Velocity"), QStringLiteral("m/s"));
    ZDataSelectorGraphicsItemEvents events(*m_label);
    const auto handlers = [](FakeRunMeasurement* source) {
        return source->NameChanged.GetHandlerCount() + source->DataSourceChanged.GetHandlerCount() +
               source->UnitChanged.GetHandlerCount();
    };

    events.SetSourceSubscriptions(column, true);
    events.SetSourceSubscriptions(column, true);
    EXPECT_EQ(handlers(column), 3);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), 3);

    events.SetSourceSubscriptions(other, false);
    events.SetSourceSubscriptions(nullptr, true);
    EXPECT_EQ(handlers(other), 0);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), 3);

    events.SetSourceSubscriptions(column, false);
    EXPECT_EQ(handlers(column), 0);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), 0);
}

// A run's name and symbol events are followed the same way.
TEST_F(SelectorEventsTest, DataSetSubscriptionsFollowTheRun)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeNamedRun* run = column->AddRun(QStringLiteral("Run 1"));
    ZDataSelectorGraphicsItemEvents events(*m_label);
    events.SetDataSetSubscriptions(run, true);
    EXPECT_EQ(run->NameChanged.GetHandlerCount(), 1);
    EXPECT_EQ(run->SymbolChanged.GetHandlerCount(), 1);
    events.SetDataSetSubscriptions(run, false);
    EXPECT_EQ(run->NameChanged.GetHandlerCount() + run->SymbolChanged.GetHandlerCount(), 0);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), 0);
}

// The bundle going away leaves the label unbound with no event left.
TEST_F(SelectorEventsTest, BundleDeletionUnbindsTheLabel)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    ASSERT_GT(m_label->GetRegisteredEventCount(), 0);
    ZDataSelectorGraphicsItemEvents events(*m_label);
    events.OnDataBundleDeleted();
    EXPECT_EQ(m_label->GetBundle(), nullptr);
    EXPECT_EQ(m_label->GetChannel(), -1);
    EXPECT_EQ(m_label->GetRegisteredEventCount(), 0);
    EXPECT_EQ(m_bundle.BundleDeleted.GetHandlerCount(), 0);
}

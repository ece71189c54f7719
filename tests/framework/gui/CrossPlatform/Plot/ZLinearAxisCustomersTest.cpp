/*
 * Checks how the list of an axis's customers passes notifications on and gathers their data
 * ranges. A logging customer writes one word for each operation called, and the tests compare
 * whole logs, so a missing, doubled or misdirected call shows up. A new list starts quiet, so
 * tests that expect ordinary notifications switch that off first. Customers are plain local
 * objects that the list refers to by pointer.
 */
#include "AxisTestSupport.h"

#include "Plot/ZLinearAxisCustomers.h"

#include <gtest/gtest.h>

namespace {

// Logs which of its operations each notification kind reached.
class KindLoggingCustomer : public ZLinearAxisCustomer
{
public:
    void DivisionsChanged(ZLinearAxis*) override { log.append(QStringLiteral("divisions")); }
    void RangeChanged(ZLinearAxis*) override { log.append(QStringLiteral("range")); }
    void GeometryChanged(ZLinearAxis*) override { log.append(QStringLiteral("geometry")); }
    void Translated(ZLinearAxis*) override { log.append(QStringLiteral("translated")); }
    void RemovedFromPlot(ZLinearAxis*) override { log.append(QStringLiteral("removed")); }
    void AddedToPlot(ZLinearAxis*) override { log.append(QStringLiteral("added")); }
    void AxisDestroyed(ZLinearAxis*) override { log.append(QStringLiteral("destroyed")); }
    void OwnerChanged(ZLinearAxis*) override { log.append(QStringLiteral("owner")); }
    void UnitChanged(ZLinearAxis*, int, int) override { log.append(QStringLiteral("unit")); }
    void FocusChanged(ZLinearAxis*, bool) override { log.append(QStringLiteral("focus")); }
    void HoverChanged(ZLinearAxis*, bool) override { log.append(QStringLiteral("hover")); }
    // Leaves both outputs alone when it has no answer, so a test can see whether the list wrote to
    // them itself.
    bool GetDataRange(ZLinearAxis*, double& minimum, double& maximum) override
    {
        if (!answers)
            return false;
        minimum = low;
        maximum = high;
        return true;
    }

    QStringList log;
    // Off by default: a customer then declines to give a range until the test sets this together
    // with low and high.
    bool answers = false;
    double low = 0.0;
    double high = 0.0;
};

struct CustomerKindCase
{
    int type;
    // The one word the logging customer is expected to write for this kind.
    const char* reached;
};

class CustomerKindTest : public ::testing::TestWithParam<CustomerKindCase>
{
};

} // namespace

TEST_P(CustomerKindTest, EachKindReachesItsOwnOperation)
{
    auto axis = MakeAxis(true, 200);
    ZLinearAxisCustomers customers(*axis);
    customers.SetQuiet(false);
    KindLoggingCustomer customer;
    customers.Add(&customer);
    customers.NotifyAll(GetParam().type);
    // Compares the whole log, so a kind that reaches two operations fails just as one that reaches
    // none.
    EXPECT_EQ(customer.log, QStringList{QString::fromLatin1(GetParam().reached)});
}

// Pairs each kind with its log word; each pair runs as a test of its own.
INSTANTIATE_TEST_SUITE_P(Kinds, CustomerKindTest,
                         ::testing::Values(CustomerKindCase{ZLinearAxis::DivisionsChangedType, "divisions"},
                                           CustomerKindCase{ZLinearAxis::RangeChangedType, "range"},
                                           CustomerKindCase{ZLinearAxis::GeometryChangedType, "geometry"},
                                           CustomerKindCase{ZLinearAxis::TranslatedType, "translated"},
                                           CustomerKindCase{ZLinearAxis::RemovedFromPlotType, "removed"},
                                           CustomerKindCase{ZLinearAxis::AddedToPlotType, "added"},
                                           CustomerKindCase{ZLinearAxis::AxisDestroyedType, "destroyed"},
                                           CustomerKindCase{ZLinearAxis::OwnerChangedType, "owner"},
                                           CustomerKindCase{ZLinearAxis::UnitChangedType, "unit"},
                                           CustomerKindCase{ZLinearAxis::FocusChangedType, "focus"},
                                           CustomerKindCase{ZLinearAxis::HoverChangedType, "hover"}));

TEST(ZLinearAxisCustomersTest, QuietListTellsNobodyAndEachCustomerIsListedOnce)
{
    auto axis = MakeAxis(true, 200);
    ZLinearAxisCustomers customers(*axis);
    KindLoggingCustomer customer;
    customers.Add(&customer);
    // Neither the repeated customer nor the null pointer below may add an entry, so the count
    // stays at 1.
    customers.Add(&customer);
    customers.Add(nullptr);
    EXPECT_EQ(customers.Count(), 1);
    ASSERT_TRUE(customers.IsQuiet()) << "a new list starts quiet";
    // Quiet holds back both ways of notifying, even with the force flag set to true.
    customers.Notify(ZLinearAxis::RangeChangedType, true);
    customers.NotifyAll(ZLinearAxis::RangeChangedType);
    EXPECT_TRUE(customer.log.isEmpty());
    customers.SetQuiet(false);
    customers.Notify(ZLinearAxis::RangeChangedType, true);
    // One entry although the customer was added twice, and nothing held back while quiet is
    // delivered later.
    EXPECT_EQ(customer.log, QStringList{QStringLiteral("range")});
    // The running mark must be down again once Notify has returned, or later notifications would
    // look like nested ones.
    EXPECT_FALSE(customers.IsNotifying());
}

TEST(ZLinearAxisCustomersTest, ACustomerTakenOutDuringANotificationIsNotToldAnyMore)
{
    auto axis = MakeAxis(true, 200);
    ZLinearAxisCustomers customers(*axis);
    customers.SetQuiet(false);
    // Both customers write to one shared log, so it also shows the order in which they were told.
    auto log = std::make_shared<QStringList>();
    RecordingCustomer first(QStringLiteral("first"), log);
    RecordingCustomer second(QStringLiteral("second"), log);
    // Runs while the list is being walked. "first" was added before "second", so "second" is still
    // waiting for its turn when it is removed.
    first.onRange = [&](ZLinearAxis*) {
        customers.Remove(&second);
        // Told again from inside: the running notification is not repeated.
        customers.Notify(ZLinearAxis::RangeChangedType, true);
    };
    customers.Add(&first);
    customers.Add(&second);
    customers.Notify(ZLinearAxis::RangeChangedType, true);
    // The single entry proves two things: "second" was skipped after its removal, and the nested
    // Notify did not tell "first" again.
    EXPECT_EQ(*log, QStringList{QStringLiteral("first:range")});
    EXPECT_FALSE(customers.Contains(&second));
}

TEST(ZLinearAxisCustomersTest, VerticalAxisTellsPeersOnlyWhenForced)
{
    auto log = std::make_shared<QStringList>();
    FakePlotArea plot(log);
    auto vertical = MakeAxis(false, 200);
    ZLinearAxisCustomers customers(*vertical);
    customers.SetQuiet(false);
    RecordingCustomer other(QStringLiteral("other"), log);
    customers.Add(&plot);
    customers.Add(&other);
    // Without force the vertical axis passes over the plot area, but an ordinary customer still
    // hears of the change.
    customers.Notify(ZLinearAxis::RangeChangedType, false);
    EXPECT_EQ(*log, QStringList{QStringLiteral("other:range")});
    log->clear();
    // NotifyAll includes the plot area, and the entries follow the order in which the customers
    // were added.
    customers.NotifyAll(ZLinearAxis::RangeChangedType);
    EXPECT_EQ(*log, (QStringList{QStringLiteral("plot:range"), QStringLiteral("other:range")}));
}

TEST(ZLinearAxisCustomersTest, DataRangeIsTheUnionOfTheAnswers)
{
    auto axis = MakeAxis(true, 200);
    ZLinearAxisCustomers customers(*axis);
    KindLoggingCustomer silent;
    KindLoggingCustomer a;
    KindLoggingCustomer b;
    a.answers = true;
    a.low = -2;
    a.high = 3;
    b.answers = true;
    b.low = 1;
    b.high = 8;
    // 99 lies outside all the answers below, so a value written by mistake is easy to see.
    double minimum = 99;
    double maximum = 99;
    customers.Add(&silent);
    EXPECT_FALSE(customers.GetDataRange(minimum, maximum));
    EXPECT_EQ(minimum, 99.0) << "nothing is written without an answer";
    // Added before "a" so that the later answer has to lower the minimum without losing the
    // maximum: 1 to 8 joined with -2 to 3 gives -2 to 8.
    customers.Add(&b);
    customers.Add(&a);
    ASSERT_TRUE(customers.GetDataRange(minimum, maximum));
    EXPECT_EQ(minimum, -2.0);
    EXPECT_EQ(maximum, 8.0);
}

TEST(ZLinearAxisCustomersTest, DestroyedReachesEachCustomerOnceAndEmptiesTheList)
{
    auto axis = MakeAxis(true, 200);
    // Quiet is never switched off in this test, so the list is still in its starting state when
    // the customers are told.
    ZLinearAxisCustomers customers(*axis);
    KindLoggingCustomer a;
    KindLoggingCustomer b;
    customers.Add(&a);
    customers.Add(&b);
    // Also while quiet: nobody may keep a pointer to a gone axis.
    customers.TellDestroyed();
    EXPECT_EQ(a.log, QStringList{QStringLiteral("destroyed")});
    EXPECT_EQ(b.log, QStringList{QStringLiteral("destroyed")});
    // The list drops its entries by itself; the customers do not call Remove.
    EXPECT_EQ(customers.Count(), 0);
}

/*
 * Checks where an axis sends the requests made from its labels: to its owner if it has one, or
 * else to a fallback on the axis and its data bundle, which for some requests is to do nothing. A
 * table drives one parameterized test; each row builds an axis, bundle and customer, runs one
 * request and compares the owner's record, the notices heard and the bundle's state. The recording
 * owner carries nothing out, so the bundle stays as it was when a request is forwarded. Separate
 * tests cover an axis without a bundle and one deleted in the middle of a request.
 */
#include "AxisTestSupport.h"

#include "fakes/FakeAxisDataBundle.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Without a run the token gets a null QUuid, so two columns can share the first id and still
// differ by run or unit.
ZDataToken Column(const char* euid, const char* run = nullptr, int unit = 0x200)
{
    return ZDataToken(QUuid(QString::fromLatin1(euid)), run ? QUuid(QString::fromLatin1(run)) : QUuid(), 1000,
                      unit);
}

// These constants must stay above the case table: objects of one source file are initialized in
// the order they are defined, and the table copies them.
const ZDataToken kTime = Column("{00000000-0000-0000-0000-000000000001}");
const ZDataToken kShown = Column("{00000000-0000-0000-0000-000000000002}");
const ZDataToken kPicked = Column("{00000000-0000-0000-0000-000000000003}");
const ZDataToken kOld = Column("{00000000-0000-0000-0000-000000000004}");
// The shown column in another unit, and one of its runs.
const ZDataToken kShownInOtherUnit = Column("{00000000-0000-0000-0000-000000000002}", nullptr, 0x201);
const ZDataToken kShownRun =
    Column("{00000000-0000-0000-0000-000000000002}", "{00000000-0000-0000-0000-0000000000a1}");

// The parameterized test looks for the type and action again at the owner, and for parameter1 in
// the bundle, so these values have to change together with its checks.
ZDataAdapterDescriptor QuickCalcSquare()
{
    ZDataAdapterDescriptor descriptor;
    descriptor.action = ZDataAdapterDescriptor::SetOrAdd;
    descriptor.type = 1006;
    descriptor.parameter1 = 1;
    return descriptor;
}

// Logs the measurement notices an axis gives with the token they carry.
class MeasurementCustomer : public ZLinearAxisCustomer
{
public:
    void AxisDestroyed(ZLinearAxis*) override {}
    void MeasurementChanging(ZLinearAxis*, const ZDataToken& current) override
    {
        log.append(QStringLiteral("changing ") + Name(current));
    }
    void MeasurementChanged(ZLinearAxis*, const ZDataToken& token) override
    {
        log.append(QStringLiteral("changed ") + Name(token));
    }
    void UnitChanged(ZLinearAxis*, int oldUnit, int newUnit) override
    {
        // Both units are written in base 16 without a prefix, so a change from 0x200 to 0x201
        // reads "unit 200->201", as the table expects.
        log.append(QStringLiteral("unit %1->%2").arg(oldUnit, 0, 16).arg(newUnit, 0, 16));
    }

    static QString Name(const ZDataToken& token)
    {
        if (token == kTime)
            return QStringLiteral("time");
        if (token == kShown)
            return QStringLiteral("shown");
        if (token == kPicked)
            return QStringLiteral("picked");
        // A token that matches none of the three, such as kOld, ends up here.
        return QStringLiteral("other");
    }

    QStringList log;
};

using Request = std::function<void(ZLinearAxis&)>;

// The rows fill this struct by position, so a field added or moved here has to be added or moved
// in each row as well.
struct LabelRequestCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores, as GoogleTest demands.
    const char* name;
    bool horizontal;
    // Without an owner the axis is built with a null one, which selects the fallback.
    bool withOwner;
    Request request;
    // The owner operation expected, empty for none, with its arguments.
    const char* operation;
    // Compared only if an operation is expected. For a measurement change the first is the wanted
    // token and the second the one shown; for a replacement the second is the one replaced.
    // Operations with fewer tokens leave kNone.
    ZDataToken first;
    ZDataToken second;
    // Stays -1 unless the operation is a unit change.
    int unitType;
    // What the customers heard.
    QStringList heard;
    // The bundle's token and unit of the axis's channel afterwards, and the
    // number of adapter changes it was given.
    ZDataToken shownAfter;
    int unitAfter;
    int adaptersApplied;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages; otherwise it would dump the bytes of the struct.
void PrintTo(const LabelRequestCase& c, std::ostream* os)
{
    *os << c.name;
}

// The request runs long after this function has returned, so the lambda keeps its own copy of the
// token. Without mutable that copy would be const inside the lambda; the slot is given a
// modifiable one.
Request MeasurementChange(ZDataToken token)
{
    return [token](ZLinearAxis& axis) mutable { axis.SlotUserRequestMeasurementChange(nullptr, token); };
}
Request Add(ZDataToken token)
{
    return [token](ZLinearAxis& axis) mutable { axis.SlotUserRequestAddMeasurement(nullptr, token); };
}
Request Remove(ZDataToken token)
{
    return [token](ZLinearAxis& axis) mutable { axis.SlotUserRequestRemoveMeasurement(nullptr, token); };
}
Request UnitChange(int unit)
{
    return [unit](ZLinearAxis& axis) { axis.SlotUserRequestUnitChange(nullptr, unit); };
}
Request AdapterChange()
{
    return [](ZLinearAxis& axis) { axis.SlotUserRequestAdapterChange(nullptr, QuickCalcSquare()); };
}
// A reversed replacement ends without a notice, an owner call or a change, whether or not there is
// an owner.
Request Replace(ZDataToken newToken, ZDataToken oldToken, bool reversal)
{
    return [=](ZLinearAxis& axis) mutable {
        axis.SlotReplaceMeasurement(nullptr, newToken, oldToken, reversal);
    };
}
// Unlike a plain replacement, this one gives customers no notice and has no fallback without an
// owner. It is also dropped when the new column is the one on channel 1.
Request ReplaceAdded(ZDataToken newToken, ZDataToken oldToken, bool reversal)
{
    return [=](ZLinearAxis& axis) mutable {
        axis.SlotReplaceAddedMeasurement(nullptr, newToken, oldToken, reversal);
    };
}

// A vertical axis shows kShown on channel 1 in unit 0x200; a horizontal one
// kTime on channel 0 in unit 0x100.
const QStringList kNothing;
const ZDataToken kNone = ZDataToken::DefaultToken();

// The first two rows show the pattern. With an owner, asking for kPicked announces "changing
// shown", passes kPicked and kShown to the owner and leaves the bundle at kShown. Without one, the
// axis sets the measurement itself, so "changed picked" follows and the bundle holds kPicked. Add,
// remove and unit requests give no "changing" notice, and a unit set by the fallback is heard as a
// unit change instead.
const LabelRequestCase kLabelRequestCases[] = {
    {"MeasurementChangeGoesToTheOwnerWithTheShownToken",
     false,
     true,
     MeasurementChange(kPicked),
     "UserRequestMeasurementChange",
     kPicked,
     kShown,
     -1,
     {"changing shown"},
     kShown,
     0x200,
     0},
    {"MeasurementChangeWithoutOwnerSetsTheMeasurement",
     false,
     false,
     MeasurementChange(kPicked),
     "",
     kNone,
     kNone,
     -1,
     {"changing shown", "changed picked"},
     kPicked,
     0x200,
     0},
    {"HorizontalMeasurementChangeNamesChannelZero",
     true,
     true,
     MeasurementChange(kPicked),
     "UserRequestMeasurementChange",
     kPicked,
     kTime,
     -1,
     {"changing time"},
     kTime,
     0x100,
     0},
    {"AddGoesToTheOwner", false, true, Add(kPicked), "UserRequestAddMeasurement", kPicked, kNone, -1,
     kNothing, kShown, 0x200, 0},
    {"AddWithoutOwnerDoesNothing", false, false, Add(kPicked), "", kNone, kNone, -1, kNothing, kShown, 0x200,
     0},
    {"RemoveGoesToTheOwner", false, true, Remove(kShown), "UserRequestRemoveMeasurement", kShown, kNone, -1,
     kNothing, kShown, 0x200, 0},
    {"RemoveWithoutOwnerDoesNothing", false, false, Remove(kShown), "", kNone, kNone, -1, kNothing, kShown,
     0x200, 0},
    {"UnitChangeGoesToTheOwner", false, true, UnitChange(0x201), "UserRequestUnitChange", kNone, kNone, 0x201,
     kNothing, kShown, 0x200, 0},
    {"UnitChangeWithoutOwnerSetsTheUnit",
     false,
     false,
     UnitChange(0x201),
     "",
     kNone,
     kNone,
     -1,
     {"unit 200->201"},
     kShown,
     0x201,
     0},
    {"AdapterChangeGoesToTheOwner", false, true, AdapterChange(), "UserRequestAdapterChange", kNone, kNone,
     -1, kNothing, kShown, 0x200, 0},
    {"AdapterChangeWithoutOwnerGoesToTheBundle", false, false, AdapterChange(), "", kNone, kNone, -1,
     kNothing, kShown, 0x200, 1},
    {"ReplacementGoesToTheOwnerWithTheReplacedToken",
     false,
     true,
     Replace(kPicked, kOld, false),
     "ReplaceMeasurement",
     kPicked,
     kOld,
     -1,
     {"changing shown"},
     kShown,
     0x200,
     0},
    {"ReplacementWithoutOwnerSetsTheMeasurement",
     false,
     false,
     Replace(kPicked, kOld, false),
     "",
     kNone,
     kNone,
     -1,
     {"changing shown", "changed picked"},
     kPicked,
     0x200,
     0},
    {"ReversedReplacementDoesNothing", false, true, Replace(kPicked, kOld, true), "", kNone, kNone, -1,
     kNothing, kShown, 0x200, 0},
    {"ReversedReplacementWithoutOwnerDoesNothing", false, false, Replace(kPicked, kOld, true), "", kNone,
     kNone, -1, kNothing, kShown, 0x200, 0},
    {"AddedReplacementGoesToTheOwner", false, true, ReplaceAdded(kPicked, kOld, false),
     "ReplaceAddedMeasurement", kPicked, kOld, -1, kNothing, kShown, 0x200, 0},
    {"ReversedAddedReplacementDoesNothing", false, true, ReplaceAdded(kPicked, kOld, true), "", kNone, kNone,
     -1, kNothing, kShown, 0x200, 0},
    {"AddedReplacementByTheShownColumnDoesNothing", false, true, ReplaceAdded(kShown, kOld, false), "", kNone,
     kNone, -1, kNothing, kShown, 0x200, 0},
    {"TheUnitDoesNotMakeTheShownColumnAnother", false, true, ReplaceAdded(kShownInOtherUnit, kOld, false), "",
     kNone, kNone, -1, kNothing, kShown, 0x200, 0},
    {"ARunOfTheShownColumnIsAnother", false, true, ReplaceAdded(kShownRun, kOld, false),
     "ReplaceAddedMeasurement", kShownRun, kOld, -1, kNothing, kShown, 0x200, 0},
    // The check is against channel 1 whatever the axis's own channel.
    {"AHorizontalAxisChecksChannelOneToo", true, true, ReplaceAdded(kShown, kOld, false), "", kNone, kNone,
     -1, kNothing, kTime, 0x100, 0},
    {"AHorizontalAxisForwardsItsOwnColumn", true, true, ReplaceAdded(kTime, kOld, false),
     "ReplaceAddedMeasurement", kTime, kOld, -1, kNothing, kTime, 0x100, 0},
    {"AddedReplacementWithoutOwnerDoesNothing", false, false, ReplaceAdded(kPicked, kOld, false), "", kNone,
     kNone, -1, kNothing, kShown, 0x200, 0},
};

class LabelRequestTest : public ::testing::TestWithParam<LabelRequestCase>
{
};

TEST_P(LabelRequestTest, ReachesTheOwnerOrFallsBack)
{
    const LabelRequestCase& c = GetParam();
    RecordingAxisOwner owner;
    auto axis = MakeAxis(c.horizontal, 300, c.withOwner ? &owner : nullptr);
    FakeAxisDataBundle bundle;
    bundle.tokens[0] = kTime;
    bundle.tokens[1] = kShown;
    bundle.units[0] = 0x100;
    bundle.units[1] = 0x200;
    axis->SetDataBundle(&bundle);
    MeasurementCustomer customer;
    // The customer joins after the bundle is set, so its log holds only what the request itself
    // causes.
    axis->AddCustomer(&customer);
    // The owner sees the axis still showing the old measurement.
    ZDataToken shownAtRequest = kNone;
    // Runs inside the request, at the moment the owner is called, and keeps the token the axis
    // reports then.
    owner.onRequest = [&](const OwnerRequest&) { shownAtRequest = axis->GetMeasurementToken(); };

    c.request(*axis);

    if (*c.operation == '\0') {
        // The streamed text is evaluated only when the check fails, that is when the list has an
        // entry, so first() is not called on an empty list.
        EXPECT_TRUE(owner.requests.isEmpty()) << owner.requests.first().operation.toStdString();
    } else {
        ASSERT_EQ(owner.requests.size(), 1);
        const OwnerRequest& request = owner.requests.first();
        EXPECT_EQ(request.operation, QString::fromLatin1(c.operation));
        EXPECT_EQ(request.axis, axis.get());
        EXPECT_TRUE(request.first == c.first);
        EXPECT_TRUE(request.second == c.second);
        EXPECT_EQ(request.unitType, c.unitType);
        EXPECT_FALSE(request.flag);
        if (request.operation == QStringLiteral("UserRequestAdapterChange")) {
            EXPECT_EQ(request.adapter.type, 1006);
            EXPECT_EQ(request.adapter.action, ZDataAdapterDescriptor::SetOrAdd);
        }
        // Holds because the owner is asked before anything is changed: a vertical axis must still
        // report kShown here, a horizontal one kTime.
        EXPECT_TRUE(shownAtRequest == bundle.tokens[axis->GetChannel()]);
    }
    EXPECT_EQ(customer.log, c.heard);
    EXPECT_TRUE(bundle.tokens[axis->GetChannel()] == c.shownAfter);
    EXPECT_EQ(bundle.units[axis->GetChannel()], c.unitAfter);
    ASSERT_EQ(bundle.adapters.size(), c.adaptersApplied);
    if (c.adaptersApplied > 0) {
        // The fallback must name the axis's own channel, which is 1 for the vertical axis of the
        // one row that gets here.
        EXPECT_EQ(bundle.adapterChannels, QList<int>{axis->GetChannel()});
        EXPECT_EQ(bundle.adapters.first().parameter1, QVariant(1));
    }
    // The bundle and the customer are declared after the axis and so are destroyed before it.
    // Detaching both keeps the axis from being left with pointers to them; the owner was declared
    // first and outlives it.
    axis->RemoveCustomer(&customer);
    axis->SetDataBundle(nullptr);
}

INSTANTIATE_TEST_SUITE_P(ZLinearAxis, LabelRequestTest, ::testing::ValuesIn(kLabelRequestCases),
                         [](const ::testing::TestParamInfo<LabelRequestCase>& info) {
                             // Uses the case name in place of the running index GoogleTest would
                             // append.
                             return std::string(info.param.name);
                         });

// With no bundle there is no shown column, so the owner gets the default token as the current one,
// and an added replacement finds nothing equal to the picked column that would stop it.
TEST(ZLinearAxisLabelRequests, WithoutABundleRequestsCarryTheNullTokenAndChangeNothing)
{
    RecordingAxisOwner owner;
    auto axis = MakeAxis(false, 300, &owner);
    MeasurementCustomer customer;
    axis->AddCustomer(&customer);
    ZDataToken picked = kPicked;
    ZDataToken old = kOld;
    axis->SlotUserRequestMeasurementChange(nullptr, picked);
    axis->SlotReplaceAddedMeasurement(nullptr, picked, old, false);
    ASSERT_EQ(owner.requests.size(), 2);
    EXPECT_TRUE(owner.requests.at(0).second == ZDataToken::DefaultToken());
    EXPECT_EQ(owner.requests.at(1).operation, QStringLiteral("ReplaceAddedMeasurement"));
    // No bundle, no token to announce.
    EXPECT_TRUE(customer.log.isEmpty());

    // From here on both the owner and the bundle are absent, so neither the forwarding path nor
    // the fallback has a target, and the requests must pass without effect.
    axis->SetOwner(nullptr);
    axis->SlotUserRequestAdapterChange(nullptr, QuickCalcSquare());
    axis->SlotUserRequestMeasurementChange(nullptr, picked);
    EXPECT_TRUE(axis->GetMeasurementToken() == ZDataToken::DefaultToken());
    axis->RemoveCustomer(&customer);
}

// Deletes the axis it is told about when a measurement change is announced.
class DeletingCustomer : public ZLinearAxisCustomer
{
public:
    // Holds a reference to the test's own pointer, so the reset deletes the axis and also leaves
    // that pointer null for the test to see.
    explicit DeletingCustomer(std::unique_ptr<ZLinearAxis>& axis) : m_axis(axis) {}
    void AxisDestroyed(ZLinearAxis*) override {}
    void MeasurementChanging(ZLinearAxis*, const ZDataToken&) override { m_axis.reset(); }

private:
    std::unique_ptr<ZLinearAxis>& m_axis;
};

// The axis dies inside its own slot, so after the notice the slot must notice this and return
// without touching a member, the owner or the bundle. Both slots that announce a change are tried,
// with an owner present that would otherwise have recorded a request.
TEST(ZLinearAxisLabelRequests, ACustomerThatDeletesTheAxisEndsTheRequest)
{
    RecordingAxisOwner owner;
    FakeAxisDataBundle bundle;
    bundle.tokens[1] = kShown;
    for (bool replacement : {false, true}) {
        // Each round needs a new axis, as the one before was deleted; the owner and the bundle
        // live outside the loop and outlast both.
        auto axis = MakeAxis(false, 300, &owner);
        axis->SetDataBundle(&bundle);
        DeletingCustomer customer(axis);
        axis->AddCustomer(&customer);
        ZDataToken picked = kPicked;
        ZDataToken old = kOld;
        ZLinearAxis* raw = axis.get();
        if (replacement)
            raw->SlotReplaceMeasurement(nullptr, picked, old, false);
        else
            raw->SlotUserRequestMeasurementChange(nullptr, picked);
        EXPECT_TRUE(axis == nullptr);
        EXPECT_TRUE(owner.requests.isEmpty());
        EXPECT_TRUE(bundle.tokens[1] == kShown);
    }
}

} // namespace

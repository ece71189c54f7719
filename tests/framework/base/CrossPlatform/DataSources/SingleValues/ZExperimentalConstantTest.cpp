/*
 * Checks the experimental constant: a single number with a unit, a display range, an accuracy and
 * a plot symbol, which raises events when its value or symbol changes. Most tests build a constant
 * directly, attach an event log after the setup steps and compare the lines that a call adds. The
 * unit conversions rely on a small unit table loaded once for the whole suite. The last test goes
 * through the process-wide repository and compares the built-in constants with a table of expected
 * values, and it has to start and tear down that repository itself.
 */
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "DataSources/SingleValues/ZBuiltInConstants.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QDomDocument>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
// A unit code is the group number times 256 plus the unit's number in the group. Metres are 5 *
// 256 + 0 = 1280 and centimetres 1281, matching group 5 of the table loaded below, and seconds are
// 256 in group 1.
constexpr ZData::UnitType kMetres = 5 * 256;
constexpr ZData::UnitType kCentimetres = 5 * 256 + 1;
constexpr ZData::UnitType kSeconds = 1 * 256;

// The constant's own events as lines.
class ConstantEvents : public ZEventHandlerHost
{
public:
    // Only events raised after construction are recorded, so the point at which a test creates the
    // log decides what it can see.
    explicit ConstantEvents(ZData::IExperimentalConstant& constant)
    {
        constant.SingleValueChanged.AddHandler(MakeDelegate(this, &ConstantEvents::OnValue));
        constant.DataSymbolChanged.AddHandler(MakeDelegate(this, &ConstantEvents::OnSymbol));
        constant.ErrorChanged.AddHandler(MakeDelegate(this, &ConstantEvents::OnError));
    }
    QStringList lines;

private:
    void OnValue(ZData::IDataSource&, ZData::ZSingleValueChangedEventArgs& args)
    {
        // Numbers go through QString's default formatting, so 5.0 appears as "5" in the expected
        // lines.
        lines << QStringLiteral("value %1->%2")
                     .arg(args.GetOldValue().GetRawValue())
                     .arg(args.GetNewValue().GetRawValue());
    }
    void OnSymbol(ZData::IDataSource&, ZData::ZDataSymbolChangedEventArgs& args)
    {
        lines << QStringLiteral("symbol %1").arg(args.GetSymbol().GetShape());
    }
    void OnError(ZData::IDataSource&, ZData::ZErrorChangedEventArgs&) { lines << QStringLiteral("error"); }
};

// The unit registry is shared static state, so it is filled once before the first test of the
// suite and reset after the last one, leaving nothing behind for other suites.
class ExperimentalConstantTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QDomDocument units;
        // Scale is how many of the unit make up one base unit: with cm at 100, 2 m reads as 200
        // cm.
        units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                        "<Unit ID='1' Tag='cm' Scale='100'/></UnitGroup>"
                                        "<UnitGroup ID='1'><Unit ID='0' Tag='s' Scale='1'/></UnitGroup>"
                                        "</Units></Index>"));
        ZUnitRegistry::Load(units);
    }
    static void TearDownTestSuite() { ZUnitRegistry::Reset(); }
};

ZDataValue Real(double value)
{
    return ZDataValue(value);
}

} // namespace

TEST_F(ExperimentalConstantTest, SettingAValueCollapsesTheDisplayRangeAndRaisesOnce)
{
    ZExperimentalConstant constant(QUuid::createUuid(), true);
    ConstantEvents events(constant);
    // The accuracy is made non-zero first. Otherwise the 0.0 expected after SetValue could simply
    // be the starting value.
    constant.SetDefaultAccuracy(0.5);
    events.lines.clear();

    constant.SetValue(Real(5.0));
    EXPECT_EQ(constant.GetDefaultMinimumDisplayValue(), 5.0);
    EXPECT_EQ(constant.GetDefaultMaximumDisplayValue(), 5.0);
    EXPECT_EQ(constant.GetDefaultAccuracy(), 0.0);
    // Setting an equal value again is no change, so the log must still hold the single line from 0
    // to 5.
    constant.SetValue(Real(5.0));
    EXPECT_EQ(events.lines, QStringList{QStringLiteral("value 0->5")});

    ZDataValue value;
    EXPECT_EQ(constant.GetValue(value), 0);
    EXPECT_EQ(value.GetState(), ZDataValue::Real);
    EXPECT_EQ(value.GetRawValue(), 5.0);
}

TEST_F(ExperimentalConstantTest, RefusesValuesThatAreNoNumbers)
{
    struct Case
    {
        const char* what;
        ZDataValue value;
    };
    // The last two cases carry a plain 3.0 as their raw number, so they can be refused only by
    // looking at the state and flag bits. The imaginary value is refused too, because a constant
    // holds real numbers only.
    const Case cases[] = {
        {"NaN", Real(kQuietNaN)},
        {"empty", ZDataValue()},
        {"imaginary", ZDataValue::MakeImaginary(2.0)},
        {"top flag bit", ZDataValue::FromRaw(0x10000000u | ZDataValue::Real, 3.0)},
        {"text", ZDataValue::FromRaw(ZDataValue::String, 3.0)},
    };
    for (const Case& c : cases) {
        ZExperimentalConstant constant(QUuid::createUuid(), true);
        constant.SetValue(Real(2.0));
        // Attached after the valid 2.0 is set, so any line in the log must come from the refused
        // value.
        ConstantEvents events(constant);
        constant.SetValue(c.value);
        ZDataValue value;
        constant.GetValue(value);
        EXPECT_EQ(value.GetRawValue(), 2.0) << c.what;
        EXPECT_TRUE(events.lines.isEmpty()) << c.what;
        EXPECT_EQ(constant.GetDefaultMaximumDisplayValue(), 2.0) << c.what;
    }
}

TEST_F(ExperimentalConstantTest, AValueWithoutNumberReadsAsNaNAndAnyNumberReplacesIt)
{
    ZExperimentalConstant constant;
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    // SetValue refuses NaN, so loading a document is the way used here to get a constant without a
    // number.
    element.setAttribute(QStringLiteral("Value"), QStringLiteral("nan"));
    constant.Load(element);
    ZDataValue value;
    constant.GetValue(value);
    EXPECT_TRUE(std::isnan(value.GetRawValue()));

    ConstantEvents events(constant);
    // Comparisons with NaN are false, so a change test of the form |new - old| > limit would miss
    // this step. Going from NaN to 0 has to count as a change and raise one event.
    constant.SetValue(Real(0.0));
    EXPECT_EQ(events.lines.size(), 1);
}

TEST_F(ExperimentalConstantTest, ConvertsBetweenUnitsOfOneGroupAndRefusesOthers)
{
    ZExperimentalConstant constant(QUuid::createUuid(), true);
    // Makes metres the base unit. Values are stored in it, and the other units are converted on
    // the way in and out.
    constant.SetGenericTypeAndUnit(0, kMetres, true, false, 0);
    constant.SetValue(Real(2.0));

    ZDataValue value;
    EXPECT_EQ(constant.GetValueInUnit(value, kCentimetres), 0);
    EXPECT_DOUBLE_EQ(value.GetRawValue(), 200.0);
    // 350 cm / 100 is stored as 3.5, so the plain read that follows gives metres.
    EXPECT_EQ(constant.SetValueInUnit(Real(350.0), kCentimetres), 0);
    constant.GetValue(value);
    EXPECT_DOUBLE_EQ(value.GetRawValue(), 3.5);

    ConstantEvents events(constant);
    // Seconds are a known unit of another group, and 0x4242 names a group that the loaded table
    // lacks. Both give the error code 10, and neither may change the value or raise an event.
    EXPECT_EQ(constant.SetValueInUnit(Real(9.0), kSeconds), 10);
    EXPECT_EQ(constant.SetValueInUnit(Real(9.0), 0x4242), 10);
    EXPECT_TRUE(events.lines.isEmpty());
    EXPECT_EQ(constant.GetValueInUnit(value, kSeconds), 10);
    // After the refused read the variable holds 3.5, the number in metres, and not some
    // half-converted value.
    EXPECT_DOUBLE_EQ(value.GetRawValue(), 3.5);

    // The base unit itself is a plain set.
    EXPECT_EQ(constant.SetValueInUnit(Real(4.0), kMetres), 0);
    // Exactly one line, because the log has been attached since before the two refused calls and
    // they added none.
    EXPECT_EQ(events.lines.size(), 1);

    // The default unit affects only how the value is read: the stored 4.0 m comes back as 400 cm.
    constant.SetDefaultUnit(kCentimetres);
    EXPECT_EQ(constant.GetValueInDefaultUnit(value), 0);
    EXPECT_DOUBLE_EQ(value.GetRawValue(), 400.0);
}

TEST_F(ExperimentalConstantTest, HandsOutADefaultSymbolOnceAndRaisesOnlyForANewOne)
{
    ZExperimentalConstant constant(QUuid::createUuid(), true);
    ConstantEvents events(constant);
    const ZDataSymbol first = constant.GetDataSymbol();
    // The default symbol must be the same on each request. If a fresh one were made every time,
    // setting it back would count as a change and raise an event.
    EXPECT_EQ(constant.GetDataSymbol(), first);
    constant.SetDataSymbol(first);
    EXPECT_TRUE(events.lines.isEmpty());
    ZDataSymbol other = first;
    // One more than the current shape is sure to differ, whatever the default shape is.
    other.SetShape(first.GetShape() + 1);
    constant.SetDataSymbol(other);
    EXPECT_EQ(events.lines, QStringList{QStringLiteral("symbol %1").arg(other.GetShape())});
}

TEST_F(ExperimentalConstantTest, KeepsItsFieldsThroughSaveAndLoad)
{
    ZExperimentalConstant saved(QUuid::createUuid(), false);
    saved.SetDefinitionId(7);
    saved.SetValue(Real(6.62606876e-34));
    ZDataSymbol symbol;
    symbol.SetShape(3);
    saved.SetDataSymbol(symbol);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    saved.Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("ConstantType")), QStringLiteral("7"));
    EXPECT_EQ(element.attribute(QStringLiteral("IsUserDefined")), QStringLiteral("FALSE"));

    ZExperimentalConstant loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetEUID(), saved.GetEUID());
    EXPECT_EQ(loaded.GetConstantType(), 7);
    EXPECT_FALSE(loaded.IsUserDefined());
    EXPECT_FALSE(loaded.IsEditable());
    ZDataValue value;
    loaded.GetValue(value);
    // The comparison is exact, so the saved text must carry enough digits to restore the very same
    // double, even at this tiny magnitude.
    EXPECT_EQ(value.GetRawValue(), 6.62606876e-34);
    EXPECT_TRUE(loaded.HasDataSymbol());
    EXPECT_EQ(loaded.GetDataSymbol(), symbol);
}

TEST_F(ExperimentalConstantTest, GarbledOrMissingAttributesLoadAsNeutralValues)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    element.setAttribute(QStringLiteral("Value"), QStringLiteral("1,5e"));
    element.setAttribute(QStringLiteral("ConstantType"), QStringLiteral("seven"));
    element.setAttribute(QStringLiteral("IsUserDefined"), QStringLiteral("maybe"));
    // Made as user defined, so that the false expected below can only come from the unreadable
    // attribute. A flag that is present but garbled reads as false, unlike a missing one.
    ZExperimentalConstant garbled(QUuid(), true);
    garbled.Load(element);
    ZDataValue value;
    garbled.GetValue(value);
    EXPECT_EQ(value.GetState(), ZDataValue::Real);
    EXPECT_EQ(value.GetRawValue(), 0.0);
    EXPECT_EQ(garbled.GetConstantType(), 0);
    EXPECT_FALSE(garbled.IsUserDefined());

    // Without the flag the constant keeps the one it was made with.
    ZExperimentalConstant bare(QUuid(), true);
    bare.Load(document.createElement(QStringLiteral("DataSource")));
    EXPECT_TRUE(bare.IsUserDefined());
    bare.GetValue(value);
    // Even without a Value attribute the constant holds a real number state and not an empty
    // value.
    EXPECT_EQ(value.GetState(), ZDataValue::Real);
}

TEST_F(ExperimentalConstantTest, AccuracyChangesRaiseNothing)
{
    ZExperimentalConstant constant(QUuid::createUuid(), true);
    ConstantEvents events(constant);
    // The log listens for value, symbol and error events, and neither accuracy setter may trigger
    // one of them.
    constant.SetDefaultAccuracy(0.25);
    constant.SetAccuracyType(2);
    EXPECT_TRUE(events.lines.isEmpty());
    EXPECT_EQ(constant.GetDataGroup(), 5);
    EXPECT_FALSE(constant.IsSelectable());
}

TEST_F(ExperimentalConstantTest, TheRepositoryMakesTheBuiltInConstantsOfTheTable)
{
    // The order matters: the kind is registered before the repository starts, the constants are
    // defined next, and the reset then leaves the repository holding them.
    ZExperimentalConstant::Register();
    ZDataRepository::CreateInstance();
    ZDataRepository& repository = *ZDataRepository::Instance();
    ZBuiltInConstants::Define(repository);
    repository.ResetForNewExperiment();

    struct Expected
    {
        int type;
        const char* name;
        const char* symbol;
        double value;
        int unit;
    };
    const Expected table[] = {
        {3, "Speed of light", "c", 299792458, 2304},
        {4, "Accel due to gravity", "g", 9.806649999999999, 2048},
        {5, "Gravitational constant", "G", 6.673e-11, 32768},
        {6, "Electron charge", "e", -1.602176462e-19, 3330},
        {7, "Planck's constant", "h", 6.62606876e-34, 32768},
        {8, "Boltzmann's constant", "k", 1.3806503e-23, 32768},
        {9, "Gas Constant", "R", 8.314472, 32768},
        {10, "Avogadro's number", "NA", 6.02214199e+23, 32768},
        {11, "Permeability constant", "μ₀", 1.2566370614359e-06, 32768},
        {12, "Permittivity constant", "ϵ₀", 8.854187817e-12, 32768},
        {13, "electron mass", "", 9.109381880000001e-31, 10496},
        {14, "proton mass", "", 1.67262158e-27, 10496},
        {15, "neutron mass", "", 1.67492716e-27, 10496},
    };
    // Keyed by constant type, so the checks do not depend on the order of the sources. The
    // pointers are borrowed from the repository and end with it.
    QMap<int, ZExperimentalConstant*> made;
    for (const auto& source : repository.GetSources()) {
        // The repository holds sources of other kinds as well, and the cast picks out the
        // constants.
        if (auto* constant = dynamic_cast<ZExperimentalConstant*>(source.get()))
            made.insert(constant->GetConstantType(), constant);
    }
    // Comparing the counts catches a constant type that the table does not list, which the loop
    // over the table would never notice.
    ASSERT_EQ(made.size(), int(std::size(table)));
    for (const Expected& e : table) {
        ZExperimentalConstant* constant = made.value(e.type);
        // A type that is missing from the map yields a null pointer, so the test must stop here
        // before using it.
        ASSERT_NE(constant, nullptr) << e.type;
        EXPECT_EQ(constant->GetLongName(), QString::fromUtf8(e.name)) << e.type;
        EXPECT_EQ(constant->GetSymbolName(), QString::fromUtf8(e.symbol)) << e.type;
        ZDataValue value;
        constant->GetValue(value);
        EXPECT_EQ(value.GetRawValue(), e.value) << e.type;
        // Both display limits equal the value and the accuracy is 0, the same collapsed state that
        // SetValue leaves behind.
        EXPECT_EQ(constant->GetDefaultMinimumDisplayValue(), e.value) << e.type;
        EXPECT_EQ(constant->GetDefaultMaximumDisplayValue(), e.value) << e.type;
        EXPECT_EQ(constant->GetDefaultAccuracy(), 0.0) << e.type;
        EXPECT_FALSE(constant->IsUserDefined()) << e.type;
        // A custom unit has no entry of its own to compare with, so the check is that a unit text
        // exists. The other constants must have the expected code as both base and default unit.
        if (e.unit == ZBuiltInConstants::CustomUnit) {
            EXPECT_TRUE(constant->HasCustomUnitString()) << e.type;
            EXPECT_FALSE(constant->GetUnitName().isEmpty()) << e.type;
        } else {
            EXPECT_EQ(constant->GetBaseUnit(), e.unit) << e.type;
            EXPECT_EQ(constant->GetDefaultUnit(), e.unit) << e.type;
        }
    }
    // Predefined constants cannot be deleted; a user's can.
    EXPECT_FALSE(repository.DeleteDataSource(made.value(3)->GetEUID(), false));
    // The repository goes first, while the constant kind is still registered, and the kind is then
    // removed so that later tests start without it.
    ZDataRepository::DestroyInstance();
    ZDataSourceFactory::Unregister(ZExperimentalConstant::SourceType);
}

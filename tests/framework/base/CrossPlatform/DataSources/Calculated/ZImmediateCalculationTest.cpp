/*
 * Exercises a calculated value that is fed by its bound expression and refuses values set from
 * outside. A scripted expression hands over a constant result when it is bound and later raises
 * change events through Push. The source compares each result with the value it holds and
 * announces a difference, which ValueChanges records, while ValueOf reads the held value directly.
 * The last test sends the value through an XML element into a second source that has no
 * expression.
 */
#include "DataSources/Calculated/ZImmediateCalculation.h"
#include "DataStore/Contracts/ZSingleValueChangedEventArgs.h"
#include "DataStore/Values/ZDataValue.h"
#include "fakes/ScriptedCalculationExpression.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <utility>
#include <vector>

namespace {

// Records the value changes the source announces.
class ValueChanges : public ZEventHandlerHost
{
public:
    // The source keeps a delegate to this object until the destructor removes it, so the recorder
    // must be declared after the source and destroyed before it.
    explicit ValueChanges(ZImmediateCalculation& source) : m_source(source)
    {
        m_source.SingleValueChanged.AddHandler(MakeDelegate(this, &ValueChanges::OnChanged));
    }
    ~ValueChanges() override
    {
        m_source.SingleValueChanged.RemoveHandler(MakeDelegate(this, &ValueChanges::OnChanged));
    }
    std::vector<std::pair<double, double>> changes;

private:
    void OnChanged(ZData::IDataSource&, ZData::ZSingleValueChangedEventArgs& args)
    {
        changes.emplace_back(args.GetOldValue().ToDouble(), args.GetNewValue().ToDouble());
    }
    ZImmediateCalculation& m_source;
};

double ValueOf(const ZImmediateCalculation& source)
{
    ZDataValue value;
    source.GetValue(value);
    return value.ToDouble();
}

void Push(ScriptedCalculationExpression& expression, double value)
{
    // The old value is left default constructed. The tests still expect the pair 2.5 and 4.0, so
    // the announced old value has to come from the source's own state, not from this event.
    ZImmediateCalculationValueChangedEventArgs args{ZDataValue(), ZDataValue(value)};
    expression.ImmediateCalculationValueChanged.Raise(expression, args);
}

} // namespace

TEST(ImmediateCalculationTest, NobodyButTheExpressionSetsTheValue)
{
    // The expression outlives the source bound to it, as the calculator's do.
    ScriptedCalculationExpression expression;
    ZImmediateCalculation source(QUuid::createUuid());
    // The result must be in place before SetExpression, which takes it while binding; no event is
    // raised here.
    expression.constantResult = ZDataValue(2.5);
    source.SetExpression(&expression, true, false);
    ASSERT_EQ(ValueOf(source), 2.5);
    // Attached after the binding, so the initial 2.5 is not recorded and an empty list means that
    // none of the setters below announced anything.
    ValueChanges seen(source);

    ZData::IImmediateCalculation& outside = source;
    EXPECT_EQ(outside.SetValueInUnit(ZDataValue(7.0), source.GetBaseUnit()), 3);
    outside.SetValue(ZDataValue(7.0));
    outside.SetValueInDefaultUnit(ZDataValue(7.0));
    EXPECT_EQ(ValueOf(source), 2.5);
    EXPECT_TRUE(seen.changes.empty());
    EXPECT_FALSE(source.IsEditable());
}

TEST(ImmediateCalculationTest, TheValueFollowsItsExpression)
{
    ScriptedCalculationExpression first, second, empty;
    ZImmediateCalculation source(QUuid::createUuid());
    first.constantResult = ZDataValue(2.5);
    source.SetExpression(&first, true, false);
    ValueChanges seen(source);

    Push(first, 2.5);
    EXPECT_TRUE(seen.changes.empty()) << "the same value announces nothing";
    Push(first, 4.0);
    ASSERT_EQ(seen.changes.size(), 1u);
    EXPECT_EQ(seen.changes[0], std::make_pair(2.5, 4.0));

    // Another expression: its result is taken at once, the first one is no longer heard.
    second.constantResult = ZDataValue(3.0);
    source.SetExpression(&second, true, false);
    ASSERT_EQ(seen.changes.size(), 2u);
    EXPECT_EQ(seen.changes[1], std::make_pair(4.0, 3.0));
    // The first expression is still alive and raises its event, so an unchanged 3.0 shows that
    // rebinding detached the source from it.
    Push(first, 9.0);
    EXPECT_EQ(ValueOf(source), 3.0);

    // No result yet, or none that is a number: the value stays.
    source.SetExpression(&empty, true, false);
    Push(empty, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(ValueOf(source), 3.0);
    EXPECT_EQ(seen.changes.size(), 2u);
}

TEST(ImmediateCalculationTest, OnlyTheValueAndSymbolAreSaved)
{
    ScriptedCalculationExpression expression;
    ZImmediateCalculation source(QUuid::createUuid());
    expression.constantResult = ZDataValue(6.25);
    source.SetExpression(&expression, true, false);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    source.Save(element);

    // Nothing is bound to this source, so 6.25 can come from the element alone.
    ZImmediateCalculation loaded;
    loaded.Load(element);
    EXPECT_EQ(ValueOf(loaded), 6.25);
    EXPECT_EQ(loaded.GetExpression(), nullptr);
    EXPECT_EQ(loaded.GetDataSourceType(), 101);
    EXPECT_EQ(loaded.GetDataGroup(), 4);
}

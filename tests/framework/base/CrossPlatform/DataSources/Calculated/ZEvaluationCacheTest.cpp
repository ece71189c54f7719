/*
 * Checks a storage that keeps no values and answers each lookup by evaluating an expression at the
 * point asked for. Writes and reads by index are refused, so EvaluateAt is the way to get a value
 * out of it. Its tolerance is the one setting followed here through cloning, saving and loading. A
 * clone does not take the expression along and therefore has nothing to evaluate.
 */
#include "DataSources/Calculated/ZEvaluationCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "fakes/ScriptedCalculationExpression.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <functional>
#include <memory>

namespace {

using DataError = ZData::DataError;

QDomElement NewElement(QDomDocument& document)
{
    QDomElement element = document.createElement(QStringLiteral("Storage"));
    document.appendChild(element);
    return element;
}

} // namespace

TEST(EvaluationCacheTest, TheToleranceOfANewALoadedAndASavedStore)
{
    ScriptedCalculationExpression expression;
    ZEvaluationCache cache(&expression);
    EXPECT_EQ(cache.GetEpsilon(), 1e-7);
    // Clone returns a raw pointer that the caller owns, so it is wrapped at once and freed at the
    // end of the statement.
    EXPECT_EQ(std::unique_ptr<IDataStorage>(cache.Clone())->GetEpsilon(), 1e-7);

    QDomDocument document;
    QDomElement bare = NewElement(document);
    cache.Load(bare);
    // Loading replaces the 1e-7 of a new store even when the attribute is missing, so the two
    // defaults must be kept apart.
    EXPECT_EQ(cache.GetEpsilon(), 1e-8) << "an older document without the attribute";

    // Differs from both defaults, so the loaded store can only have got it from the saved element.
    // The exact comparison also requires the saved text to keep every digit that matters.
    cache.SetEpsilon(3.25e-5);
    QDomElement saved = document.createElement(QStringLiteral("Saved"));
    cache.Save(saved);
    ZEvaluationCache loaded(&expression);
    loaded.Load(saved);
    EXPECT_EQ(loaded.GetEpsilon(), 3.25e-5);
}

TEST(EvaluationCacheTest, EveryWriteIsRefusedAndNothingIsStored)
{
    ScriptedCalculationExpression expression;
    ZEvaluationCache cache(&expression);
    const ZDataValue one(1.0);
    const double doubles[] = {1.0, 2.0};
    QVector<AttributeRangeChange> changes;
    const std::function<DataError()> writes[] = {
        [&] { return cache.AppendValue(one); },
        [&] {
            return cache.AppendValues({one, one});
        },
        [&] { return cache.AppendDoubles(doubles, doubles + 2, 2, 1, 0); },
        [&] { return cache.InsertValue(0, one); },
        [&] { return cache.SetValue(0, one); },
        [&] { return cache.ExtendToValue(one, false); },
        [&] { return cache.DeleteValue(0); },
        [&] { return cache.ExcludeRange(0, 1, changes); },
    };
    // The index in a failure message counts from 0 in the order of the list, so write 3 is
    // InsertValue.
    for (std::size_t i = 0; i < std::size(writes); ++i)
        EXPECT_EQ(writes[i](), DataError::InvalidOperation) << "write " << i;
    EXPECT_EQ(cache.GetCount(), 0u);
    ZDataValue read;
    EXPECT_EQ(cache.GetValue(0, read), DataError::InvalidOperation);
}

TEST(EvaluationCacheTest, ALookupAnswersTheExpressionsValueOrNothing)
{
    struct Case
    {
        int evaluation;
        DataError answer;
    };
    // 0: a value; 1: none at this point; 2 and 3: nothing to evaluate.
    for (const Case& c : {Case{0, DataError::NoError}, Case{1, DataError::InvalidValue},
                          Case{2, DataError::InvalidValue}, Case{3, DataError::InvalidValue}}) {
        ScriptedCalculationExpression expression;
        expression.valueFunction = [&](const ZDataValue& x, ZDataValue& y) {
            // Sets 3 * 3 = 9 even when the result reports no value, so the store itself has to
            // empty the output in those cases.
            y = ZDataValue(x.ToDouble() * x.ToDouble());
            return c.evaluation;
        };
        ZEvaluationCache cache(&expression);
        ZDataValue output(-5.0);
        EXPECT_EQ(cache.EvaluateAt(ZDataValue(3.0), output), c.answer) << "evaluation " << c.evaluation;
        if (c.answer == DataError::NoError)
            EXPECT_EQ(output.ToDouble(), 9.0);
        else
            EXPECT_TRUE(output.IsEmpty()) << "evaluation " << c.evaluation;
        EXPECT_EQ(expression.valueEvaluations.load(), 1) << "one evaluation per lookup";
    }
}

TEST(EvaluationCacheTest, AStoreWithoutExpressionAnswersNoConnection)
{
    ScriptedCalculationExpression expression;
    ZEvaluationCache cache(&expression);
    std::unique_ptr<IDataStorage> clone(cache.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetStorageType(), IDataStorage::EvaluationCache);
    // Starts with a value, to show that a failed lookup clears the output instead of leaving the
    // old 4.0 behind.
    ZDataValue output(4.0);
    EXPECT_EQ(clone->EvaluateAt(ZDataValue(1.0), output), DataError::NoDataConnection);
    EXPECT_TRUE(output.IsEmpty());
    EXPECT_EQ(expression.valueEvaluations.load(), 0);
}

// A formula the user types as a curve-fit model: its parameters, the choice
// and renaming of the independent variable, its template, evaluation with the
// fit's parameter values, rejected outcomes, and evaluation on a worker thread
// while the GUI thread edits the formula.

#include "Calculator/Expressions/ZUserCurveFitExpression.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QThread>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using calctest::ParserFixture;

QVector<ZData::CurveFit::Params> Values(std::initializer_list<double> values)
{
    QVector<ZData::CurveFit::Params> parameters;
    for (const double value : values) {
        ZData::CurveFit::Params parameter;
        parameter.value = value;
        parameter.error = -1.0; // never read
        parameters << parameter;
    }
    return parameters;
}

class UserCurveFit : public ::testing::Test
{
protected:
    QStringList Names(bool includeIndependent) const
    {
        QStringList names;
        fit.GetParameterNames(includeIndependent, names);
        return names;
    }
    // The value at x, NaN when the evaluation answers false.
    double At(double x, std::initializer_list<double> values)
    {
        double result = std::nan("");
        return fit.EvaluateExpression(x, Values(values), result) ? result : std::nan("");
    }

    ParserFixture fixture;
    ZUserCurveFitExpression fit{fixture.parser};
};

TEST_F(UserCurveFit, QuadraticHasItsNamesAsParametersAndATemplate)
{
    fit.SetExpression(QStringLiteral("A*x^2+B*x+C"));
    EXPECT_EQ(fit.GetFormulaIndex(), 0);
    EXPECT_EQ(Names(true), QStringList({"A", "x", "B", "C"}));
    EXPECT_EQ(fit.GetParameterCount(true), 4);
    EXPECT_EQ(fit.GetExpressionTemplate(), QString()); // no independent variable yet

    EXPECT_EQ(fit.SetIndependentVariable(QStringLiteral("x")), 1);
    EXPECT_EQ(fit.GetParameterCount(false), 3);
    EXPECT_EQ(fit.GetParameterCount(true), 4);
    EXPECT_EQ(Names(false), QStringList({"A", "B", "C"}));
    EXPECT_EQ(fit.GetExpressionTemplate(), QStringLiteral("A*%1^2+B*%1+C"));
    EXPECT_EQ(fit.GetExpressionText(false), QStringLiteral("A*x^2+B*x+C"));
    short statusChar = 0;
    EXPECT_EQ(fit.GetExpressionStatus(statusChar), CalcStatus::ValidWithUndefinedNames);

    // The parameter vector holds the independent variable's slot too.
    EXPECT_DOUBLE_EQ(At(2.0, {1.0, 99.0, 2.0, 3.0}), 11.0);
}

TEST_F(UserCurveFit, GlobalConstantsAreNotParameters)
{
    fit.SetExpression(QString::fromUtf8("A*sin(\xCF\x80*x)+e"));
    EXPECT_EQ(Names(true), QStringList({"A", "x"}));
    fit.SetIndependentVariable(QStringLiteral("x"));
    EXPECT_NEAR(At(0.5, {2.0, 0.0}), 2.0 + std::exp(1.0), 1e-12);
}

TEST_F(UserCurveFit, ChoosingAnotherIndependentVariableGivesTheFirstItsSlotBack)
{
    fit.SetExpression(QStringLiteral("A*x^2+B*x+C"));
    fit.SetIndependentVariable(QStringLiteral("x"));
    EXPECT_EQ(fit.SetIndependentVariable(QStringLiteral("B")), 2);
    EXPECT_EQ(Names(false), QStringList({"A", "x", "C"}));
    // x is read from slot 1 again; B is the value evaluated at.
    EXPECT_DOUBLE_EQ(At(10.0, {1.0, 2.0, 0.0, 3.0}), 1.0 * 4.0 + 10.0 * 2.0 + 3.0);
    EXPECT_EQ(fit.SetIndependentVariable(QStringLiteral("nothing")), -1);
    EXPECT_EQ(fit.SetIndependentVariableIndex(4), -1);
}

TEST_F(UserCurveFit, RenamingTheIndependentVariableKeepsItsPlaceAndTheValues)
{
    fit.SetExpression(QStringLiteral("A*x^2+B*x+C"));
    fit.SetIndependentVariable(QStringLiteral("x"));
    const double before = At(1.5, {2.0, 0.0, -1.0, 0.25});

    EXPECT_EQ(fit.RenameIndependentVariable(QStringLiteral("x"), QStringLiteral("Time")), 1);
    EXPECT_EQ(fit.GetExpressionText(false), QStringLiteral("A*Time^2+B*Time+C"));
    EXPECT_EQ(Names(true), QStringList({"A", "Time", "B", "C"}));
    EXPECT_EQ(fit.GetExpressionTemplate(), QStringLiteral("A*%1^2+B*%1+C"));
    EXPECT_DOUBLE_EQ(At(1.5, {2.0, 0.0, -1.0, 0.25}), before);

    // A name another parameter holds would merge two parameters: refused.
    EXPECT_EQ(fit.RenameIndependentVariable(QStringLiteral("Time"), QStringLiteral("A")), -1);
    EXPECT_EQ(fit.GetExpressionText(false), QStringLiteral("A*Time^2+B*Time+C"));
}

TEST_F(UserCurveFit, OutcomesWithoutARealValueAnswerFalse)
{
    const struct
    {
        const char* formula;
        double x;
    } cases[] = {
        {"sqrt(x)", -4.0}, // imaginary
        {"x/x", 0.0},      // not a number
        {"ln(x)*0", -1.0}, // imaginary through a product
        {"A*x", 1.0},      // A has no slot in an empty vector
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        fit.SetExpression(QString::fromUtf8(c.formula));
        ASSERT_EQ(fit.GetFormulaIndex(), 0);
        fit.SetIndependentVariable(QStringLiteral("x"));
        double result = 42.0;
        EXPECT_FALSE(fit.EvaluateExpression(c.x, {}, result));
        EXPECT_EQ(result, 42.0);
    }
}

TEST_F(UserCurveFit, NothingToEvaluateBeforeAFormulaOrAfterARefusedOne)
{
    double result = 42.0;
    EXPECT_FALSE(fit.EvaluateExpression(1.0, Values({1.0}), result));
    short statusChar = 0;
    EXPECT_EQ(fit.GetExpressionStatus(statusChar), CalcStatus::SyntaxError);
    EXPECT_EQ(fit.GetParameterCount(true), 0);
    EXPECT_EQ(fit.RenameIndependentVariable(QStringLiteral("x"), QStringLiteral("t")), -1);

    fit.SetExpression(QStringLiteral("A*(x+"));
    EXPECT_EQ(fit.GetFormulaIndex(), -1);
    EXPECT_EQ(fit.GetExpressionStatus(statusChar), CalcStatus::SyntaxError);
    EXPECT_EQ(fit.GetExpressionText(true), QString());
    EXPECT_FALSE(fit.EvaluateExpression(1.0, Values({1.0, 1.0}), result));
    EXPECT_EQ(result, 42.0);
}

TEST_F(UserCurveFit, TheFormulaSeesNeitherTheDocumentNorTheColumns)
{
    CalcSymbol* documentName = fixture.scopes.AddSymbol(1, "D", CalcSymbolKind::Variable, 7.0);
    CalcSymbol* column = fixture.scopes.AddSource("[Time]", CalcSymbolKind::TimeColumn);
    fixture.parser.SetCurrentScope(1);
    fixture.parser.SetFourthOption(true);

    fit.SetExpression(QStringLiteral("D*x+[Time]"));
    EXPECT_EQ(documentName->kind, CalcSymbolKind::Variable);
    EXPECT_EQ(documentName->value, 7.0);
    EXPECT_EQ(column->kind, CalcSymbolKind::TimeColumn);
    EXPECT_FALSE(Names(true).contains(QStringLiteral("[Time]")));
    // The parser is left as it was found.
    EXPECT_EQ(fixture.parser.GetCurrentScope(), 1);
    EXPECT_TRUE(fixture.parser.GetFourthOption());
    EXPECT_EQ(fixture.parser.GetNameScopes(), &fixture.scopes);
    fixture.ParseText("D+1");
    EXPECT_EQ(fixture.Status(), 0);
}

// The curve fit evaluates on its worker thread while the GUI thread edits the
// formula: every answer is the value of one whole version of the formula.
TEST_F(UserCurveFit, EvaluationOnAWorkerWhileTheFormulaChanges)
{
    fit.SetExpression(QStringLiteral("A*x+B"));
    fit.SetIndependentVariable(QStringLiteral("x"));
    std::atomic<bool> stop{false};
    std::atomic<int> evaluations{0};
    std::atomic<int> wrong{0};
    QThread* worker = QThread::create([&] {
        const QVector<ZData::CurveFit::Params> parameters = Values({2.0, 0.0, 3.0});
        while (!stop.load()) {
            double result = 0.0;
            if (fit.EvaluateExpression(5.0, parameters, result)) {
                // A*x+B at x = 5 is 13 (and 13 again once x is renamed t);
                // with B as the variable, x read from its slot (0), 5; before
                // any variable is chosen every name reads its slot: 3.
                if (result != 13.0 && result != 5.0 && result != 3.0)
                    ++wrong;
                ++evaluations;
            }
        }
    });
    worker->start();
    for (int round = 0; round < 300; ++round) {
        fit.SetExpression(QStringLiteral("A*x+B"));
        fit.SetIndependentVariable(QStringLiteral("x"));
        fit.GetExpressionTemplate();
        fit.SetIndependentVariable(QStringLiteral("B"));
        fit.SetIndependentVariable(QStringLiteral("x"));
        fit.RenameIndependentVariable(QStringLiteral("x"), QStringLiteral("t"));
        fit.GetExpressionText(true);
    }
    stop = true;
    worker->wait();
    delete worker;
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(evaluations.load(), 0);
}

} // namespace

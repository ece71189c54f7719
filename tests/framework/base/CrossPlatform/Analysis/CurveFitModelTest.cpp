/*
 * Checks the curve fit models by evaluating each at a point whose result can be worked out by
 * hand. A model is created from its type code, told its term count, and then given parameters in
 * the order its formula expects. Further tests cover codes without a model, term counts and
 * weighting, and arguments outside a formula's domain. The user-defined model is driven through a
 * scripted service that counts how often its expression is created and released.
 */
#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/UserCurveFitFunction.h"
#include "DataStore/Contracts/IUserCurveFitExpression.h"
#include "DataStore/Contracts/IUserCurveFitExpressionService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Params = QVector<ZData::CurveFit::Params>;

// Sets only the value of each parameter; the other members keep their defaults.
Params Values(const std::vector<double>& values)
{
    Params params;
    for (double v : values) {
        ZData::CurveFit::Params p;
        p.value = v;
        params.append(p);
    }
    return params;
}

struct ModelCase
{
    const char* name;
    int type;
    // Passed to every model, including those that ignore it; SineDampedIgnoresTerms passes 4 to
    // show that.
    int terms;
    std::vector<double> params;
    double x;
    double y;
};

class CurveFitModels : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(CurveFitModels, EvaluateTheirFormula)
{
    const ModelCase& c = GetParam();
    std::unique_ptr<ZData::IDataCurveFitFunction> model(CreateCurveFitFunction(c.type));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetType(), c.type);
    // Must come before the parameter count is compared, since that count depends on the terms: a
    // sine with 2 terms takes 1 + 2 * 3 = 7 parameters.
    model->SetTermCount(c.terms);
    const Params params = Values(c.params);
    ASSERT_EQ(model->GetParameterCount(), params.size());
    // The tolerance is absolute up to a magnitude of 1 and relative above it, so an expected 0 can
    // still be matched.
    EXPECT_NEAR(model->Evaluate(c.x, params), c.y, 1e-12 * std::max(1.0, std::fabs(c.y)));
}

const double kE = std::exp(1.0);

// The parameter order differs between models. Power reads {1, 2, 3, 2} at 5 as 2 * (5 - 3)^2 + 1 =
// 9, offset first, while LogBase10 reads {2, 10, 1, 1} at 11 as 2 * log10(10 * (11 - 1)) + 1 = 5,
// offset last. The signs differ too: with {1, 2, 0.5} at 2 the base 10 model grows to 2 * 10 + 1,
// but the natural one decays to 2 / e + 1.
INSTANTIATE_TEST_SUITE_P(
    Models, CurveFitModels,
    ::testing::Values(
        ModelCase{"Polynomial", 0, 3, {1, 2, 3}, 2.0, 1 + 4 + 12},
        ModelCase{"PolynomialAtZero", 0, 3, {1, 2, 3}, 0.0, 1},
        ModelCase{"PolynomialWithoutTerms", 0, 0, {}, 5.0, 0},
        ModelCase{"Power", 1, 0, {1, 2, 3, 2}, 5.0, 2 * 4 + 1}, ModelCase{"Inverse", 2, 0, {1, 6, 2}, 5.0, 3},
        ModelCase{"InverseSquare", 3, 0, {1, 18, 2}, 5.0, 3},
        ModelCase{"InverseNth", 4, 0, {1, 16, 1, 2}, 5.0, 2},
        ModelCase{"Exponential", 5, 0, {1, 2, 0.5, 1, 4}, 3.0, 2 * 4 + 1},
        ModelCase{"ExponentialBase10", 6, 0, {1, 2, 0.5}, 2.0, 21},
        ModelCase{"ExponentialNatural", 7, 0, {1, 2, 0.5}, 2.0, 2 / kE + 1},
        ModelCase{"InverseExponential", 8, 0, {1, 2, 1, 1}, 2.0, 2 * (1 - 1 / kE) + 1},
        ModelCase{"Log", 9, 0, {1, 3, 2, 1, 2}, 5.0, 3 * 3 + 1},
        ModelCase{"LogBase10", 10, 0, {2, 10, 1, 1}, 11.0, 2 * 2 + 1},
        ModelCase{"LogNatural", 11, 0, {2, 1, 1, 1}, 1 + kE, 3},
        ModelCase{"SineOffsetOnly", 12, 0, {4}, 1.0, 4},
        ModelCase{"SineTwoTerms", 12, 2, {1, 2, 1, 0, 3, 2, M_PI / 2}, M_PI / 2, 1 + 2 + 3 * std::cos(M_PI)},
        ModelCase{"GaussianAtCentre", 13, 0, {2, 1, 0.5, 3}, 1.0, 5},
        ModelCase{"GaussianAside", 13, 0, {2, 1, 0.5, 3}, 1.5, 2 * std::exp(-0.5) + 3},
        ModelCase{"GaussianNormalized", 14, 0, {0, 0, 1}, 0.0, 1 / std::sqrt(2 * M_PI)},
        ModelCase{"SineDampedIgnoresTerms", 15, 4, {2, 1, 1, 0, 1}, M_PI / 2, 2 * std::exp(-M_PI / 2) + 1},
        ModelCase{"CosineSquared", 17, 0, {1, 2, 1, 0}, M_PI / 4, 2 * 0.5 + 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateCurveFitFunction, GivesNothingForUserAndUnknownCodes)
{
    // Code 16 gives no model although 15 and 17 on either side of it do, so a valid type name does
    // not promise a model.
    for (int type : {16, 18, -1, 1000})
        EXPECT_EQ(CreateCurveFitFunction(type), nullptr) << type;
    for (int type = 0; type < ZData::CurveFitTypeCount; ++type)
        ASSERT_NE(CurveFitTypeName(type), nullptr);
    EXPECT_STREQ(CurveFitTypeName(14), "GAUSSIAN_NORMALIZED");
    EXPECT_EQ(CurveFitTypeName(18), nullptr);
}

TEST(CreateCurveFitFunction, TermCountsAndWeightingBelongToTheirModels)
{
    std::unique_ptr<ZData::IDataCurveFitFunction> sine(CreateCurveFitFunction(ZData::SINE));
    EXPECT_EQ(sine->GetParameterCount(), 1);
    sine->SetTermCount(2);
    EXPECT_EQ(sine->GetParameterCount(), 7);
    EXPECT_FALSE(sine->IsWeighted());

    std::unique_ptr<ZData::IDataCurveFitFunction> damped(CreateCurveFitFunction(ZData::SINE_DAMPED));
    damped->SetTermCount(3);
    damped->SetWeighted(true);
    EXPECT_EQ(damped->GetParameterCount(), 5);
    // The model drops the term count rather than storing it, so it reads back 0 and not 3.
    EXPECT_EQ(damped->GetTermCount(), 0);
    EXPECT_FALSE(damped->IsWeighted());

    std::unique_ptr<ZData::IDataCurveFitFunction> line(CreateCurveFitFunction(ZData::POLYNOMIAL));
    EXPECT_FALSE(line->IsWeighted());
    line->SetWeighted(true);
    EXPECT_TRUE(line->IsWeighted());
}

TEST(CreateCurveFitFunction, OutOfDomainGivesTheIeeeResult)
{
    std::unique_ptr<ZData::IDataCurveFitFunction> log(CreateCurveFitFunction(ZData::LOG_NATURAL));
    // The logarithm is taken of x - 2 here: x = 1 gives ln(-1), a NaN, and x = 2 gives ln(0),
    // negative infinity. Neither is turned into an error or a zero.
    const Params p = Values({1, 1, 2, 0});
    EXPECT_TRUE(std::isnan(log->Evaluate(1.0, p)));
    EXPECT_EQ(log->Evaluate(2.0, p), -INFINITY);
}

// A straight line, p[0] * x + p[1], that reports failure when the result is not finite. It indexes
// two parameters without checking, so callers must pass both.
class ScriptedExpression : public ZCalculationSupport::IUserCurveFitExpression
{
public:
    int GetParameterCount(bool includeIndependent) const override { return includeIndependent ? 3 : 2; }
    bool EvaluateExpression(double x, const QVector<ZData::CurveFit::Params>& p, double& result) override
    {
        const double y = p[0].value * x + p[1].value;
        // Returns before writing result, so the caller cannot rely on it after a failure.
        if (!std::isfinite(y))
            return false;
        result = y;
        return true;
    }
};

class ScriptedService : public ZCalculationSupport::IUserCurveFitExpressionService
{
public:
    ZCalculationSupport::IUserCurveFitExpression* CreateUserCurveFitExpression() override
    {
        ++created;
        // Hands out its own member, so the service keeps ownership and must outlive the model that
        // uses it.
        return &expression;
    }
    void DeleteUserCurveFitExpression(ZCalculationSupport::IUserCurveFitExpression* e) override
    {
        // Counts only the pointer that was handed out; releasing anything else leaves the count at
        // 0 and fails the test.
        if (e == &expression)
            ++released;
    }
    ScriptedExpression expression;
    int created = 0;
    int released = 0;
};

TEST(UserCurveFitFunction, WithoutServicesHasNoParametersAndGivesZero)
{
    UserCurveFitFunction model(nullptr);
    EXPECT_EQ(model.GetType(), ZData::USER);
    EXPECT_EQ(model.GetParameterCount(), 0);
    EXPECT_EQ(model.Evaluate(3.0, Params()), 0.0);
    EXPECT_EQ(model.GetExpression(), nullptr);
}

TEST(UserCurveFitFunction, EvaluatesItsExpressionAndCountsWithoutX)
{
    // Declared outside the inner block so that the model is destroyed first and its release can be
    // counted afterwards.
    ScriptedService service;
    {
        UserCurveFitFunction model(&service);
        EXPECT_EQ(service.created, 1);
        EXPECT_EQ(model.GetParameterCount(), 2);
        EXPECT_EQ(model.Evaluate(3.0, Values({2, 1})), 7.0);
        // An infinite slope makes the expression fail, and the model answers 0 instead of passing
        // the infinity on.
        EXPECT_EQ(model.Evaluate(3.0, Values({INFINITY, 1})), 0.0);
    }
    EXPECT_EQ(service.released, 1);
}

} // namespace

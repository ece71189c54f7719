/*
 * Turns a behaviour code into the tester object that judges samples against the threshold. Create
 * handles the one code that triggers do not support and leaves the others to CreateForTrigger, so
 * a new behaviour added there serves both. The caller owns the result.
 */
#include "ExperimentControl/ConditionTester.h"

#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/NoTest.h"
#include "ExperimentControl/ValueAboveTest.h"
#include "ExperimentControl/ValueBelowTest.h"
#include "ExperimentControl/ValueEqualsTest.h"
#include "ExperimentControl/ValueFallsBelowTest.h"
#include "ExperimentControl/ValueRisesAboveTest.h"

using namespace Conditions;

std::unique_ptr<ConditionTester> ConditionTester::Create(int behavior, const ZDataValue& threshold)
{
    if (behavior == ConditionBehavior::Equals)
        return std::make_unique<ValueEqualsTest>(threshold);
    return CreateForTrigger(behavior, threshold);
}

std::unique_ptr<ConditionTester> ConditionTester::CreateForTrigger(int behavior, const ZDataValue& threshold)
{
    switch (behavior) {
    case ConditionBehavior::None:
        return std::make_unique<NoTest>(threshold);
    case ConditionBehavior::PositiveEdge:
        return std::make_unique<ValueRisesAboveTest>(threshold);
    case ConditionBehavior::NegativeEdge:
        return std::make_unique<ValueFallsBelowTest>(threshold);
    case ConditionBehavior::IsAbove:
        return std::make_unique<ValueAboveTest>(threshold);
    case ConditionBehavior::IsBelow:
        return std::make_unique<ValueBelowTest>(threshold);
    // Immediate ends up here, and so does Equals when a trigger asks directly; callers must be
    // ready for null.
    default:
        return nullptr;
    }
}

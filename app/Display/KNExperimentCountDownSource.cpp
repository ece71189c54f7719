/*
 * Answers the clock's two questions by asking the current experiment control at each call and
 * keeping nothing. A missing control, missing settings or a missing start condition ends in NaN,
 * as does a value that is no real number, so callers need only one test for having no time.
 */
#include "Display/KNExperimentCountDownSource.h"

#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZStartStopCondition.h"

#include <limits>

namespace {

double Seconds(const ZDataValue& value)
{
    return value.IsRealNumber() ? value.ToDouble() : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

double KNExperimentCountDownSource::GetCurrentTime() const
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    return control ? Seconds(control->GetCurrentTime()) : std::numeric_limits<double>::quiet_NaN();
}

double KNExperimentCountDownSource::GetStartThreshold() const
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    // Each link may be null and is tested before the next is followed.
    ZExperimentSettings* settings = control ? control->GetActiveSettings() : nullptr;
    ZStartStopCondition* condition = settings ? settings->GetStartCondition() : nullptr;
    return condition ? Seconds(condition->GetThreshold()) : std::numeric_limits<double>::quiet_NaN();
}

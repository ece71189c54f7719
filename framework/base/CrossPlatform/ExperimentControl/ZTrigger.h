#pragma once

#include "ExperimentControl/ZCondition.h"

// The base of the trigger manager and of the two triggers that carry its
// settings out (the soft trigger and the hardware trigger).
class ZTrigger : public ZCondition
{
};

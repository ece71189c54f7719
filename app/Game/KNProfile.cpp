/*
 * Compares two profiles field by field, the axis ranges exactly and without a tolerance, so a NaN
 * in one makes a profile unequal even to itself.
 */
#include "Game/KNProfile.h"

bool KNProfile::operator==(const KNProfile& other) const
{
    return scaleXMin == other.scaleXMin && scaleXMax == other.scaleXMax && scaleYMin == other.scaleYMin &&
           scaleYMax == other.scaleYMax && startCondition == other.startCondition &&
           stopCondition == other.stopCondition && UedId == other.UedId && TimeId == other.TimeId &&
           DependentAxisId == other.DependentAxisId && IconName == other.IconName;
}

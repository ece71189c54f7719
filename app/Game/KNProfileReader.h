#pragma once

#include "Game/KNProfile.h"

class QDomElement;

// One "Profile" element of the default document read into a profile. Ids
// are braced QUuid texts (anything else reads as null); the scales are
// decimal numbers, and a scale that is missing or not a number reads as
// 0.0; an axis whose ends are not finite numbers, or whose lower end is not
// below its upper end, takes the default profile's range (logged), so no
// NaN or empty range reaches the graph. "ProfileType", "startCondition" and
// "stopCondition" are decimal integers, 0 when missing or not a number.
class KNProfileReader
{
public:
    KNProfileReader() = delete;

    static constexpr int kPositionProfileType = 6;
    static constexpr int kVelocityProfileType = 13;

    // The profile, and its "ProfileType" in type.
    static KNProfile Read(const QDomElement& element, int& type);
};

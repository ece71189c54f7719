#pragma once

#include "Analysis/ZDataStatsResult.h"

class QDomElement;

// The saved form of a statistics list: fourteen "Stat*" attributes on the
// owner's element, a valid flag and a value for Min, Max, Mean, StdDev,
// Count, Mode and Area. Numbers go through the stored-number helpers (C
// locale, round trip).
class ZStatsAttributes
{
public:
    // Writes nothing for an empty list.
    static void Save(const ZDataStatsList& list, QDomElement& element);
    // Reads the seven entries into list (made fresh first when it is not a
    // nine-entry list). An entry is valid only when its flag reads true and
    // its value is a finite number (a Count also whole and not negative); a
    // missing, malformed or non-finite value reads as 0, not valid. Returns
    // whether every read entry was valid.
    static bool Load(const QDomElement& element, ZDataStatsList& list);
};

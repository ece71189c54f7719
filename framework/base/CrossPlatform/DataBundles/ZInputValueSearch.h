#pragma once

#include "DataStore/Values/ZDataCodes.h"

class ZDataInput;
class ZDataValue;
class ZStringValue;

// Finds, in one input's column, the nearest sample above or below a value:
// by bisection where the column's run rises strictly and the input reads it
// without aligned caches, by a scan in blocks otherwise.
class ZInputValueSearch
{
public:
    explicit ZInputValueSearch(const ZDataInput& input);

    // The first sample above the value (above) or the last below it, passing
    // over samples within 1e-9 of it, excluded ones and those that are not
    // real numbers: into found, its text into text and its index into index,
    // with more set when a sample lies further on that side. Index -1 and no
    // error when the value is not a real number or no sample qualifies;
    // NoDataConnection without a data-set source, InvalidIndex for an empty
    // column, a read's error as it comes.
    ZData::DataError Find(const ZDataValue& value, bool above, ZDataValue& found, ZStringValue& text,
                          int& index, bool& more) const;

private:
    const ZDataInput& m_input;
};

#pragma once

namespace ZData {

// Names one run of a column: the data group and the group number of its data
// set (the run number for data group 1, Run).
struct ZRunSelector
{
    int dataGroup = 0;
    int groupNumber = 0;
};

} // namespace ZData

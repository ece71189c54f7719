#include "DataStore/Selections/ISelectionColumnReader.h"

#include <algorithm>

namespace ZData {

int ISelectionColumnReader::ReadDataInto(uint32_t first, uint32_t& count, ZDataValue* destination) const
{
    // One scratch block per reading thread, kept between calls so that a scan
    // does not allocate per block.
    static thread_local QVector<ZDataValue> scratch;
    const uint32_t room = count;
    const int error = GetDataAtIndices(first, count, scratch);
    count = std::min({count, room, static_cast<uint32_t>(scratch.size())});
    if (error == 0)
        std::copy_n(scratch.constData(), count, destination);
    return error;
}

} // namespace ZData

#pragma once

#include <cstdint>

namespace ZData {

// A source that holds a frozen analysis of another column (source type
// 1010); the kind tells which analysis (1 histogram, 2 FFT spectrum).
class ISnapshotSource
{
public:
    virtual ~ISnapshotSource() = default;
    virtual int32_t GetSnapshotKind() const = 0;
};

} // namespace ZData

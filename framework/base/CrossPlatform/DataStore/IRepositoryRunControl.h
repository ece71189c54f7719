#pragma once

namespace ZData {

// The run-control side of the data repository: runs and data collection
// across all columns. The experiment control drives runs only through it.
class IRepositoryRunControl
{
public:
    virtual ~IRepositoryRunControl() = default;
};

} // namespace ZData

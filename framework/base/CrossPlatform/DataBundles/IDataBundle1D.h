#pragma once

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Values/ZDataToken.h"

#include <memory>

class ZDataAdapter;

namespace ZData {

class IDataSource;

// The one-input bundle as its owners use it: a display of one value, or a
// start or stop condition watching a column. The repository creates it
// (IRepository::CreateDataBundle1D) and deletes it later when its owner gives
// it back. GUI thread.
class IDataBundle1D : public IDataBundle
{
public:
    ~IDataBundle1D() override = default;

    // Marks the bundle started and starts its inputs.
    virtual void Start() = 0;
    // Whether the bundle keeps updating its owner while the repository
    // records (a condition turns it off: its own adapter sees every block).
    virtual void SetRecordingFlag(bool on) = 0;
    // Binds the input to the column of the token (a null data-set id: the
    // source's current data).
    virtual void SetInputToken(int input, const ZDataToken& token) = 0;
    // Links the adapter into the input's chain at its rank; the bundle keeps
    // it and deletes it with the chain.
    virtual void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) = 0;
    // The source the input reads; null when unbound or out of range.
    virtual IDataSource* GetInputDataSource(int input) const = 0;
};

} // namespace ZData

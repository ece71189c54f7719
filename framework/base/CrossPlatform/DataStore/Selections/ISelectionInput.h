#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <cstdint>

namespace ZData {

// What the selections use of one input of a data bundle: the column it shows,
// the type code of its data source and its index mapping (the indices of the
// input's own write cache, when it has one). Implemented by the bundles'
// inputs; called on the thread that owns the document.
class ISelectionInput
{
public:
    virtual ~ISelectionInput() = default;

    virtual ZDataToken GetColumnToken() const = 0;
    virtual int32_t GetSourceType() const = 0;
    virtual bool HasIndexMapping() const = 0;
    // The mapped index; `forward` searches towards higher indices, otherwise
    // towards lower ones.
    virtual uint32_t MapIndex(uint32_t index, bool forward) const = 0;
};

} // namespace ZData

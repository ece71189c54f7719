#pragma once

#include <QUuid>

class ZDataToken;

namespace ZData {

class ISelectionInput;

// What the selections use of the data bundle that made a selection: the id
// under which it registered its selection scope and its input for a column.
// Implemented by the data bundles; called on the thread that owns the document.
class ISelectionBundle
{
public:
    virtual ~ISelectionBundle() = default;

    virtual QUuid GetSelectionScopeID() const = 0;
    // The input whose column matches the token (same source, or the same kind
    // of independent column, and the same data set); null when there is none.
    virtual ISelectionInput* FindInputForColumn(const ZDataToken& token) = 0;
};

} // namespace ZData

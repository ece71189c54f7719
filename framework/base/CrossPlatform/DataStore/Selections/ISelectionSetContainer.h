#pragma once

#include <QUuid>

class ZDataToken;
class ZSelection;
class ZSelectionSet;
struct ZSelectionResult;

// The owner of selection sets, told of every change of a set's user
// selections. Called on the thread that changed the set, with no set lock held.
class ISelectionSetContainer
{
public:
    virtual ~ISelectionSetContainer() = default;

    virtual void OnSelectionAdded(ZSelectionSet& set, const ZSelection& selection,
                                  const ZSelection& second) = 0;
    virtual void OnSelectionUpdated(ZSelectionSet& set, const ZSelection& selection, const ZSelection& second,
                                    const ZSelectionResult& result) = 0;
    virtual void OnActivationChanged(ZSelectionSet& set, const ZSelection& selection,
                                     const ZSelection& second) = 0;
    virtual void OnSelectionRemoved(ZSelectionSet& set, const QUuid& id, const ZDataToken& token,
                                    const ZSelection& selection) = 0;
};

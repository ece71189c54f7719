#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// The render set's element in a document: "ZRenderSet" with the set's
// instance id, the place and state of its dependent axis, its measurements
// and its renderers. GUI thread only.
class ZRenderSetPersistence
{
public:
    explicit ZRenderSetPersistence(ZRenderSet& owner);
    ZRenderSetPersistence(const ZRenderSetPersistence&) = delete;
    ZRenderSetPersistence& operator=(const ZRenderSetPersistence&) = delete;

    // The name of the element a render set is saved as.
    static QString ElementName();
    // Writes the element "ZRenderSet" into the parent: the instance id, the
    // dependent axis's place and the axis itself, one element per
    // measurement, then one per active renderer. Set-aside renderers and
    // those whose data were deleted are not written.
    void Save(QDomNode& parent);
    // Reads the first "ZRenderSet" child of the parent into this set (freshly
    // made or emptied; the plot area is set before). Without the element
    // nothing changes. Measurements whose sources the repository no longer
    // knows are dropped; every renderer element gets a new renderer.
    void Load(const QDomNode& parent);

private:
    ZRenderSet& m_set;
};

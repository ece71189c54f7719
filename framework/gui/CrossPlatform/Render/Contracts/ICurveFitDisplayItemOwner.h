#pragma once

class ZCurveFitDisplayItem;

// What a curve-fit display item tells whoever holds it (its render set).
// GUI thread only.
class ICurveFitDisplayItemOwner
{
public:
    virtual ~ICurveFitDisplayItemOwner() = default;
    // The item applied its fit to its data renderer.
    virtual void CurveFitItemActivated(ZCurveFitDisplayItem* item, bool activated) = 0;
    // The item finished construction and showed its curve renderer.
    virtual void CurveFitItemCreated(ZCurveFitDisplayItem* item, bool created) = 0;
    virtual void CurveFitItemEnabledChanged(ZCurveFitDisplayItem* item, bool enabled) = 0;
    // The item is being destroyed; the owner forgets it.
    virtual void CurveFitItemDestroyed(ZCurveFitDisplayItem* item) = 0;
};

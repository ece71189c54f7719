#pragma once

#include <QVector>

class ICurveFitDisplayItemOwner;
class ZCurveFitDisplayItem;
class ZTwoDimensionDataRender;

// The curve-fit items of a renderer: it owns them, oldest first, and the
// ones undo steps set aside (hidden, no longer listed, still owned, with
// whether each was shown); it gives each item the renderer's fit owner and
// the unit its input has, shows or hides them together, and tells the
// renderer's owner when the list changes. GUI thread only.
class ZTwoDimensionDataRenderCurveFits
{
public:
    explicit ZTwoDimensionDataRenderCurveFits(ZTwoDimensionDataRender& renderer);
    ZTwoDimensionDataRenderCurveFits(const ZTwoDimensionDataRenderCurveFits&) = delete;
    ZTwoDimensionDataRenderCurveFits& operator=(const ZTwoDimensionDataRenderCurveFits&) = delete;

    // The item the program registered for the fit type, adopted; null
    // without a registered display. The owner is told either way.
    ZCurveFitDisplayItem* Add(int fitType, bool loading);
    // Deletes every listed item of the fit type, then tells the owner.
    void Remove(int fitType);
    // Lists an item the renderer now owns (once; not when set aside).
    void Adopt(ZCurveFitDisplayItem* item);
    const QVector<ZCurveFitDisplayItem*>& Items() const { return m_items; }
    const QVector<ZCurveFitDisplayItem*>& SetAside() const { return m_setAside; }
    // The items of the fit type, oldest first.
    QVector<ZCurveFitDisplayItem*> OfType(int fitType) const;

    void SetOwner(ICurveFitDisplayItemOwner* owner);
    ICurveFitDisplayItemOwner* GetOwner() const { return m_owner; }
    // Every item, listed or set aside, shows its input in the new unit.
    void FollowInputUnit(int input, int unit);
    void SetVisible(bool visible);
    void SetRendererActive(bool active);
    // The renderer let go of its bundle: every item, listed or set aside,
    // lets go of the bundle it follows while that is still there.
    void ReleaseSources();

    // Undo steps keep an item out of the renderer without deleting it: set
    // aside it is hidden and no longer listed, but the renderer still owns
    // it; restored it is listed last again and shown as it was. An item
    // that is not in the expected list is left alone.
    void PutAside(ZCurveFitDisplayItem* item);
    void Restore(ZCurveFitDisplayItem* item);
    // Deletes an item set aside.
    void DeleteSetAside(ZCurveFitDisplayItem* item);
    // Deletes every item, listed or set aside.
    void DeleteAll();

private:
    // Takes an item off the set-aside list with its remembered shown state;
    // false when it is not there.
    bool TakeSetAside(ZCurveFitDisplayItem* item, bool& shown);
    void TellOwner(ZCurveFitDisplayItem* item, bool removed);

    ZTwoDimensionDataRender& m_renderer;
    ICurveFitDisplayItemOwner* m_owner = nullptr;
    QVector<ZCurveFitDisplayItem*> m_items;
    QVector<ZCurveFitDisplayItem*> m_setAside;
    // Whether each item set aside was shown, in the same order.
    QVector<bool> m_setAsideShown;
};

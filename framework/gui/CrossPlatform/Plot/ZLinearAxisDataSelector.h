#pragma once

#include "Plot/ZLinearAxis.h"

// A linear axis's measurement label: its creation, binding and place, and
// the label's requests, which the axis hands to its owner. GUI thread only.
class ZLinearAxisDataSelector
{
public:
    explicit ZLinearAxisDataSelector(ZLinearAxis& owner);
    ZLinearAxisDataSelector(const ZLinearAxisDataSelector&) = delete;
    ZLinearAxisDataSelector& operator=(const ZLinearAxisDataSelector&) = delete;

    // Creates the measurement label (CreateDataSelector), binds a
    // ZDataSelectorGraphicsItem to the axis's channel and places it; ends the
    // quiet start: customers are told from now on.
    void InitializeDataSelector();
    // The bundle the measurement label reads: the axis's own bundle when it
    // is one of the data layer's bundles, else none.
    ZData::IDataBundle* GetSelectorBundle() const;
    // Puts the measurement label inside the axis rectangle: centred under a
    // horizontal axis, at the left of a vertical one (mirrored on the
    // opposite side).
    void PlaceDataSelector();
    // The measurement label's requests. Each goes to the owner; without an
    // owner the axis applies a change of measurement or unit itself and
    // drops the others. A change of measurement first tells the customers
    // MeasurementChanging with the token shown now.
    // The label changed its size: place it again and report the thickness.
    void SlotMeasurementSelectorSizeChanged();
    // Hands the descriptor to the bundle's input of the axis's channel;
    // nothing without a bundle.
    void ApplyAdapterDescriptor(const ZDataAdapterDescriptor& descriptor);
    // Tells every customer that the measurement is about to change; false
    // when a customer deleted the axis meanwhile.
    bool AnnounceMeasurementChange();
    void SlotUserRequestMeasurementChange(ZDataToken& token);
    void SlotUserRequestAddMeasurement(ZDataToken& token);
    void SlotUserRequestRemoveMeasurement(ZDataToken& token);
    void SlotUserRequestUnitChange(int unitType);
    // The label has no signal for it: owners and tests call it directly.
    void SlotUserRequestAdapterChange(const ZDataAdapterDescriptor& descriptor);
    // A replacement that undoes an earlier one (isReversal) is ignored.
    void SlotReplaceMeasurement(ZDataToken& newToken, ZDataToken& oldToken, bool isReversal);
    // Reaches the owner only when the new source is not the one channel 1
    // shows already (same column and run).
    void SlotReplaceAddedMeasurement(ZDataToken& newToken, ZDataToken& oldToken, bool isReversal);

private:
    ZLinearAxis& m_axis;
};

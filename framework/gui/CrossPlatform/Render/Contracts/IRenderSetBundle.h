#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QUuid>

class IRendererDataBundle;

// The two-input bundle of one renderer of a render set (input 0 the
// independent data, input 1 the dependent data): what the set prepares
// before it builds the renderer, and the renderer's view of it. The set owns
// the bundles it creates. GUI thread.
class IRenderSetBundle
{
public:
    virtual ~IRenderSetBundle() = default;

    // What the renderer reads; lives as long as this bundle.
    virtual IRendererDataBundle* GetRendererBundle() = 0;

    // Clears the per-input flag the set resets before binding an input.
    virtual void ClearChannelFlag(int input) = 0;
    virtual void SetInputToken(int input, const ZDataToken& token) = 0;
    // The default token for an input that does not exist.
    virtual ZDataToken GetInputToken(int input) const = 0;
    virtual void SetInputUnitType(int input, int unitType) = 0;
    // The identity of the display that owns the bundle.
    virtual void SetOwnerDisplayId(const QUuid& id) = 0;
    // The preview of live data: on or off, and its window in points.
    virtual void SetLivePreview(int on) = 0;
    virtual void SetPreviewLength(int points) = 0;
    // Sets the bundle's hold flag on every input, as a bundle made only to
    // look something up is before its inputs are bound.
    virtual void HoldInputs() = 0;
    // Binds input 0 to the measurement that pairs with input 1's data (the
    // run's time column, or the index column).
    virtual void BindNaturalIndependentInput() = 0;
    // True: a new renderer of this bundle takes the plot-wide properties.
    virtual bool GetUsePlotDefaults() const = 0;
};

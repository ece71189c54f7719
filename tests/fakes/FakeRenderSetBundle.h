#pragma once

#include "Render/Contracts/IRenderSetBundle.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QUuid>

// A render set's bundle over a FakeRendererDataBundle: the renderer reads
// the inner fake; the set's preparations are recorded. The resolved token of
// an input is the token last given to it.
class FakeRenderSetBundle : public IRenderSetBundle
{
public:
    FakeRenderSetBundle() { inner.tokens[0] = inner.tokens[1] = ZDataToken(); }

    // ---- IRenderSetBundle ----
    IRendererDataBundle* GetRendererBundle() override { return &inner; }
    void ClearChannelFlag(int input) override { clearedFlags |= 1 << input; }
    void SetInputToken(int input, const ZDataToken& token) override
    {
        if (input == 0 || input == 1)
            inner.tokens[input] = token;
    }
    ZDataToken GetInputToken(int input) const override { return inner.GetResolvedInputToken(input); }
    void SetInputUnitType(int input, int unitType) override
    {
        if (input == 0 || input == 1)
            unitTypes[input] = unitType;
    }
    void HoldInputs() override
    {
        if (holds)
            ++*holds;
    }
    // Input 0 takes naturalIndependent when input 1 is bound.
    void BindNaturalIndependentInput() override
    {
        if (!inner.tokens[1].GetEUID().isNull())
            inner.tokens[0] = naturalIndependent;
    }
    void SetOwnerDisplayId(const QUuid& id) override { ownerDisplayId = id; }
    void SetLivePreview(int on) override { livePreview = on; }
    void SetPreviewLength(int points) override { previewLength = points; }
    bool GetUsePlotDefaults() const override { return usePlotDefaults; }

    FakeRendererDataBundle inner;
    int clearedFlags = 0;
    // Counts the holds asked of bundles that share it (they may be gone
    // before the test looks).
    int* holds = nullptr;
    int unitTypes[2] = {-1, -1};
    QUuid ownerDisplayId = QUuid::createUuid();
    int livePreview = -1;
    int previewLength = -1;
    bool usePlotDefaults = false;
    ZDataToken naturalIndependent;
};

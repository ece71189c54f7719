#pragma once

#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/TwoDimension/ZRendererBundleAdapter.h"

#include <QUuid>

namespace ZData {
class IDataBundle2D;
}

// A render set's bundle over one of the repository's two-input bundles: the
// set binds and prepares its inputs here, the renderer reads it through the
// renderer bundle adapter. The data layer keeps no display id, preview
// window or per-input flag for a two-input bundle: those are kept here as
// given. Gives the bundle back to the repository when it goes. GUI thread.
class ZRenderSetBundle : public IRenderSetBundle
{
public:
    // Takes over a bundle the repository made for the set.
    explicit ZRenderSetBundle(ZData::IDataBundle2D* bundle);
    ~ZRenderSetBundle() override;
    ZRenderSetBundle(const ZRenderSetBundle&) = delete;
    ZRenderSetBundle& operator=(const ZRenderSetBundle&) = delete;

    // Null once the repository deleted the bundle.
    ZData::IDataBundle2D* GetBundle() const { return m_adapter.GetBundle(); }

    IRendererDataBundle* GetRendererBundle() override { return &m_adapter; }
    void ClearChannelFlag(int input) override;
    void SetInputToken(int input, const ZDataToken& token) override;
    ZDataToken GetInputToken(int input) const override;
    void SetInputUnitType(int input, int unitType) override;
    void HoldInputs() override;
    void BindNaturalIndependentInput() override;
    void SetOwnerDisplayId(const QUuid& id) override { m_ownerDisplayId = id; }
    QUuid GetOwnerDisplayId() const { return m_ownerDisplayId; }
    void SetLivePreview(int on) override { m_livePreview = on; }
    int GetLivePreview() const { return m_livePreview; }
    void SetPreviewLength(int points) override { m_previewLength = points; }
    int GetPreviewLength() const { return m_previewLength; }
    // The renderers of the set's own bundles take the bare live-graph look.
    bool GetUsePlotDefaults() const override { return false; }
    bool GetChannelFlag(int input) const { return input >= 0 && input < 2 && m_channelFlags[input]; }

private:
    ZRendererBundleAdapter m_adapter;
    QUuid m_ownerDisplayId;
    int m_livePreview = 1;
    int m_previewLength = 25;
    bool m_channelFlags[2] = {true, true};
};

#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "Render/IRenderSetBundle.h"

#include <QUuid>

#include <memory>

class ZRendererBundleAdapter;

namespace ZData {
class IDataBundle2D;
}

// The bundle of one curve of the game's render set: a two-input bundle of
// the repository (input 0 the time, input 1 the measurement) and the
// renderer's reading view of it. It gives the repository's bundle back when
// it goes. Without a repository it has no reading view. GUI thread only.
class KNRenderSetBundle : public IRenderSetBundle, public ZData::IDataBundleOwner
{
public:
    KNRenderSetBundle();
    ~KNRenderSetBundle() override;
    KNRenderSetBundle(const KNRenderSetBundle&) = delete;
    KNRenderSetBundle& operator=(const KNRenderSetBundle&) = delete;

    // Null without a repository.
    ZData::IDataBundle2D* GetBundle() const { return m_bundle; }

    // IRenderSetBundle
    // Null without a repository.
    IRendererDataBundle* GetRendererBundle() override;
    void ClearChannelFlag(int input) override;
    void SetInputToken(int input, const ZDataToken& token) override;
    ZDataToken GetInputToken(int input) const override;
    void SetInputUnitType(int input, int unitType) override;
    void SetOwnerDisplayId(const QUuid& id) override { m_displayId = id; }
    void SetLivePreview(int on) override { m_livePreview = on; }
    void SetPreviewLength(int points) override { m_previewLength = points; }
    bool GetUsePlotDefaults() const override { return false; }

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return QStringLiteral("KNRenderSet"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

private:
    ZData::IDataBundle2D* m_bundle = nullptr;
    std::unique_ptr<ZRendererBundleAdapter> m_reader;
    QUuid m_displayId;
    int m_livePreview = 0;
    int m_previewLength = 0;
};

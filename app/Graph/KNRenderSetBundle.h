#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "Render/RenderSets/ZRenderSetBundle.h"

// The bundle of one curve of the game's render set: the framework's render
// set bundle over a two-input bundle that the repository makes with this
// object as its owner (input 0 the time, input 1 the measurement). Without a
// repository it has no bundle and no reading view. GUI thread only.
class KNRenderSetBundle : public ZData::IDataBundleOwner, public ZRenderSetBundle
{
public:
    KNRenderSetBundle();
    ~KNRenderSetBundle() override;
    KNRenderSetBundle(const KNRenderSetBundle&) = delete;
    KNRenderSetBundle& operator=(const KNRenderSetBundle&) = delete;

    // IRenderSetBundle
    // Null without a repository.
    IRendererDataBundle* GetRendererBundle() override;
    // The input also stops following the runs of its source by itself.
    void ClearChannelFlag(int input) override;

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return QStringLiteral("KNRenderSet"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }
};

#pragma once

#include "DataStore/Repository/ZManualSamplingTarget.h"
#include "DataStore/Values/ZDataToken.h"

#include <QUuid>

#include <memory>
#include <vector>

class ZDataBundle;
class ZDataInput;
struct ZDataAdapterDescriptor;
class ZDataAdapter;

namespace ZData {
class IRepository;
class DataCollectionEventArgs;
class ManualSamplingTargetsChangedEventArgs;
} // namespace ZData

// The adapter chains of a bundle's inputs as owners and the collection change
// them: adapters built from descriptors, and the preview adapters a live
// display reads through while a run is collected.
class ZBundleAdapters
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleAdapters(ZDataBundle& bundle);
    ZBundleAdapters(const ZBundleAdapters&) = delete;
    ZBundleAdapters& operator=(const ZBundleAdapters&) = delete;

    // A new adapter of the descriptor's type code built from its parameters
    // (1006 quick calculation, 1007 and 1012 offset, 1010 smoothing, 1013 to
    // 1016 previews), owned by the caller until linked; null for any other code.
    static std::unique_ptr<ZDataAdapter> CreateAdapter(const ZDataAdapterDescriptor& descriptor);
    // Adds, removes or sets the parameters of the input's adapter of the
    // descriptor's type as its action says (1 add when missing, 2 remove a
    // removable one, 3 set the parameters of an adapter of one or two, 4 set
    // or add). True, with the adapter-changed event and a refresh of the
    // input's data, when the chain changed; false and nothing raised otherwise
    // (also for a type code CreateAdapter does not know).
    bool ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor);
    // The descriptor of the input's adapter of the type; false, with the
    // empty descriptor, when there is none or the index is bad.
    bool GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const;
    // Plans the input's preview for the collection under way: every input in
    // manual sampling (mode 2), the one input in live preview (mode 4); any
    // other mode keeps no preview.
    void UpdatePreview(int input);
    void RemovePreview(int input);
    void RemoveAllPreviews();
    // Puts the target column's value at the index into its input's
    // fixed-value or fixed-text preview.
    void UpdateFixedValuePreview(const ZDataToken& token, int index);
    void PlanPreviewsForCollection(const ZData::DataCollectionEventArgs& args);
    void OnManualSamplingTargetsChanged(ZData::IRepository& repository,
                                        const ZData::ManualSamplingTargetsChangedEventArgs& args);
    void PlanManualSamplingPreviews();
    void PlanLivePreview(ZDataInput& input);
    // The time input, and every input of an index column, besides the one
    // given: they preview with the columns of the collected run they serve.
    void PlanIndependentLivePreviews(const ZDataInput* skip);
    // Whether the input reads a column the collected run does not hold but
    // serves that run's columns: the time input's column, an index column.
    bool ServesCollectedRun(const ZDataInput& input) const;
    // Replaces the input's preview by the descriptor's unless it is the
    // same; true when the chain changed.
    bool ReplacePreview(ZDataInput& input, const ZDataAdapterDescriptor& wanted);
    // Takes the input's preview off its chain and clears its removal mark;
    // true when an adapter went. Nothing is re-aligned.
    bool DropPreview(ZDataInput& input);
    // The previews of the inputs marked for removal go; true when one went.
    bool DropMarkedPreviews();
    // After previews changed the chains of the inputs: the rows are aligned
    // again from the start (the alignment restart) where the bundle aligns,
    // otherwise each changed input's rows are announced as changed.
    void RealignAfterPreviewChange(const std::vector<ZDataInput*>& changed);
    // Every preview passes the rows all inputs have kept (the smallest
    // stored count) before its own part; the fixed value is read again.
    void LeadPreviewsWithKeptRows();
    // Step 5 of a descriptor change: the same for one input, as an adapter change.
    void AnnounceAdapterChange(int index);
    // Unlinks and deletes the adapter, and the one of its type on the
    // input's error columns.
    void DeleteInputAdapter(ZDataInput& input, ZDataAdapter* adapter);
    ZDataAdapter* FindInputAdapter(const ZDataInput& input, int type) const;

private:
    friend class ZDataBundle;
    friend class ZBundleAlignment;

    ZDataBundle& m_bundle;
    bool m_previewEnabled = false;
    uint32_t m_previewSampleCount = 0;
    bool m_previewWithTimeInput = false;
    int m_previewResetOption = 0;
    double m_previewWindow = 0.0;
    bool m_fixedPreviewWindow = false;
    QUuid m_collectingRunId;
    ZDataToken m_samplingTargetToken;
    int m_samplingTargetIndex = -1;
    ZData::ZManualSamplingTargets m_samplingTargets;
};

#pragma once

#include "DataBundles/ZDataBundle.h"

// The common part of a bundle that shows a column through an inner bundle
// it owns (the spectrum): the column's binding, tracking, adapters, bursts,
// selection scope, alignment mode and number format are the inner bundle's,
// by the same input index, and the inner bundle's source and data-set events
// are raised again by this bundle. Without an inner bundle the binding
// answers as unbound and the number format is this bundle's own. GUI thread.
class ZInnerBundleForwarding : public ZDataBundle
{
public:
    explicit ZInnerBundleForwarding(ZData::IDataBundleOwner* owner) : ZDataBundle(owner) {}

    // ZDataBundle: forwarded to the inner bundle.
    ZData::IDataSource* GetInputDataSource(int input) const override;
    void ClearInput(int input) override;
    bool ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor) override;
    ZDataToken GetInputToken(int input) const override;
    bool IsInputUnbound(int input) const override;
    void SetInputTrackingMode(int input, int mode) override;
    int GetInputTrackingMode(int input) const override;
    void SetAllInputTrackingMode(int mode) override;
    int GetAllInputTrackingMode() const override;
    void SetAllInputsStayOnDataSet(bool stay) override;
    void SetBurstMode(int mode) override;
    void SetSelectionScope(const QUuid& scope) override;
    void StayOnDataSet(int input) override;
    void TrackLatestDataSet(int input) override;
    ZDataToken GetInputTokenForRun(int input, int run, bool resolve) const override;
    ZData::IDataInfo* GetInputDataSet(int input) const override;
    void SetInputNumberFormatter(int input, const ZNumberFormatter& formatter) override;
    ZNumberFormatter GetInputNumberFormatter(int input) const override;
    ZNumberFormatter GetInputSourceNumberFormatter(int input) const override;
    void ResetInputNumberFormatter(int input) override;
    bool IsInputUsingDefaultNumberFormat(int input) const override;

protected:
    // The inner bundle; null when the repository made none or once it is
    // handed back.
    virtual ZDataBundle* GetInnerBundle() const = 0;
    // The inner bundle's mode (0 without one).
    uint32_t ReadAlignmentMode() const override;
    void ApplyAlignmentMode(uint32_t mode) override;
    // Raises the inner bundle's source, data-set and number-format events
    // again as this bundle's, respectively stops doing so. The data-set
    // deletion relay is started apart (RelayInnerDataSetDeleted), once the
    // column is bound; stopping ends it too.
    void StartInnerRelays(ZData::IDataBundle& inner);
    void StopInnerRelays(ZData::IDataBundle& inner);
    void RelayInnerDataSetDeleted(ZData::IDataBundle& inner);

private:
    void OnInnerSourceDeleted(ZData::IDataBundle& sender, ZData::ZInputDataSourceDeletedEventArgs& args);
    void OnInnerSourceChanged(ZData::IDataBundle& sender, ZData::ZInputDataSourceChangedEventArgs& args);
    void OnInnerSourceRestored(ZData::IDataBundle& sender, ZData::ZInputDataSourceChangedEventArgs& args);
    void OnInnerDataSetChanged(ZData::IDataBundle& sender, ZData::ZInputDataSetChangedEventArgs& args);
    void OnInnerDataSetFollowed(ZData::IDataBundle& sender, ZData::ZInputDataSetChangedEventArgs& args);
    void OnInnerDataSetDeleted(ZData::IDataBundle& sender, ZData::ZInputDataSetDeletedEventArgs& args);
    void OnInnerFormatterChanged(ZData::IDataBundle& sender,
                                 ZData::ZInputNumberFormatterChangedEventArgs& args);
};

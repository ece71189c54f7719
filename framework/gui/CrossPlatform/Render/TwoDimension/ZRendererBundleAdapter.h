#pragma once

#include "DataStore/Contracts/IDataBundle.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Render/Contracts/IRendererDataBundle.h"

class ZDataBundle;
class ZDataInput;

namespace ZData {
class IDataBundle2D;
class ZDataBundleDeletedEventArgs;
} // namespace ZData

// A renderer's view of a real two-dimensional bundle of the data layer:
// reads points, tokens, ranges, uncertainties and the error options of its
// two inputs. It does not own the bundle; when the bundle is deleted it
// forgets it, answers as an empty bundle from then on and hands out events
// that nothing raises, so a late subscriber never touches a dead bundle.
// GUI thread only.
class ZRendererBundleAdapter : public IRendererDataBundle, public ZEventHandlerHost
{
public:
    explicit ZRendererBundleAdapter(ZData::IDataBundle2D* bundle);
    ~ZRendererBundleAdapter() override;
    ZRendererBundleAdapter(const ZRendererBundleAdapter&) = delete;
    ZRendererBundleAdapter& operator=(const ZRendererBundleAdapter&) = delete;

    // Null once the bundle is deleted.
    ZData::IDataBundle2D* GetBundle() const { return m_bundle; }

    ZData::IDataBundle& GetBundleEvents() override;
    ZData::IDataSource* GetInputDataSource(int input) const override;
    ZData::IDataInfo* GetInputDataSet(int input) const override;
    ZDataToken GetResolvedInputToken(int input) const override;
    ZDataStatsResult GetInputStatistics(int input) const override;
    void FindNearestPoint(double independentValue, double dependentValue, double independentWeight,
                          double dependentWeight, int flags) override;

    bool AreAllInputsValid() const override;
    bool IsReceivingData() const override;
    bool IsSourceActive() const override;
    uint32_t GetPointCount() const override;
    bool HasConstantIndependentStep() const override;
    double GetIndependentStep() const override;
    bool ReadPoint(uint32_t index, ZDataValue& independent, ZDataValue& dependent) const override;
    uint32_t ReadPoints(uint32_t start, uint32_t count, QVector<ZDataValue>& independent,
                        QVector<ZDataValue>& dependent) const override;
    uint32_t ReadSplitPoints(uint32_t start, uint32_t count, double* xs, uint32_t* xFlags, double* ys,
                             uint32_t* yFlags) const override;
    double GetUncertainty(int input, uint32_t index, int side) const override;
    bool GetShowUncertainty(int input) const override;
    void SetShowUncertainty(int input, bool show) override;
    double GetErrorValue(int input, int which) const override;
    int GetErrorMode(int input) const override;
    void SetErrorValue(int input, int which, double value) override;
    void SetErrorMode(int input, int mode) override;
    ZDataToken GetErrorToken(int input, int which) const override;
    void SetErrorToken(int input, int which, const ZDataToken& token) override;
    int GetDefaultErrorMode(int input) const override;
    ZNumberFormatter GetInputNumberFormatter(int input) const override;
    void SetInputUnit(int input, int unit) override;
    void ResetErrorOptions(int input) override;
    bool GetInputDataSymbol(int input, ZDataSymbol& symbol) const override;
    ZData::IDataBundle2D* GetFitSource() const override { return m_bundle; }
    bool GetSelectionRange(int input, double& start, double& end) const override;
    // Whether the input's column has a selection of its own in the bundle's
    // selection scope (internal selections do not count).
    bool HasSelections(int input) const override;
    // The value of the input's date-time offset adapter (the start time of a
    // clock-time column); 0 when the input has none.
    double GetInputOffset(int input) const override;
    // Hands the descriptor to the bundle, which changes the input's chain.
    void ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor) override;
    bool GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const override;
    void SaveBundle(QDomElement& element) const override;
    void LoadBundle(const QDomElement& element) override;

private:
    // The events handed out after the bundle is gone: nothing raises them.
    class DetachedEvents : public ZData::IDataBundle
    {
    public:
        QUuid GetEUID() const override { return QUuid(); }
        void Retire() override {}
        void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
        void SetDetached(bool) override {}
    };

    ZDataInput* Input(int input) const;
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);

    ZData::IDataBundle2D* m_bundle;
    ZDataBundle* m_detail;
    DetachedEvents m_detached;
};

#pragma once

#include "Analysis/ICurveFitOwner.h"
#include "DataBundles/IDataBundleCurveFit.h"
#include "DataBundles/ZDataBundle.h"
#include "Foundation/Xml/ISavable.h"

#include <memory>

class ZCurveFit;
class ZCurveFitBundleSource;
namespace ZData {
class ZDataBundleDeletedEventArgs;
class ZErrorOptionsChangedEventArgs;
} // namespace ZData

// The bundle kind behind every fitted curve (kind 4): no inputs and no data
// of its own, one fit engine over the points of a source bundle, and the
// fitted model as y(x). It follows the source bundle: new data, selection
// changes and, for a weighted line, new error options start a new fit. Every
// read or edit of points answers InvalidOperation; nothing of it is saved
// (its owner stores the model and the result). Registered as the
// repository's curve-fit kind. GUI thread.
class ZDataBundleCurveFit : public ZDataBundle,
                            public ZData::IDataBundleCurveFit,
                            public ISavable,
                            public ICurveFitOwner
{
public:
    explicit ZDataBundleCurveFit(ZData::IDataBundleOwner* owner);
    // Raises BundleDeleted, then stops and joins a running fit.
    ~ZDataBundleCurveFit() override;

    // Registers the creator of this kind with the bundle factory.
    static void Register();

    // ZDataBundle
    int GetBundleKind() const override { return 4; }
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    void SetBurstMode(int) override {}

    // ZData::IDataBundle
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override;
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}

    // ZData::IDataBundle2D: no inputs, no points.
    void SetInputToken(int, const ZDataToken&) override {}
    void AddInputAdapter(int, std::unique_ptr<ZDataAdapter>) override {}
    ZData::IDataSource* GetInputDataSource(int) const override { return nullptr; }
    int BindMissingInput() override { return -1; }
    int GetPointCount() const override { return 0; }
    uint32_t GetStoredPointCount() const override { return 0; }
    ZData::DataError ReadPoint(uint32_t, ZStringValue&, ZStringValue&) const override;
    ZData::DataError ReadPointAt(uint32_t, ZDataValue&, ZDataValue&) const override;
    ZData::DataError ReadPointRange(uint32_t, uint32_t&, QVector<ZDataValue>&,
                                    QVector<ZDataValue>&) const override;
    ZData::DataError ReadLastPoint(ZDataValue&, ZDataValue&) const override;
    ZData::DataError GetLatestPoint(ZDataValue&, ZDataValue&) const override;
    void RequestInterpolatedValues(uint32_t, const ZDataValue&, int) override {}
    void CancelInterpolatedValues() override {}
    void FindNearestPoint(double, double, double, double, bool) override {}
    void StopNearestPointSearch() override {}
    ZData::DataError AppendPoint(const ZDataValue&, const ZDataValue&) override;
    ZData::DataError AppendPoints(const QVector<ZDataValue>&, const QVector<ZDataValue>&) override;
    ZData::DataError UndoLastAppend() override;
    void CompletePendingData() override {}
    int GetLastAlignedRow() const override { return -1; }

    // ZData::IDataBundleCurveFit
    void SetSourceBundle(ZData::IDataBundle2D* source) override;
    ZData::IDataBundle2D* GetSourceBundle() const override { return m_sourceBundle; }
    QString GetSourceName() const override;
    void SetFunction(ZData::IDataCurveFitFunction* model) override;
    ZData::IDataCurveFitFunction* GetFunction() const override;
    void SetParameters(const QVector<ZData::CurveFit::Params>& params) override;
    void SetFitResult(const QVector<ZData::CurveFit::Params>& params, int status) override;
    QVector<ZData::CurveFit::Params> GetParameters() const override;
    bool GetSkipFlaggedPoints() const override;
    void SetSkipFlaggedPoints(bool skip) override;
    void SetPatience(int patience) override;
    int GetPatience() const override;
    int GetStatus() const override;
    double GetMeanSquaredResidual() const override;
    double GetCorrelation() const override;
    void Stop() override;
    bool IsRunning() const override;
    void Start() override;
    ZData::IDataInfo* GetSourceDataSet() const override;
    ZData::DataError GetYValueAt(const ZDataValue& x, ZDataValue& y) const override;
    void NotifyFitFinished() override;
    void NotifyFitProgress(int evaluations) override;

    // ISavable: nothing of a curve-fit bundle is stored.
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}

    // ICurveFitOwner (the engine's posted notices)
    void OnFitProgress(int evaluations) override { NotifyFitProgress(evaluations); }
    void OnFitFinished() override { NotifyFitFinished(); }

    ZCurveFit* GetEngine() const { return m_engine.get(); }

private:
    void Follow(bool follow);
    void OnSourceDataChanged(ZData::IDataBundle& sender, ZData::ZBundleDataChangedEventArgs& args);
    void OnSourceDeleted(ZData::IDataBundle& sender, ZData::ZDataBundleDeletedEventArgs& args);
    void OnSourceSelectionUpdated(ZData::IDataBundle& sender, ZData::ZSelectionUpdatedEventArgs& args);
    void OnSourceSelectionChanged(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    void OnSourceSelectionGone(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    void OnSourceErrorOptionsChanged(ZData::IDataBundle& sender, ZData::ZErrorOptionsChangedEventArgs& args);

    ZData::IDataBundle2D* m_sourceBundle = nullptr;
    std::unique_ptr<ZCurveFitBundleSource> m_source;
    std::unique_ptr<ZCurveFit> m_engine;
};

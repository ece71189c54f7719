#pragma once

#include "Analysis/ZDataStatsResult.h"
#include "Analysis/ZHistogramBins.h"
#include "DataBundles/IDataBundleHistogram.h"
#include "DataBundles/ZComputedDataBundle.h"
#include "Foundation/Xml/ISavable.h"

#include <QMutex>

#include <memory>

class INearestPointSource;
class ZDataBundle1D;
class ZHistogramAnchors;
class ZNearestDataPointHistogram;

// The histogram of a column (kind 5). An inner one-input bundle, made
// through the repository with this bundle as its owner, watches the column;
// at each change all its values are binned again (ZHistogramBins) and the
// bins written into this bundle's own two inputs: lower edges and counts.
// Reads present bars by the bin mode, the stack base and the normalisation.
// The nearest-point search runs over a copy of the bars' anchor points
// taken at each request. Registered as the repository's histogram kind. GUI
// thread.
class ZDataBundleHistogram : public ZComputedDataBundle<ZData::IDataBundleHistogram>, public ISavable
{
public:
    static constexpr int BinInput = 0;
    static constexpr int CountInput = 1;

    explicit ZDataBundleHistogram(ZData::IDataBundleOwner* owner);
    ~ZDataBundleHistogram() override;
    static void Register();

    // ZDataBundle
    int GetBundleKind() const override { return 5; }
    ZData::DataError GetInputDataRange(int, ZDataValue&, ZDataValue&, bool&) const override
    {
        return ZData::DataError::NoError;
    }
    // Input 0: Count, Mode, Mean, StdDev, root mean square (position 7) and
    // the modal bins' centres; input 1: the count range (normalised when set).
    bool GetInputStatisticsResult(int input, ZDataStatsResult& result) const override;
    // Stores the bins (as centres, in the column's unit) and counts as
    // snapshot columns related to the column. NoDataConnection unbound.
    ZData::DataError CreateSnapshot(QUuid& id, int runNumber, const QString& nameTemplate);
    // The bundle that watches the column.
    ZDataBundle1D* GetSourceBundle() const { return m_inner; }

    // ZDataBundle: the column's binding, tracking, unit and adapters belong
    // to the inner bundle. Tokens and the bound state of input 0 or 1 are
    // the column's; the unit is set through input 0 only.
    void ClearInput(int input) override;
    bool ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor) override;
    ZDataToken GetInputToken(int input) const override;
    bool IsInputUnbound(int input) const override;
    void SetInputUnit(int input, ZData::UnitType unit) override;
    void SetInputTrackingMode(int input, int mode) override;
    int GetInputTrackingMode(int input) const override;
    void SetAllInputTrackingMode(int mode) override;
    int GetAllInputTrackingMode() const override;
    void SetAllInputsStayOnDataSet(bool stay) override;
    bool IsTrackingLatestDataSet() const override;
    void SetBurstMode(int mode) override;
    void SetSelectionScope(const QUuid& scope) override;
    // The column's tracking (whatever the index), tokens (inputs 0 and 1)
    // and data set (input 1: the counts are of that data set).
    void StayOnDataSet(int input) override;
    void TrackLatestDataSet(int input) override;
    ZDataToken GetInputTokenForRun(int input, int run, bool resolve) const override;
    ZDataToken GetInputDisplayToken(int input) const override;
    ZData::IDataInfo* GetInputDataSet(int input) const override;
    // Input 0 reads in the column's unit and number format; the counts have
    // no unit (256). Input 1's source type is 1003 while the column is
    // watched.
    ZData::UnitType GetInputUnit(int input) const override;
    void SetInputNumberFormatter(int input, const ZNumberFormatter& formatter) override;
    ZNumberFormatter GetInputNumberFormatter(int input) const override;
    ZNumberFormatter GetInputSourceNumberFormatter(int input) const override;
    void ResetInputNumberFormatter(int input) override;
    // Inputs 0 and 1: the column's.
    bool IsInputUsingDefaultNumberFormat(int input) const override;
    int GetInputSourceType(int input) const override;

    // ZData::IDataBundleOwner (of the inner bundle)
    QString GetOwnerDescription() const override { return QStringLiteral("ZDataBundleHistorgram"); }

    // ZData::IDataBundle
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) override;

    // ZData::IDataBundle2D
    void SetInputToken(int input, const ZDataToken& token) override;
    void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) override;
    ZData::IDataSource* GetInputDataSource(int input) const override;
    int GetPointCount() const override { return m_bins.GetBinCount(); }
    // The bins: the histogram's two inputs are filled together, never aligned.
    int GetAlignedCount() const override { return GetPointCount(); }
    uint32_t GetStoredPointCount() const override { return uint32_t(m_bins.GetBinCount()); }
    ZData::DataError ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const override;
    ZData::DataError ReadPointAt(uint32_t index, ZDataValue& x, ZDataValue& y) const override;
    ZData::DataError ReadPointRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override;
    ZData::DataError ReadLastPoint(ZDataValue& x, ZDataValue& y) const override;
    void FindNearestPoint(double x, double y, double xScale, double yScale, bool suppress) override;
    void StopNearestPointSearch() override;
    void CompletePendingData() override;

    // ZData::IDataBundleHistogram
    double GetBinWidth() const override { return m_bins.GetBinWidth(); }
    bool SetBinWidth(double width) override { return m_bins.SetBinWidth(width); }
    int GetBinMode() const override { return m_binMode; }
    void SetBinMode(int mode) override;
    void SetStackBase(const QVector<ZDataValue>& base) override { m_stackBase = base; }
    void ClearStackBase() override { m_stackBase.clear(); }
    ZData::DataError GetBinCount(int index, ZDataValue& count) const override;
    void SetBarGroup(unsigned size, unsigned position) override;
    void SetMinimumBinValue(double value) override { m_bins.SetMinimumBinValue(value); }
    void SetMaximumBinValue(double value) override { m_bins.SetMaximumBinValue(value); }
    double GetMinimumBinValue() const override { return m_bins.GetMinimumBinValue(); }
    double GetMaximumBinValue() const override { return m_bins.GetMaximumBinValue(); }
    double GetEndOfBins() const override { return m_bins.GetEndOfBins(); }
    double GetDataMinimum() const override { return m_bins.GetDataMinimum(); }
    double GetDataMaximum() const override { return m_bins.GetDataMaximum(); }
    void SetDoNotBinData(bool keep) override { m_doNotBin = keep; }
    bool GetDoNotBinData() const override { return m_doNotBin; }
    void SetNormalizationTotal(double total) override { m_normalizationTotal = total; }
    double GetNormalizationTotal() const override { return m_normalizationTotal; }
    void SetNormalization(bool normalize) override;
    bool GetNormalization() const override { return m_normalization; }
    void Rebuild() override;
    // In stacked mode the nearest-point search also offers the bars' tops
    // (else only the middles of the bars' own segments).
    void SetShowBarTops(bool show) { m_showBarTops = show; }
    bool GetShowBarTops() const { return m_showBarTops; }
    ZData::DataError ReadAnchorPoints(uint32_t start, int& count, QVector<ZDataValue>& x,
                                      QVector<ZDataValue>& y, bool tops) const override;
    ZData::DataError ReadStackTops(uint32_t start, int& count, QVector<ZDataValue>& x,
                                   QVector<ZDataValue>& y) const override;

    // ISavable: the bundle element with a "BundleHistogramProperties" child
    // holding the settings and the inner bundle.
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    double StackBase(int bin) const;
    // The height of the bar over the bin with the count.
    double Height(int bin, double count) const;
    void OnInnerDataChanged(ZData::IDataBundle& sender, ZData::ZBundleDataChangedEventArgs& args);
    void OnInnerUnitChanged(ZData::IDataBundle& sender, ZData::ZInputUnitChangedEventArgs& args);
    void OnInnerSourceDeleted(ZData::IDataBundle& sender, ZData::ZInputDataSourceDeletedEventArgs& args);
    void OnInnerSourceChanged(ZData::IDataBundle& sender, ZData::ZInputDataSourceChangedEventArgs& args);
    void OnInnerDataSetChanged(ZData::IDataBundle& sender, ZData::ZInputDataSetChangedEventArgs& args);
    void OnInnerDataSetFollowed(ZData::IDataBundle& sender, ZData::ZInputDataSetChangedEventArgs& args);
    void OnInnerInputUnitChanged(ZData::IDataBundle& sender, ZData::ZInputUnitChangedEventArgs& args);
    void OnInnerSourceReplaced(ZData::IDataBundle& sender, ZData::ZInputDataSourceReplacedEventArgs& args);
    void OnInnerSourceRestored(ZData::IDataBundle& sender, ZData::ZInputDataSourceChangedEventArgs& args);
    void OnInnerFormatterChanged(ZData::IDataBundle& sender,
                                 ZData::ZInputNumberFormatterChangedEventArgs& args);
    void OnInnerDataSetDeleted(ZData::IDataBundle& sender, ZData::ZInputDataSetDeletedEventArgs& args);
    void OnInnerDataSetRestored(ZData::IDataBundle& sender, ZData::ZInputDataSetChangedEventArgs& args);
    // Joins (or leaves) every event of the inner bundle the histogram follows.
    void SetInnerSubscribed(bool subscribed);
    void OnNearestPointFound(INearestPointSource& sender, ZData::ZFindNearestPointEventArgs& args);
    void EnsureFinder();
    void Announce();

    ZDataInput* m_binInput = nullptr;
    ZDataInput* m_countInput = nullptr;
    ZHistogramBins m_bins;
    ZDataStatsResult m_statistics;
    ZDataStatsList m_countRange;
    QVector<ZDataValue> m_stackBase;
    QVector<ZDataValue> m_raw;
    int m_binMode = 1;
    unsigned m_groupSize = 0;
    unsigned m_groupPosition = 0;
    bool m_normalization = false;
    bool m_doNotBin = false;
    bool m_rebuilding = false;
    double m_normalizationTotal = 1.0;
    bool m_showBarTops = false;
    // What the nearest-point worker reads, renewed at each request; made
    // with the finder, which it outlives.
    std::unique_ptr<ZHistogramAnchors> m_anchors;
    std::unique_ptr<ZNearestDataPointHistogram> m_finder;
    ZDataBundle1D* m_inner = nullptr;
};

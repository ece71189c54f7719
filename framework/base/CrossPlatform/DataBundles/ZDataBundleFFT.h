#pragma once

#include "Analysis/INearestPointSource.h"
#include "Analysis/ZDataStatsResult.h"
#include "DataBundles/IDataBundleFFT.h"
#include "DataBundles/ZComputedDataBundle.h"
#include "DataBundles/ZFFTSampleSize.h"
#include "DataBundles/ZFFTSchedule.h"
#include "DataBundles/ZInnerBundleForwarding.h"
#include "Foundation/Xml/ISavable.h"

#include <memory>
#include <vector>

class ZDataBundle2D;
class ZNearestDataPoint;

// The amplitude spectrum of a measured column (kind 3). An inner two-input
// bundle, made through the repository with this bundle as its owner, pairs
// the column with its run's time column; at each change it reports, a block
// of the newest samples is transformed (ComputeAmplitudeSpectrum) and the
// spectrum is written into this bundle's own two inputs: frequencies (in
// hertz, read divided by the frequency unit's scale) and amplitudes. Point j
// carries bin j + 1 at (j + 1) x fs / N; the mean and the two top bins are
// not published. Registered as the repository's spectrum kind. GUI thread,
// except the nearest-point reads.
class ZDataBundleFFT : public ZComputedDataBundle<ZData::IDataBundleFFT, ZInnerBundleForwarding>,
                       public ISavable,
                       public INearestPointSource
{
public:
    static constexpr unsigned MinimumSampleSize = ZFFTSampleSize::Minimum;
    static constexpr unsigned LargestSampleSize = ZFFTSampleSize::Largest;
    static constexpr unsigned DefaultSampleSize = ZFFTSampleSize::Default;
    static constexpr int FrequencyInput = 0;
    static constexpr int AmplitudeInput = 1;
    // Unit codes of the frequency input: Hertz, KiloHertz, MegaHertz, GigaHertz.
    static constexpr int HertzUnit = 0x1F00;

    explicit ZDataBundleFFT(ZData::IDataBundleOwner* owner);
    // Raises BundleDeleted, then hands the inner bundle back to the repository.
    ~ZDataBundleFFT() override;

    // Registers the creator of this kind with the bundle factory.
    static void Register();

    // ZDataBundle
    int GetBundleKind() const override { return 3; }
    // Input 0: the frequency range up to fs / 2; input 1: the amplitude range
    // (0 .. 1 when normalised). Both valid once a spectrum is out.
    ZData::DataError GetInputDataRange(int input, ZDataValue& minimum, ZDataValue& maximum,
                                       bool& noStatistics) const override;
    // The spectrum's own statistics: frequencies (input 0) or amplitudes.
    bool GetInputStatisticsResult(int input, ZDataStatsResult& result) const override;
    // Input 0: the frequency unit (0x1F00 .. 0x1F03 set the scale); others go
    // to the inner bundle.
    void SetInputUnit(int input, ZData::UnitType unit) override;
    ZData::UnitType GetFrequencyUnit() const { return ZData::UnitType(m_unitType); }
    // The measured column's binding, tracking, adapters, bursts, selections
    // and number format are the inner bundle's, by the same input index (0
    // its time column, 1 the measured column): see ZInnerBundleForwarding.
    // Input 0: the frequency unit and the frequency source type (1008);
    // input 1 as any bundle (its source being the measured column).
    ZData::UnitType GetInputUnit(int input) const override;
    int GetInputSourceType(int input) const override;
    // Set while the spectrum shows the selected points of the column only:
    // from a selection added, updated or changed while the column has
    // selections, until one is deactivated or removed.
    bool IsSelectionSpectrum() const { return m_selectionSpectrum; }

    // Stores the spectrum as a new data set of two snapshot columns (the
    // frequencies and the amplitudes, in the measured column's own unit)
    // related to the measured column; id receives the data sets' id.
    // NoDataConnection while no column is bound. While frames are collected
    // (collection mode 3, or 0 right after it) the newest samples of the
    // measured column, at most the maximum sample size, are also kept as an
    // "FFTSnapshot" data set of that column, and id receives its id instead.
    ZData::DataError CreateSnapshot(QUuid& id, int runNumber, const QString& nameTemplate);

    // ZData::IDataBundleOwner (of the inner bundle)
    QString GetOwnerDescription() const override { return QStringLiteral("ZDataBundleFFT"); }

    // ZData::IDataBundle
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) override;

    // ZData::IDataBundle2D: the measured column is bound on the inner bundle
    // (input 1, paired with its time column); reads read the spectrum.
    void SetInputToken(int input, const ZDataToken& token) override;
    void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) override;
    ZData::IDataSource* GetInputDataSource(int input) const override
    {
        return ZInnerBundleForwarding::GetInputDataSource(input);
    }
    int GetPointCount() const override;
    uint32_t GetStoredPointCount() const override { return uint32_t(GetPointCount()); }
    ZData::DataError ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const override;
    ZData::DataError ReadPointAt(uint32_t index, ZDataValue& x, ZDataValue& y) const override;
    ZData::DataError ReadPointRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override;
    ZData::DataError ReadLastPoint(ZDataValue& x, ZDataValue& y) const override;
    void FindNearestPoint(double x, double y, double xScale, double yScale, bool suppress) override;
    void StopNearestPointSearch() override;
    void CompletePendingData() override;

    // ZData::IDataBundleFFT
    void SetNormalization(bool normalize) override;
    bool GetNormalization() const override { return m_normalization; }
    void DoubleSampleSize() override;
    void HalveSampleSize() override;
    unsigned GetIdealSampleRequired() const override { return m_size.Get(); }
    bool SetIdealSampleRequired(unsigned count) override;
    void SetMaximumSampleSize(unsigned size) override;
    unsigned GetMaximumSampleSize() const override { return m_size.GetMaximum(); }
    void SetFrequencyAxis(double minimum, double maximum, const ZDataValue& samplingFrequency,
                          bool force) override;
    unsigned GetLastBuffPos() const override { return m_schedule.GetLastPosition(); }
    unsigned GetBuffPosSize() const override { return m_schedule.GetPending(); }
    unsigned GetCurrentSampleRequired() const override { return m_schedule.GetRequired(); }
    bool IsFilling() const override { return m_schedule.IsFilling(); }
    void CycleUpdateMode() override { m_schedule.CycleUpdateMode(); }
    int GetUpdateMode() const override { return m_schedule.GetUpdateMode(); }
    void RestartSpectrum() override;
    void RecomputeSpectrum() override;
    ZData::DataError GetDataAtFrequency(double frequency, ZDataValue& x, ZDataValue& y) const override;
    double GetSamplingFrequency() const override { return m_samplingFrequency; }
    double GetFrequencyResolution() const override { return m_resolution; }
    ZData::IDataBundle2D* GetSourceBundle() const override;

    // INearestPointSource (the nearest-point worker's reads)
    int GetAlignedCount() const override { return GetPointCount(); }
    ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override;

    // ISavable: the bundle element with a "BundleFFTProperties" child that
    // holds the settings and the inner bundle.
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

protected:
    ZDataBundle* GetInnerBundle() const override;

private:
    void OnInnerDataChanged(ZData::IDataBundle& sender, ZData::ZBundleDataChangedEventArgs& args);
    void OnNearestPointFound(INearestPointSource& sender, ZData::ZFindNearestPointEventArgs& args);
    // The samples part of CreateSnapshot.
    ZData::DataError StoreMeasuredSamples(QUuid& id, int runNumber, const QString& nameTemplate);
    void OnInnerSelectionAdded(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    void OnInnerSelectionUpdated(ZData::IDataBundle& sender, ZData::ZSelectionUpdatedEventArgs& args);
    void OnInnerSelectionChanged(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    void OnInnerSelectionDeactivated(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    void OnInnerSelectionRemoved(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs& args);
    // A selection of the column was made or changed: the selected points'
    // spectrum, while the column has selections.
    void OnSelectionEdited(ZData::IDataBundle& sender);
    // The selection spectrum's end: back to the newest block.
    void LeaveSelectionSpectrum();
    // Transforms the selected points of the column, in their order, zero-
    // padded to N. The sample interval is taken at the newest samples; when
    // it cannot be read the sampling frequency stays as it was.
    void ComputeSelectionSpectrum();
    void Subscribe();
    void Unsubscribe();
    // Copies the block of samples into the transform input; false (nothing
    // changed but the sampling frequency) when the block cannot be read or
    // its sample interval is not a positive number.
    bool FillTransformInput();
    void TransformAndPublish();
    void AfterSampleSizeChange(unsigned old);
    void EnsureFinder();

    ZDataInput* m_frequency = nullptr;
    ZDataInput* m_amplitude = nullptr;
    int m_unitType = HertzUnit;
    std::vector<double> m_buffer;
    double m_peak = 0.0;
    double m_samplingFrequency = 10.0;
    // N and how it follows the frequency axis.
    ZFFTSampleSize m_size;
    // When the next block of samples is transformed.
    ZFFTSchedule m_schedule;
    ZDataStatsList m_frequencyStats;
    ZDataStatsList m_amplitudeStats;
    ZDataStatsList m_normalizedStats;
    std::unique_ptr<ZNearestDataPoint> m_finder;
    double m_resolution = 0.0;
    bool m_normalization = false;
    double m_frequencyScale = 1.0;
    bool m_selectionSpectrum = false;
    ZDataBundle2D* m_inner = nullptr;
};

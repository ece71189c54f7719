#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/IDataBundle1D.h"
#include "DataBundles/ZDataBundle.h"
#include "Foundation/Xml/ISavable.h"

#include <memory>

class INearestPointSource;
class ZNearestDataPoint;
namespace ZData {
class ZFindNearestPointEventArgs;
}

// The bundle of one column (kind 0), read by index or as its latest value:
// meters, the single-value display and the start and stop conditions watch
// a column through it. With one column there is nothing to align: changes
// are reported as they come. It keeps no selections and adds no inputs.
// Registered as the repository's one-input kind. GUI thread.
class ZDataBundle1D : public ZDataBundle, public ZData::IDataBundle1D, public ISavable
{
public:
    explicit ZDataBundle1D(ZData::IDataBundleOwner* owner);
    // Raises BundleDeleted first, while the input and its chain stand.
    ~ZDataBundle1D() override;

    // Registers the creator of this kind with the bundle factory.
    static void Register();

    // ZDataBundle
    int GetBundleKind() const override { return 0; }
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    // The bundle's column of the kind; a time column that serves no column
    // yet follows the column it mirrors, so that it is not empty.
    ZData::IDataSource* GetGenericTokenSource(int kind) override;
    void SetInputSource(int input, ZData::IDataSource* source, const QUuid& dataSetId, bool useIdAsGiven,
                        bool raiseEvents, bool keepData, bool replace) override;
    bool HasSelections() const { return false; }

    // ZData::IDataBundle
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override { Teardown(); }
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) override
    {
        ReplaceInputSources(oldEuid, newEuid, flag);
    }
    void SetDetached(bool detached) override { m_detached = detached; }

    // ZData::IDataBundle1D
    void Start() override { m_started = true; }
    bool IsStarted() const { return m_started; }
    void SetRecordingFlag(bool on) override { m_recordingFlag = on; }
    bool GetRecordingFlag() const { return m_recordingFlag; }
    void SetInputToken(int input, const ZDataToken& token) override
    {
        ZDataBundle::SetInputToken(input, token);
    }
    void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) override
    {
        ZDataBundle::AddInputAdapter(input, std::move(adapter));
    }
    ZData::IDataSource* GetInputDataSource(int input) const override
    {
        return ZDataBundle::GetInputDataSource(input);
    }
    void SetGenericTokenMode(int mode) override { ZDataBundle::SetGenericTokenMode(mode); }
    void SetInputMode(int mode) override { ZDataBundle::SetInputMode(mode); }
    void ResetInputMode(int input) override { ZDataBundle::ResetInputMode(input); }
    void Hold() override { ZDataBundle::Hold(); }
    void SetInputStatisticsEnabled(int input, bool enabled) override
    {
        ZDataBundle::SetInputStatisticsEnabled(input, enabled);
    }
    void RequestInputStatistics(int input) override { ZDataBundle::RequestInputStatistics(input); }
    uint32_t GetValueCount() const override;
    ZData::DataError ReadValueRange(uint32_t start, uint32_t& count,
                                    QVector<ZDataValue>& values) const override;
    ZData::DataError ReadLastValue(ZStringValue& value) const override;
    ZData::DataError ReadLastValueAt(ZDataValue& value) const override;
    void SetInputOffset(int input, double offset) override;
    void CompletePendingData() override;
    void FindNearestPoint(double, double, double, double, bool) override {}
    void StopNearestPointSearch() override;
    // The base's last aligned row.
    int GetLastAlignedRow() const { return GetLastAlignedIndex(); }
    bool HasNearestPointFinder() const { return m_finder != nullptr; }

    // ISavable: the bundle element; the kind adds no attribute of its own.
    void Save(QDomElement& element) override { SaveBundle(element); }
    void Load(const QDomElement& element) override { LoadBundle(element); }

protected:
    // While the repository records, a bundle whose recording flag is off
    // leaves its owner alone: the owner's adapter sees every block.
    void RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args) override;

private:
    void OnNearestPointFound(INearestPointSource& sender, ZData::ZFindNearestPointEventArgs& args);

    ZDataInput* m_input = nullptr;
    std::unique_ptr<ZNearestDataPoint> m_finder;
    bool m_started = false;
    bool m_recordingFlag = true;
    bool m_detached = false;
};

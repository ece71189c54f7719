#pragma once

#include "DataStore/Values/ZUnitType.h"
#include "ExperimentControl/ICondition.h"
#include "ExperimentControl/IRecoverableConditionDataSourceListenerOwner.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <memory>
#include <vector>

class ZRecoverableConditionDataSourceListener;

namespace ZData {
class IDataSource;
class IRepository;
class ZDataSourceDeletedEventArgs;
class ZDataSourceEventArgs;
class ZDataSourceGenericTypeUnitChangedArgs;
} // namespace ZData

namespace Zuzer {
class IMeasurement;
} // namespace Zuzer

// What every condition shares: its settings with change notification, the
// XML attributes they are saved as, following the watched source (a deleted
// source turns the condition inactive; undoing the deletion gives the
// settings back, newest deletion first; a unit change reaches OnUnitChanged),
// and the trigger bundles that triggers read with the hardware channels
// behind their columns.
//
// Setters raise ConditionChanged only when something changed. The watched
// source is followed through the repository's events. GUI thread.
class ZCondition : public Conditions::ICondition,
                   public IRecoverableConditionDataSourceListenerOwner,
                   public ZEventHandlerHost
{
public:
    ZCondition();
    ~ZCondition() override;

    // ---- ISavable: the attributes of the condition's element ----
    // "Active", "KeepPreData", "PreDataLength", "PostDataLength" (seconds;
    // the lengths are converted in place), "OneShot", "Threshold", "Offset",
    // "Behavior" (its name) and "DataSource".
    void Save(QDomElement& element) override;
    // Reads each attribute that is present and not empty; a bound source is
    // followed (when the repository does not know it yet, from the moment it
    // is added). Nothing is armed.
    void Load(const QDomElement& element) override;

    // ---- ICondition ----
    bool IsValid() const override { return true; }
    int Start() override;
    int Stop() override;
    bool IsActive() const override { return m_active; }
    int SetActive(bool active) override;
    int SetOneShot(bool oneShot) override;
    bool IsOneShot() const override { return m_oneShot; }
    int SetFrameMode(int mode) override;
    int GetFrameMode() const override { return m_frameMode; }
    ZPhysicalQuantity GetThreshold() const override { return m_threshold; }
    int SetThreshold(const ZPhysicalQuantity& threshold) override;
    ZPhysicalQuantity GetOffset() const override { return m_offset; }
    int SetOffset(const ZPhysicalQuantity& offset) override;
    int GetBehavior() const override { return m_behavior; }
    int SetBehavior(int behavior) override;
    QUuid GetDataSource() const override { return m_dataSource; }
    // A null id unbinds; an id the repository does not hold gives 4, a source
    // that is not a measurement 3.
    int SetDataSource(const QUuid& sourceId) override;
    int AddTriggerBundle(IBundleDetail* bundle) override;
    int RemoveTriggerBundle(IBundleDetail* bundle) override;
    int SetMainBundle(IBundleDetail* bundle, int input) override;
    QList<IBundleDetail*> GetTriggerBundles() const override;
    int GetMainBundle(IBundleDetail*& bundle, int& input) const override;
    int SetSamplingRate(const SamplingRate& rate) override;
    SamplingRate GetSamplingRate() const override { return m_samplingRate; }
    bool Test(const ZDataValue&) override { return true; }
    bool GetKeepPreData() const override { return m_keepPreData; }
    int SetKeepPreData(bool keep) override;
    // A change only when a length differs in seconds.
    int SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers) override;
    std::pair<ZDuration, ZDuration> GetTriggerBuffers() const override
    {
        return {m_preDataLength, m_postDataLength};
    }
    void Fire(double value) override;
    QString ToString() const override { return QString(); }

    // ---- ZCondition ----
    // The hardware channels behind the trigger bundles' columns, again.
    virtual void RebuildChannels();
    // Takes over another condition's settings and bundles, without events.
    virtual void CopyFrom(const ZCondition& other);
    virtual void RaiseChanged();
    // The watched source's display unit changed (nothing here).
    virtual void OnUnitChanged(const ZData::IDataSource& source);
    // Start testing the watched column, and stop (nothing here).
    virtual void Arm() {}
    virtual void Disarm() {}
    // The watched source changed or went away (nothing here).
    virtual void OnDataSourceChanged() {}
    // Tests the testable samples of a block in order (the skipped ones are
    // those ConditionTester::IsTestable refuses); the index of the first
    // that passes, or -1.
    virtual int FindFirstPassing(const ZDataValue* values, int count);

    // The hardware channels (measurements) behind the trigger bundles.
    const std::vector<Zuzer::IMeasurement*>& GetChannels() const { return m_channels; }
    void SetChannels(const std::vector<Zuzer::IMeasurement*>& channels) { m_channels = channels; }
    // Input 0 or the main input of a bundle reads a calculated column.
    bool ReadsCalculatedData() const { return m_readsCalculatedData; }
    // The unit Threshold is held in: the watched source's display unit, 0 without one.
    ZData::UnitType GetThresholdUnit() const { return m_thresholdUnit; }
    // How many deletions of watched sources can be undone.
    int GetRecoveryDepth() const { return static_cast<int>(m_recovery.size()); }

    // IRecoverableConditionDataSourceListenerOwner
    void RestoreDataSource(const QUuid& sourceId, int behavior, double threshold, bool keepPreData,
                           double preDataLength, double postDataLength) override;

protected:
    // The hardware channel behind a bundle input, when it resolves to one.
    static Zuzer::IMeasurement* ChannelOf(IBundleDetail* bundle, int input);
    // Input 1 resolves to a sensor channel or reads a calculated column.
    static bool IsUsableTriggerBundle(IBundleDetail* bundle, int input);
    IBundleDetail* MainBundle() const { return m_mainBundle; }
    int MainInput() const { return m_mainInput; }
    const std::vector<IBundleDetail*>& FurtherBundles() const { return m_furtherBundles; }
    void SetThresholdValue(const ZPhysicalQuantity& threshold) { m_threshold = threshold; }
    void SetThresholdUnit(ZData::UnitType unit) { m_thresholdUnit = unit; }
    // Follows (or stops following) the deletion and unit changes of a source.
    void FollowSource(const QUuid& sourceId, bool follow);

private:
    void FollowBundle(IBundleDetail* bundle, bool follow);
    void OnBundleDeleted(IBundleDetail& bundle);
    void RecomputeReadsCalculatedData();
    void OnSourceDeleted(ZData::IRepository& repository, ZData::ZDataSourceDeletedEventArgs& args);
    void OnSourceUnitChanged(ZData::IRepository& repository,
                             ZData::ZDataSourceGenericTypeUnitChangedArgs& args);
    void OnSourceAdded(ZData::IRepository& repository, ZData::ZDataSourceEventArgs& args);
    // The source of the loaded id is known: follow it when it is a measurement.
    void WireLoadedSource(ZData::IDataSource& source);

    IBundleDetail* m_mainBundle = nullptr;
    int m_mainInput = 1;
    std::vector<IBundleDetail*> m_furtherBundles;
    std::vector<Zuzer::IMeasurement*> m_channels;
    QUuid m_dataSource;
    bool m_keepPreData = false;
    ZDuration m_preDataLength{0.0, 0};
    ZDuration m_postDataLength{0.0, 0};
    SamplingRate m_samplingRate;
    bool m_active = false;
    int m_frameMode = 0;
    bool m_oneShot = false;
    ZPhysicalQuantity m_threshold{0.0, 0};
    ZPhysicalQuantity m_offset{0.0, 0};
    ZData::UnitType m_thresholdUnit = 0;
    int m_behavior = 0;
    bool m_readsCalculatedData = false;
    std::vector<std::unique_ptr<ZRecoverableConditionDataSourceListener>> m_recovery;
    // The last listener taken off the stack (it may still be running).
    std::unique_ptr<ZRecoverableConditionDataSourceListener> m_retiredListener;
    // The repository whose events follow the watched source (and the
    // arrival of a loaded one).
    ZData::IRepository* m_followedRepository = nullptr;
    ZData::IRepository* m_awaitedRepository = nullptr;
};

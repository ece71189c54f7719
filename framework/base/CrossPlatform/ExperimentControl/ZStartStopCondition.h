#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "ExperimentControl/ZCondition.h"

#include <memory>

class ConditionTester;

namespace ZData {
class IDataBundle1D;
class IRepository;
class ZDataSourceReplacedEventArgs;
} // namespace ZData

// The start or the stop condition of a recording (each experiment settings
// object holds one of each). It watches one column, the data source, and,
// once armed, tests every new sample of it against Threshold - Offset with
// the test its behaviour selects; the first sample that passes fires it: it
// disarms itself (and so becomes inactive) and raises ConditionTriggered with
// the time stamp of that sample. The experiment control arms and fires the
// conditions of its run copy of the settings, so the settings the user edits
// stay active.
//
// Armed, it holds a tester and a watch bundle (a one-input bundle on the
// column, made by the repository, carrying a ConditionTesterAdapter). The
// behaviours Immediate and codes without a name build no tester, and neither
// does a threshold that is no number (for every test but None): such a
// condition never fires. Threshold is held in the column's display unit and
// follows a change of it; Offset is not converted. It is always one-shot.
// GUI thread.
class ZStartStopCondition : public ZCondition, public ZData::IDataBundleOwner
{
public:
    // ZData::IDataBundleOwner (and the description below)
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

    ZStartStopCondition();
    ~ZStartStopCondition() override;

    // The owner text of its bundle: "Start/Stop condition.".
    QString GetOwnerDescription() const override;

    bool IsValid() const override { return true; }
    // Refused (2, NotSupported): always one-shot.
    int SetOneShot(bool oneShot) override;
    // The tester's answer; false without a tester.
    bool Test(const ZDataValue& value) override;
    // The tester's scan of the block; -1 without a tester.
    int FindFirstPassing(const ZDataValue* values, int count) override;
    // Disarms and raises ConditionTriggered with the value.
    void Fire(double value) override;
    // Converts Threshold into the source's new display unit.
    void OnUnitChanged(const ZData::IDataSource& source) override;
    // Builds the tester and, once, the watch bundle; nothing while inactive.
    void Arm() override;
    // Becomes inactive and lets the tester and the watch bundle go; nothing
    // while inactive.
    void Disarm() override;
    // A watch bundle on another column (or on none) goes with the tester.
    void OnDataSourceChanged() override;

    bool IsArmed() const { return m_watchBundle != nullptr; }
    bool HasTester() const { return m_tester != nullptr; }
    ZData::IDataBundle1D* GetWatchBundle() const { return m_watchBundle; }

private:
    void ReleaseWatchBundle();
    void FollowReplacements(bool follow);
    void OnSourceReplaced(ZData::IRepository& repository, ZData::ZDataSourceReplacedEventArgs& args);

    ZData::IDataBundle1D* m_watchBundle = nullptr;
    // The repository that made the watch bundle.
    ZData::IRepository* m_bundleRepository = nullptr;
    std::unique_ptr<ConditionTester> m_tester;
    ZData::IRepository* m_replacementRepository = nullptr;
};

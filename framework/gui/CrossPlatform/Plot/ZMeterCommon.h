#pragma once

#include "Analysis/ZDataStatsResult.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QGraphicsWidget>

class IDataSelector;
class QGraphicsAnchorLayout;
class ZDataToken;
class ZDataInput;
class ZExperimentControl;

namespace ExperimentControls {
class IExperimentControl;
class ZExperimentControlEventArgs;
} // namespace ExperimentControls

namespace ZData {
class IDataBundle;
class IDataBundle1D;
class IDataInfo;
class ZDataSymbolChangedEventArgs;
class ZBundleDataChangedEventArgs;
class ZDataStatsEventArgs;
class ZInputDataSetChangedEventArgs;
class ZInputDataSourceChangedEventArgs;
class ZInputDataSourceReplacedEventArgs;
class ZInputNumberFormatterChangedEventArgs;
class ZInputUnitChangedEventArgs;
} // namespace ZData

// The common base of the meters: a scene widget that shows the current value
// of one measurement, read through a one-input bundle it gets from the data
// repository. It follows the bundle's events and the experiment control's
// run state: while a Continuous recording or monitoring runs it stops
// redrawing on every data change and refreshes on a 100 ms timer instead.
// Above the value sits a bar with the data selectors (measurement and run).
// GUI thread only.
class ZMeterCommon : public QGraphicsWidget, public ZData::IDataBundleOwner, public ZEventHandlerHost
{
    Q_OBJECT

public:
    explicit ZMeterCommon(QGraphicsItem* parent = nullptr);
    // Gives the bundle back to the repository after leaving every event.
    ~ZMeterCommon() override;

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return QStringLiteral("Common Meter object"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

    // Creates the bundle, joins its events and the experiment control's, and
    // builds the selector bar. Called once, after construction.
    virtual void BuildLayout();
    // Shows the bundle's latest value.
    virtual void UpdateDisplay() = 0;

    virtual void OnExperimentControlEvent(ExperimentControls::IExperimentControl& sender,
                                          ExperimentControls::ZExperimentControlEventArgs& args);
    // The symbol of the run shown changed: repaints.
    virtual void OnDataSymbolChanged(ZData::IDataInfo& sender, ZData::ZDataSymbolChangedEventArgs& args);
    virtual void OnInputDataSetChanged(ZData::IDataBundle& sender,
                                       ZData::ZInputDataSetChangedEventArgs& args);
    virtual void OnDataSourceChanged(ZData::IDataBundle& sender,
                                     ZData::ZInputDataSourceChangedEventArgs& args);
    virtual void OnDataSourceReplaced(ZData::IDataBundle& sender,
                                      ZData::ZInputDataSourceReplacedEventArgs& args);
    virtual void OnInputUnitChanged(ZData::IDataBundle& sender, ZData::ZInputUnitChangedEventArgs& args);
    // Keeps the channel's newest statistics; nothing shows them.
    virtual void OnDataStats(ZData::IDataBundle& sender, ZData::ZDataStatsEventArgs& args);
    virtual void OnBundleDataChanged(ZData::IDataBundle& sender, ZData::ZBundleDataChangedEventArgs& args);
    virtual void OnNumberFormatterChanged(ZData::IDataBundle& sender,
                                          ZData::ZInputNumberFormatterChangedEventArgs& args);
    // A new selector label for the bar (null: the meter shows none).
    virtual QGraphicsWidget* CreateDataSelector() = 0;

    // Follows the symbol of the channel's new run (its data set), leaving
    // the old one's; either may be null.
    void FollowDataSetSymbol(ZData::IDataInfo* newDataSet, ZData::IDataInfo* oldDataSet);
    // The run whose symbol the meter follows (null for none).
    ZData::IDataInfo* GetFollowedDataSet() const { return m_symbolDataSet; }

    ZData::IDataBundle1D* GetBundle() const { return m_bundle; }
    // The channel's statistics as last heard; a fresh (invalid) result after
    // the channel moved to another data set.
    const ZDataStatsResult& GetStatisticsResult() const { return m_statisticsResult; }
    int GetChannel() const { return m_channel; }
    bool IsLayoutBuilt() const { return m_layoutBuilt; }
    bool IsRefreshTimerRunning() const { return m_timerId != -1; }
    // The refresh timer's id; -1 while none runs.
    int GetRefreshTimerId() const { return m_timerId; }
    // Whether every bundle data change redraws the meter now.
    bool IsFollowingBundleData() const { return m_followingData; }
    // Whether the meter hears the state changes of the current experiment
    // control (false while there is none).
    bool IsFollowingExperimentControl() const;

    void ShowMeasurementSelector(bool show);
    void ShowRunSelector(bool show);
    bool IsMeasurementSelectorShown() const;
    bool IsRunSelectorShown() const;
    QGraphicsWidget* GetSelectorBar() const { return m_selectorBar; }
    QGraphicsWidget* GetMeasurementSelector() const { return m_measurementSelector; }
    QGraphicsWidget* GetRunSelector() const { return m_runSelector; }

public slots:
    // The user's choices on the selector labels, handed to the bundle input
    // of the meter's channel: another measurement, unit or run. The label
    // that asks is not read; nothing happens without a bundle.
    virtual void SlotUserRequestMeasurementChange(IDataSelector* selector, ZDataToken& dataToken);
    virtual void SlotUserRequestUnitChange(IDataSelector* selector, int unitID);
    virtual void SlotUserRequestRunChange(IDataSelector* selector, ZDataToken& dataToken);

protected:
    // The bundle's input of the meter's channel, with its number format,
    // data set and source; null without a bundle or with another kind.
    ZDataInput* ChannelInput() const;
    void ResetStatisticsResult() { m_statisticsResult = ZDataStatsResult(); }
    void SetFollowingBundleData(bool follow);
    void StartRefreshTimer();
    void StopRefreshTimer();
    // The refresh timer redraws the meter.
    void timerEvent(QTimerEvent* event) override;

private:
    void SetBundleSubscriptions(bool subscribe);
    // Joins the state changes of a control made after the meter was built.
    void OnExperimentControlCreated(ZExperimentControl& control);

    ZData::IDataBundle1D* m_bundle = nullptr;
    ZData::IDataInfo* m_symbolDataSet = nullptr;
    int m_channel = 0;
    bool m_layoutBuilt = false;
    QGraphicsWidget* m_selectorBar = nullptr;
    QGraphicsWidget* m_measurementSelector = nullptr;
    QGraphicsWidget* m_runSelector = nullptr;
    QGraphicsAnchorLayout* m_selectorLayout = nullptr;
    int m_timerId = -1;
    bool m_followingData = false;
    ZDataStatsResult m_statisticsResult;
};

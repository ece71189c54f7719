/*
 * Shared base of the meters: it binds one channel of a data bundle to a display and a bar with a
 * measurement and a run selector. The constructor sets up nothing; BuildLayout obtains the bundle,
 * subscribes to it and to the experiment control, and builds the bar. Choices made in the
 * selectors go to the bundle, whose notices then come back to the handlers here. While data stream
 * in, a timer calling UpdateDisplay takes the place of the bundle's data notices, and stopping the
 * experiment switches back.
 */
#include "Plot/ZMeterCommon.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "DataBundles/IBundleDetail.h"
#include "DataBundles/IDataBundle1D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceReplacedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "Plot/ZDataSelectorGraphicsItem.h"

#include <QGraphicsAnchorLayout>
#include <QTimerEvent>

namespace {
// The period in milliseconds, so at most about ten redraws a second while recording or monitoring.
const int kRefreshMs = 100;
const int kStopped = 0;
const int kRecording = 2;
const int kMonitoring = 4;
const int kManualMode = 2;
// The least room between the measurement's name and the run's.
const qreal kSelectorGap = 4.0;
} // namespace

ZMeterCommon::ZMeterCommon(QGraphicsItem* parent) : QGraphicsWidget(parent) {}

ZMeterCommon::~ZMeterCommon()
{
    // Timer and control handlers go first, so neither can call into the meter while its bundle is
    // being taken apart.
    StopRefreshTimer();
    ZExperimentControl::InstanceCreated().RemoveHandler(
        MakeDelegate(this, &ZMeterCommon::OnExperimentControlCreated));
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
        control->StateChanged.RemoveHandler(MakeDelegate(this, &ZMeterCommon::OnExperimentControlEvent));
    // The labels leave the bundle before it goes back to the repository.
    for (QGraphicsWidget* selector : {m_measurementSelector, m_runSelector}) {
        if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(selector))
            label->SetDataChannel(m_channel, nullptr);
    }
    if (m_bundle) {
        // The handlers come off while the bundle still exists; after DeleteDataBundle the pointer
        // must not be used, hence the null below.
        SetBundleSubscriptions(false);
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(m_bundle);
        m_bundle = nullptr;
    }
}

// Needs a bundle, as it dereferences the pointer without a test; both callers check first.
void ZMeterCommon::SetBundleSubscriptions(bool subscribe)
{
    ZData::IDataBundle& bundle = *m_bundle;
    SetSubscribed(bundle.InputDataSetChanged, MakeDelegate(this, &ZMeterCommon::OnInputDataSetChanged),
                  subscribe);
    SetSubscribed(bundle.InputDataSourceChanged, MakeDelegate(this, &ZMeterCommon::OnDataSourceChanged),
                  subscribe);
    SetSubscribed(bundle.InputDataSourceReplaced, MakeDelegate(this, &ZMeterCommon::OnDataSourceReplaced),
                  subscribe);
    SetSubscribed(bundle.InputUnitChanged, MakeDelegate(this, &ZMeterCommon::OnInputUnitChanged), subscribe);
    SetSubscribed(bundle.InputStatisticsChanged, MakeDelegate(this, &ZMeterCommon::OnDataStats), subscribe);
    // The data notices may already be off because the refresh timer replaced them, so they are
    // removed only if still followed.
    if (subscribe || m_followingData)
        SetFollowingBundleData(subscribe);
    SetSubscribed(bundle.InputNumberFormatterChanged,
                  MakeDelegate(this, &ZMeterCommon::OnNumberFormatterChanged), subscribe);
}

// The flag mirrors whether the handler is attached, so repeated calls neither add it twice nor
// remove it twice. Without a bundle the flag stays as it is.
void ZMeterCommon::SetFollowingBundleData(bool follow)
{
    if (!m_bundle || follow == m_followingData)
        return;
    SetSubscribed(m_bundle->BundleDataChanged, MakeDelegate(this, &ZMeterCommon::OnBundleDataChanged),
                  follow);
    m_followingData = follow;
}

// Asks the current control itself, so a handler left on an earlier control does not count.
bool ZMeterCommon::IsFollowingExperimentControl() const
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    return control && IsRegistered(&control->StateChanged);
}

void ZMeterCommon::OnExperimentControlCreated(ZExperimentControl& control)
{
    control.StateChanged.AddHandler(MakeDelegate(this, &ZMeterCommon::OnExperimentControlEvent));
}

// Runs once; a second call would subscribe again and build a second bar, which the flag set at the
// end prevents.
void ZMeterCommon::BuildLayout()
{
    if (m_layoutBuilt)
        return;
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        ZData::IDataBundle* bundle = repository->CreateDataBundle1D(this);
        // A bundle of another kind is of no use here and goes straight back to the repository. The
        // meter then carries on without one, which is why later uses of the bundle test for null.
        m_bundle = dynamic_cast<ZData::IDataBundle1D*>(bundle);
        if (bundle && !m_bundle)
            repository->DeleteDataBundle(bundle);
    }
    if (m_bundle)
        SetBundleSubscriptions(true);
    // The control may come later (or be made anew): the meter joins every
    // control made while it lives, and the current one now.
    ZExperimentControl::InstanceCreated().AddHandler(
        MakeDelegate(this, &ZMeterCommon::OnExperimentControlCreated));
    // InstanceCreated announces only controls made from now on, so one that already exists is
    // joined by calling the same handler directly.
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
        OnExperimentControlCreated(*control);

    m_selectorBar = new QGraphicsWidget(this);
    m_selectorBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_selectorLayout = new QGraphicsAnchorLayout;
    m_selectorLayout->setContentsMargins(1, 1, 1, 1);
    m_selectorLayout->setSpacing(0);
    m_measurementSelector = CreateDataSelector();
    m_runSelector = CreateDataSelector();
    // The data wiring depends on the selector being this class of label, while the anchoring
    // further down accepts any widget and merely skips a null one.
    if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(m_measurementSelector)) {
        label->SetOwnerFlag(true);
        label->SetDataChannel(m_channel, m_bundle);
        connect(label, &ZDataSelectorGraphicsItem::UserRequestMeasurementChange, this,
                &ZMeterCommon::SlotUserRequestMeasurementChange);
        connect(label, &ZDataSelectorGraphicsItem::UserRequestUnitChange, this,
                &ZMeterCommon::SlotUserRequestUnitChange);
    }
    if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(m_runSelector)) {
        // Both labels are bound to the same channel and bundle; this switch is what makes the
        // second one choose runs.
        label->SetRunSelectionEnabled(true);
        label->SetOwnerFlag(true);
        label->SetDataChannel(m_channel, m_bundle);
        connect(label, &ZDataSelectorGraphicsItem::UserRequestRunChange, this,
                &ZMeterCommon::SlotUserRequestRunChange);
    }
    if (m_measurementSelector) {
        m_measurementSelector->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        // Anchoring both left corners ties the label to the full height of the bar; the run's
        // label is held only at its top right.
        m_selectorLayout->addCornerAnchors(m_measurementSelector, Qt::TopLeftCorner, m_selectorLayout,
                                           Qt::TopLeftCorner);
        m_selectorLayout->addCornerAnchors(m_measurementSelector, Qt::BottomLeftCorner, m_selectorLayout,
                                           Qt::BottomLeftCorner);
    }
    if (m_runSelector) {
        m_runSelector->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_selectorLayout->addCornerAnchors(m_runSelector, Qt::TopRightCorner, m_selectorLayout,
                                           Qt::TopRightCorner);
    }
    if (m_measurementSelector && m_runSelector) {
        // A run name too long for the room beside the measurement's name is
        // cut short rather than drawn over it: the run's label may shrink
        // below its text but never grows past it, and the room between the
        // two takes what is left over.
        m_runSelector->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
        QGraphicsAnchor* gap = m_selectorLayout->addAnchor(m_measurementSelector, Qt::AnchorRight,
                                                           m_runSelector, Qt::AnchorLeft);
        gap->setSpacing(kSelectorGap);
        gap->setSizePolicy(QSizePolicy::Expanding);
        if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(m_runSelector))
            label->SetElideText(true);
    }
    m_selectorBar->setLayout(m_selectorLayout);
    m_layoutBuilt = true;
}

// Nothing is redrawn here: the bundle takes the new token, and the meter hears of the change
// through the bundle's notices. A run change takes the same path.
void ZMeterCommon::SlotUserRequestMeasurementChange(IDataSelector*, ZDataToken& dataToken)
{
    if (m_bundle)
        m_bundle->SetInputToken(m_channel, dataToken);
}

void ZMeterCommon::SlotUserRequestUnitChange(IDataSelector*, int unitID)
{
    // The unit is kept by the bundle's input (its unit converter), which
    // then announces the change the meter shows.
    if (auto* bundle = dynamic_cast<ZDataBundle*>(m_bundle))
        bundle->SetInputUnit(m_channel, ZData::UnitType(unitID));
}

void ZMeterCommon::SlotUserRequestRunChange(IDataSelector*, ZDataToken& dataToken)
{
    if (m_bundle)
        m_bundle->SetInputToken(m_channel, dataToken);
}

// Null when there is no bundle, when the bundle offers no IBundleDetail, or when its input for the
// channel is not a ZDataInput.
ZDataInput* ZMeterCommon::ChannelInput() const
{
    auto* detail = dynamic_cast<IBundleDetail*>(m_bundle);
    return detail ? dynamic_cast<ZDataInput*>(detail->GetInput(m_channel)) : nullptr;
}

void ZMeterCommon::StartRefreshTimer()
{
    // An id of -1 stands for no timer, so starting twice keeps the one already running.
    if (m_timerId == -1)
        m_timerId = startTimer(kRefreshMs, Qt::CoarseTimer);
}

void ZMeterCommon::StopRefreshTimer()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    // Resetting the id allows a later start, and makes a second stop harmless.
    m_timerId = -1;
}

// Other timers of this object are passed on, so a derived class's own timers still reach the base
// handling.
void ZMeterCommon::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        UpdateDisplay();
    else
        QGraphicsWidget::timerEvent(event);
}

// Switches between two ways of refreshing: the bundle's data notices at rest, the timer during
// recording or monitoring. In manual mode the notices stay on, and states other than stopped,
// recording and monitoring change nothing.
void ZMeterCommon::OnExperimentControlEvent(ExperimentControls::IExperimentControl&,
                                            ExperimentControls::ZExperimentControlEventArgs& args)
{
    const int state = args.GetNewState();
    // The timer test makes a change from monitoring to recording, or a repeated notice, leave the
    // running timer alone.
    if (args.GetRecordingMode() != kManualMode && (state == kRecording || state == kMonitoring) &&
        m_timerId == -1 && m_bundle) {
        // Redrawing on every block costs too much while data stream in; a
        // bundle without a source has nothing to refresh from.
        if (m_bundle->GetInputDataSource(m_channel)) {
            SetFollowingBundleData(false);
            StartRefreshTimer();
        }
    } else if (state == kStopped && (m_timerId != -1 || (m_bundle && !m_followingData))) {
        StopRefreshTimer();
        // Shows what arrived since the last timer tick, for which no data notice was handled.
        UpdateDisplay();
        SetFollowingBundleData(true);
    }
}

void ZMeterCommon::OnDataSymbolChanged(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs&)
{
    update();
}

// Moves the symbol handler from one data set to another. A null new set just ends the following,
// and naming the set already followed changes nothing.
void ZMeterCommon::FollowDataSetSymbol(ZData::IDataInfo* newDataSet, ZData::IDataInfo* oldDataSet)
{
    // The run followed so far goes too when the notice names another old one:
    // a meter follows one run's symbol at a time.
    for (ZData::IDataInfo* old : {oldDataSet, m_symbolDataSet}) {
        // Both pointers may name the same data set; the registration test then skips the second
        // removal.
        if (old && old != newDataSet && IsRegistered(&old->SymbolChanged))
            old->SymbolChanged.RemoveHandler(MakeDelegate(this, &ZMeterCommon::OnDataSymbolChanged));
    }
    m_symbolDataSet = newDataSet;
    if (newDataSet && !IsRegistered(&newDataSet->SymbolChanged))
        newDataSet->SymbolChanged.AddHandler(MakeDelegate(this, &ZMeterCommon::OnDataSymbolChanged));
}

void ZMeterCommon::OnInputDataSetChanged(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs&) {}

void ZMeterCommon::OnDataSourceChanged(ZData::IDataBundle&, ZData::ZInputDataSourceChangedEventArgs&) {}

// Reports a replacement as an ordinary source change, so both notices end in OnDataSourceChanged.
// The new source is passed before the old one.
void ZMeterCommon::OnDataSourceReplaced(ZData::IDataBundle& sender,
                                        ZData::ZInputDataSourceReplacedEventArgs& args)
{
    ZData::ZInputDataSourceChangedEventArgs changed(args.GetInputIndex(), args.GetNewSource(),
                                                    args.GetOldSource());
    OnDataSourceChanged(sender, changed);
}

void ZMeterCommon::OnInputUnitChanged(ZData::IDataBundle&, ZData::ZInputUnitChangedEventArgs&) {}

// The bundle reports statistics for any of its inputs; only this channel's result is kept, for
// later use, and nothing is redrawn here.
void ZMeterCommon::OnDataStats(ZData::IDataBundle&, ZData::ZDataStatsEventArgs& args)
{
    if (args.GetResult().inputIndex == m_channel)
        m_statisticsResult = args.GetResult();
}

void ZMeterCommon::OnBundleDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs&) {}

void ZMeterCommon::OnNumberFormatterChanged(ZData::IDataBundle&,
                                            ZData::ZInputNumberFormatterChangedEventArgs&)
{
}

// Without a selector the request is dropped, not remembered, so it takes effect only after
// BuildLayout.
void ZMeterCommon::ShowMeasurementSelector(bool show)
{
    if (m_measurementSelector)
        m_measurementSelector->setVisible(show);
}

void ZMeterCommon::ShowRunSelector(bool show)
{
    if (m_runSelector)
        m_runSelector->setVisible(show);
}

// QGraphicsItem reports an item as invisible while a parent is hidden, so this can be false even
// after showing the selector was requested.
bool ZMeterCommon::IsMeasurementSelectorShown() const
{
    return m_measurementSelector && m_measurementSelector->isVisible();
}

bool ZMeterCommon::IsRunSelectorShown() const
{
    return m_runSelector && m_runSelector->isVisible();
}

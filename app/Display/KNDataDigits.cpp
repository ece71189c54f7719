/*
 * Shows one live value, a measurement or a score, on a coloured panel. ShowToken binds a column
 * and run to the bundle and notes which run must not be shown; ReadLatestValue then refuses values
 * while that run is the one being read. State changes switch between two ways of refreshing, by
 * timer or by following the bundle's data. The measurement stops its timer with the run, while the
 * score's timer goes on for a limited number of ticks, counted in timerEvent.
 */
#include "Display/KNDataDigits.h"

#include "DataBundles/IDataBundle1D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "Display/KNAppearance.h"
#include "Display/KNShownRun.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZTextElement.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
const uint32_t kNotFinalBit = 0x400;
} // namespace

KNDataDigits::KNDataDigits(bool isScore, QGraphicsItem* parent)
    : ZDataDigitsDisplay(parent), m_isScore(isScore)
{
    // The base constructor cannot reach this class's override, so the layout is built here, once
    // m_isScore is set.
    BuildLayout();
}

void KNDataDigits::BuildLayout()
{
    // A second pass would connect the colour slot again and run it twice for each signal.
    if (IsLayoutBuilt())
        return;
    ZDataDigitsDisplay::BuildLayout();
    if (ZData::IDataBundle1D* bundle = GetBundle()) {
        // The channel keeps its statistics, binds the run a token names and
        // follows each new run of its column.
        bundle->SetInputStatisticsEnabled(GetChannel(), true);
        bundle->SetGenericTokenMode(0);
        bundle->SetInputMode(1);
    }
    IGUIAppearance* appearance = IGUIAppearance::Instance();
    QFont font = appearance ? appearance->GetDisplayFont() : QFont(QStringLiteral("DejaVu Sans"), 12);
    font.setBold(true);
    GetValueElement()->SetFont(font);
    if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(GetMeasurementSelector())) {
        // The label names the display and takes no clicks.
        label->SetCustomTextDisplayFlag(true);
        label->SetAllowChannelIDName(false);
        label->SetLabelFont(font);
        label->SetTextColor(Qt::white);
        if (m_isScore) {
            label->SetNamingConvention(IDataSelector::CustomText);
            label->SetCustomText(ScoreText());
        }
    }
    if (m_isScore)
        SetUnitText(QStringLiteral(" "));
    QFont unitFont = font;
    // One pixel makes the unit practically invisible on both kinds of panel. unitFont is a copy,
    // so the value and the label keep their size.
    unitFont.setPixelSize(1);
    GetUnitElement()->SetFont(unitFont);
    SetTextColor(Qt::white);
    // Until the first signal the panel keeps the colours its members start with and the white text
    // set above.
    if (appearance)
        connect(appearance, &IGUIAppearance::UpdateColorAppearance, this,
                &KNDataDigits::UpdateColorAppearance);
}

QString KNDataDigits::ScoreText()
{
    const QString text = ZResourceManager::GetInstance().GetString(kScoreTextId);
    // A language table without the text names the score in English.
    return text == QLatin1String(ZResourceManager::kBadResourceId) ? QStringLiteral("Score") : text;
}

void KNDataDigits::ShowToken(const ZDataToken& token)
{
    // Decided before the bundle binds the run, which it reports at once.
    const ZDataToken bound = WithNewestRun(token);
    const ZDataRepository* repository = ZDataRepository::Instance();
    m_readDataSet = bound.GetDataSetID();
    // The caller's token is passed beside the bound run, because only it still tells whether the
    // caller named a run or the newest one was filled in.
    m_withheldDataSet =
        KNShownRun::WithheldDataSet(token, m_readDataSet, repository && repository->IsCollecting());
    if (ZData::IDataBundle1D* bundle = GetBundle())
        bundle->SetInputToken(GetChannel(), bound);
    if (m_isScore) {
        // The new value gets the full polling time, even if the previous one had nearly used it
        // up. A timer already running is left alone, and with it the choice of following the data.
        m_stoppedTicks = 0;
        if (!IsRefreshTimerRunning())
            StartRefreshing(false);
    }
    UpdateDisplay();
}

ZDataToken KNDataDigits::WithNewestRun(const ZDataToken& token)
{
    // A token without a column has nothing to look up, and one that names a run is kept as the
    // caller chose it.
    if (token.GetEUID().isNull() || !token.GetDataSetID().isNull())
        return token;
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
    return ZDataToken(token.GetEUID(), ZDataBundle::LatestRunOf(source), token.GetSourceType(),
                      token.GetUnitType());
}

void KNDataDigits::OnInputDataSetChanged(ZData::IDataBundle& sender,
                                         ZData::ZInputDataSetChangedEventArgs& args)
{
    // Noted before the base reacts, so that a redraw from there already compares the new run with
    // the withheld one. Changes of other channels do not concern this panel.
    if (args.GetInputIndex() == GetChannel())
        m_readDataSet = args.GetDataSetId();
    ZDataDigitsDisplay::OnInputDataSetChanged(sender, args);
}

bool KNDataDigits::ReadLatestValue(ZStringValue& value) const
{
    // The run is checked first; while it is withheld the base is not asked, and value stays
    // untouched.
    return KNShownRun::Shows(m_withheldDataSet, m_readDataSet) && ZDataDigitsDisplay::ReadLatestValue(value);
}

void KNDataDigits::UpdateDisplay()
{
    ZDataDigitsDisplay::UpdateDisplay();
    if (!m_isScore || !GetBundle())
        return;
    ZStringValue value;
    // The base has already drawn the number by now, so an unfinished score is overwritten
    // afterwards. Flags of 0x401, for example, give 0x400 under the mask and count as not final.
    if (ReadLatestValue(value) && (value.GetFlags() & kNotFinalBit)) {
        GetValueElement()->SetText(GetCurrentNoValueText());
        GetValueElement()->SetColor(GetTextColor());
        GetUnitElement()->SetColor(GetTextColor());
    }
}

void KNDataDigits::OnExperimentControlEvent(ExperimentControls::IExperimentControl&,
                                            ExperimentControls::ZExperimentControlEventArgs& args)
{
    HandleStateChange(args.GetOldState(), args.GetNewState(),
                      args.GetRecordingMode() == ExperimentControls::RecordingMode::Manual);
}

void KNDataDigits::HandleStateChange(int oldState, int newState, bool manual)
{
    // Waiting starts both kinds of panel. The later change from waiting to recording matches no
    // branch, so the timer simply runs on.
    if (newState == ExperimentControls::WaitingForStart) {
        m_stoppedTicks = 0;
        StartRefreshing(manual);
    } else if (newState == ExperimentControls::Recording && oldState == ExperimentControls::Stopped) {
        // A run that records without waiting first starts the timer for the measurement only; a
        // score is left as it is.
        if (!m_isScore)
            StartRefreshing(manual);
    } else if (!m_isScore && newState == ExperimentControls::Stopped && IsRefreshTimerRunning()) {
        StopRefreshing();
        // One last redraw, since up to a whole tick of data may have come in after the timer's
        // last refresh.
        UpdateDisplay();
    }
    // The score's timer is not stopped here; counting restarts at zero so that timerEvent gives it
    // the full time from the end of the run.
    if (m_isScore && newState == ExperimentControls::Stopped)
        m_stoppedTicks = 0;
}

void KNDataDigits::StartRefreshing(bool followData)
{
    // While the timer refreshes the digits ten times a second, redrawing
    // them on every block of data as well would only double the work (a
    // manual recording takes a sample at a time and keeps following them).
    StartRefreshTimer();
    SetFollowingBundleData(followData);
}

void KNDataDigits::StopRefreshing()
{
    StopRefreshTimer();
    // With the timer gone, following the data is the way left for later changes to reach the
    // digits.
    SetFollowingBundleData(true);
}

void KNDataDigits::timerEvent(QTimerEvent* event)
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    // Having no experiment control counts as stopped, so the score's polling ends in that case
    // too.
    const bool stopped = !control || int(control->GetState()) == ExperimentControls::Stopped;
    if (m_isScore && IsRefreshTimerRunning() && stopped) {
        // A calculation that never settles must not keep the timer for the
        // whole session.
        if (!GetBundle() || ++m_stoppedTicks > kScorePollTicks) {
            StopRefreshing();
            UpdateDisplay();
            return;
        }
    }
    ZDataDigitsDisplay::timerEvent(event);
}

void KNDataDigits::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setBrush(m_backgroundBrush);
    painter->setPen(m_framePen);
    // Background and frame are all that is painted here; the base's paint is not called.
    painter->drawRect(boundingRect());
    painter->restore();
}

void KNDataDigits::UpdateColorAppearance(bool isPrinterFriendly)
{
    // With another kind of appearance the brush and pen stay as they are and only the text colours
    // below change.
    if (auto* appearance = qobject_cast<KNAppearance*>(IGUIAppearance::Instance())) {
        m_backgroundBrush = appearance->GetBrushB();
        m_framePen = appearance->GetPenB();
    }
    SetTextColor(isPrinterFriendly ? Qt::black : Qt::white);
    if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(GetMeasurementSelector()))
        label->SetTextColor(isPrinterFriendly ? Qt::black : Qt::white);
    GetValueElement()->update();
    GetUnitElement()->update();
    update();
}

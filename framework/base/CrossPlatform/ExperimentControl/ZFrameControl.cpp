/*
 * Places frame adapters and a soft trigger adapter in the input chains of the followed bundles and
 * runs the cycle between them. A firing trigger reaches OnTriggered, which starts a frame in each
 * adapter; as they fill up, OnFrameEnded waits for the last one and starts the timer, and OnTimer
 * arms the trigger again and raises FrameComplete. m_frameAdapters and m_softTriggerAdapter are
 * plain pointers for use, while m_owned decides what is deleted here. A bundle has to be added
 * before it is named as trigger bundle, because TriggerBundle looks it up among the followed ones.
 */
#include "ExperimentControl/ZFrameControl.h"

#include "DataBundles/IBundleDetail.h"
#include "DataBundles/ZFrameAdapter.h"
#include "DataStore/Contracts/IDataSource.h"
#include "ExperimentControl/ConditionSourceAccess.h"
#include "ExperimentControl/ICondition.h"
#include "ExperimentControl/SoftTriggerAdapter.h"

#include <algorithm>

namespace {

constexpr int TimeType = 1002;
constexpr int IndexType = 1006;
// These are adapter types, compared with GetAdapterType, while the two above are source types. The
// numbers coincide, but the two sets are not interchangeable.
constexpr int SelectionAdapterType = 1002;
constexpr int QuickCalculationAdapterType = 1006;

} // namespace

ZFrameControl::ZFrameControl() : m_timer(ZTimer::SingleShot)
{
    // An interval of zero does not mean an immediate call: OnTimer runs when control is back in
    // the event loop.
    m_timer.SetInterval(0);
    m_timer.Elapsed.AddHandler(MakeDelegate(this, &ZFrameControl::OnTimer));
}

ZFrameControl::~ZFrameControl()
{
    // The timer goes first so that it cannot fire into a control that is being taken apart.
    m_timer.Stop();
    m_timer.Elapsed.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnTimer));
    // The loop ends because each RemoveBundle call erases the entry it was given. That needs a
    // bundle to keep the id it had when it was added.
    while (!m_bundles.empty())
        RemoveBundle(m_bundles.begin()->second);
    ForgetTrigger();
}

// The trigger bundle is held by id and looked up each time, so the result is null once the bundle
// is no longer followed, not a stale pointer.
IBundleDetail* ZFrameControl::TriggerBundle() const
{
    const auto found = m_bundles.find(m_triggerBundle);
    return m_triggerBundle.isNull() || found == m_bundles.end() ? nullptr : found->second;
}

QList<IBundleDetail*> ZFrameControl::GetBundles() const
{
    QList<IBundleDetail*> bundles;
    for (const auto& entry : m_bundles)
        bundles.append(entry.second);
    return bundles;
}

// ---- adapters ----

void ZFrameControl::TakeOut(ZDataAdapter* adapter)
{
    if (!adapter)
        return;
    // The adapter is unlinked before anything is deleted, so the chain does not keep a pointer to
    // it.
    adapter->RemoveFromChain();
    const auto owned =
        std::find_if(m_owned.begin(), m_owned.end(),
                     [adapter](const std::unique_ptr<ZDataAdapter>& each) { return each.get() == adapter; });
    // An adapter that was found in the chain but not made here is only unlinked; deleting it is up
    // to its owner.
    if (owned == m_owned.end())
        return;
    // Ownership moves to a local first, so m_owned is already consistent when the adapter is
    // destroyed at the end of this method.
    std::unique_ptr<ZDataAdapter> taken = std::move(*owned);
    m_owned.erase(owned);
    // An adapter that is not removable is let go instead of deleted.
    if (!taken->IsRemovable())
        taken.release();
}

void ZFrameControl::PlaceFrameAdapters(IBundleDetail& bundle)
{
    for (int index = 0; index < bundle.GetInputCount(); ++index) {
        ZDataAdapter* input = bundle.GetInput(index);
        ZData::IDataSource* source = bundle.GetInputDataSource(index);
        if (!input || !source)
            continue;
        // An adapter already in the chain is used again, so an input does not get a second one.
        auto* adapter =
            static_cast<ZFrameAdapter*>(input->FindAdapterOfType(ZFrameAdapter::AdapterType, true));
        if (!adapter) {
            // Values of the time and index columns are shown from the trigger on.
            const int type = ConditionSourceAccess::SourceType(*source);
            // Looks at the adapter next to the chain end: a selection or quick calculation adapter
            // there sets the keep flag of the new frame adapter.
            ZDataAdapter* firstAdapter =
                input->FindChainEnd(true) ? input->FindChainEnd(true)->GetDownstreamAdapter() : nullptr;
            const int firstType = firstAdapter ? firstAdapter->GetAdapterType() : 0;
            const bool keep = firstType == SelectionAdapterType || firstType == QuickCalculationAdapterType;
            auto made = std::make_unique<ZFrameAdapter>(type == TimeType || type == IndexType, keep);
            adapter = made.get();
            // m_owned takes the adapter before it is linked; the raw pointer stays valid because
            // only the unique_ptr moves.
            m_owned.push_back(std::move(made));
            input->AddUpstreamAdapter(adapter);
        }
        // An adapter in this list is already subscribed and set up. Adding the handlers again
        // would call OnFrameEnded twice for one end.
        if (std::find(m_frameAdapters.begin(), m_frameAdapters.end(), adapter) != m_frameAdapters.end())
            continue;
        adapter->DataCollectionEnded.AddHandler(MakeDelegate(this, &ZFrameControl::OnFrameEnded));
        adapter->GoingAway.AddHandler(MakeDelegate(this, &ZFrameControl::OnFrameAdapterGone));
        m_frameAdapters.push_back(adapter);
        // The second extent is the part after the trigger: a pre-trigger length of 2 and a frame
        // length of 10 give (2, 8).
        adapter->SetExtents(m_preTrigger, m_frameLength - m_preTrigger);
    }
}

void ZFrameControl::RemoveFrameAdapters(IBundleDetail& bundle)
{
    for (int index = 0; index < bundle.GetInputCount(); ++index) {
        ZDataAdapter* input = bundle.GetInput(index);
        auto* adapter =
            input ? static_cast<ZFrameAdapter*>(input->FindAdapterOfType(ZFrameAdapter::AdapterType, true))
                  : nullptr;
        if (!adapter)
            continue;
        // The handlers come off before TakeOut, so destroying the adapter does not call back into
        // OnFrameAdapterGone while the same lists are being changed.
        adapter->DataCollectionEnded.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnFrameEnded));
        adapter->GoingAway.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnFrameAdapterGone));
        m_frameAdapters.erase(std::remove(m_frameAdapters.begin(), m_frameAdapters.end(), adapter),
                              m_frameAdapters.end());
        TakeOut(adapter);
    }
}

void ZFrameControl::PlaceSoftTriggerAdapter()
{
    IBundleDetail* bundle = TriggerBundle();
    ZDataAdapter* input = bundle ? bundle->GetInput(m_triggerInput) : nullptr;
    if (!input || !m_trigger)
        return;
    // The control's own adapter goes through RemoveSoftTriggerAdapter, which also drops the
    // trigger subscription; one placed by others is just taken out.
    if (ZDataAdapter* existing = input->FindAdapterOfType(SoftTriggerAdapter::AdapterType, true)) {
        if (existing == m_softTriggerAdapter)
            RemoveSoftTriggerAdapter();
        else
            TakeOut(existing);
    }
    auto adapter = std::make_unique<SoftTriggerAdapter>(*m_trigger);
    m_softTriggerAdapter = adapter.get();
    m_owned.push_back(std::move(adapter));
    m_trigger->ConditionTriggered.AddHandler(MakeDelegate(this, &ZFrameControl::OnTriggered));
    m_softTriggerAdapter->Destroyed.AddHandler(MakeDelegate(this, &ZFrameControl::OnSoftTriggerAdapterGone));
    input->AddUpstreamAdapter(m_softTriggerAdapter);
    // Has to follow the assignment of m_softTriggerAdapter, as ApplySampleCount does nothing
    // without one.
    if (m_frameSampleCount != 0)
        ApplySampleCount(bundle->GetReferenceSamplePeriod());
    // Testing starts last, when the handlers, the chain and the frame window are in place for the
    // first trigger.
    m_softTriggerAdapter->SetTesting(true);
}

void ZFrameControl::RemoveSoftTriggerAdapter()
{
    SoftTriggerAdapter* adapter = m_softTriggerAdapter;
    if (!adapter)
        return;
    // Cleared before the adapter is destroyed, so that OnSoftTriggerAdapterGone would no longer
    // recognise it and return.
    m_softTriggerAdapter = nullptr;
    adapter->Destroyed.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnSoftTriggerAdapterGone));
    if (m_trigger)
        m_trigger->ConditionTriggered.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnTriggered));
    TakeOut(adapter);
}

void ZFrameControl::ForgetTrigger()
{
    // The adapter goes first because its removal unsubscribes from m_trigger, and the bundle
    // lookup below still needs the id. The fields are cleared only after that.
    RemoveSoftTriggerAdapter();
    if (IBundleDetail* bundle = TriggerBundle())
        bundle->AlignmentReset.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnAlignmentReset));
    m_triggerBundle = QUuid();
    m_triggerInput = -1;
    m_trigger = nullptr;
}

void ZFrameControl::ApplyWindow()
{
    for (ZFrameAdapter* adapter : m_frameAdapters)
        adapter->SetExtents(m_preTrigger, m_frameLength - m_preTrigger);
}

void ZFrameControl::ApplySampleCount(double period)
{
    if (!m_softTriggerAdapter || m_frameSampleCount == 0)
        return;
    // Frames counted in samples start at the trigger, without a pre-trigger part. 100 samples at a
    // period of 0.05 give a length of 5; with a period of 0 the count itself, 100, is the length.
    m_preTrigger = 0.0;
    m_frameLength = period > 0.0 ? m_frameSampleCount * period : m_frameSampleCount;
    ApplyWindow();
}

// ---- operations ----

void ZFrameControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        IBundleDetail* trigger = TriggerBundle();
        // Disabling has forgotten the trigger, so SetTriggerBundle must be called again before
        // enabling. Otherwise nothing is placed here, although the control counts as enabled.
        if (!trigger || m_triggerInput < 0 || !m_trigger)
            return;
        for (const auto& entry : m_bundles)
            PlaceFrameAdapters(*entry.second);
        // Passes back the values already held. m_enabled is true by now, so this call goes on to
        // place the soft trigger adapter.
        SetTriggerBundle(trigger, m_triggerInput, m_trigger);
        return;
    }
    for (const auto& entry : m_bundles)
        RemoveFrameAdapters(*entry.second);
    ForgetTrigger();
}

void ZFrameControl::AddBundle(IBundleDetail* bundle)
{
    // A bundle whose id is already followed is ignored, which also prevents a second Deleted
    // subscription.
    if (!bundle || m_bundles.count(bundle->GetBundleId()) != 0)
        return;
    bundle->SetBurstMode(m_frameMode);
    bundle->Deleted.AddHandler(MakeDelegate(this, &ZFrameControl::OnBundleDeleted));
    m_bundles.emplace(bundle->GetBundleId(), bundle);
    if (m_enabled)
        PlaceFrameAdapters(*bundle);
}

void ZFrameControl::RemoveBundle(IBundleDetail* bundle)
{
    if (!bundle)
        return;
    const auto found = m_bundles.find(bundle->GetBundleId());
    // The pointer is compared as well, so a different bundle with the same id does not remove the
    // followed one.
    if (found == m_bundles.end() || found->second != bundle)
        return;
    RemoveFrameAdapters(*bundle);
    // Must come before the erase below: ForgetTrigger finds the bundle through m_bundles to remove
    // its AlignmentReset handler.
    if (bundle->GetBundleId() == m_triggerBundle)
        ForgetTrigger();
    bundle->SetBurstMode(0);
    bundle->Deleted.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnBundleDeleted));
    m_bundles.erase(found);
}

void ZFrameControl::SetTriggerBundle(IBundleDetail* bundle, int input, Conditions::ICondition* trigger)
{
    if (IBundleDetail* previous = TriggerBundle(); previous && previous != bundle)
        previous->AlignmentReset.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnAlignmentReset));
    // Done while m_trigger still holds the old trigger, because that is the one to unsubscribe
    // from.
    if (m_trigger && m_trigger != trigger)
        RemoveSoftTriggerAdapter();
    m_triggerBundle = bundle ? bundle->GetBundleId() : QUuid();
    m_triggerInput = input;
    m_trigger = trigger;
    if (!m_enabled || !bundle)
        return;
    // The sample period matters only when frames are counted in samples, so resets are followed
    // only then.
    if (m_frameSampleCount != 0)
        bundle->AlignmentReset.AddHandler(MakeDelegate(this, &ZFrameControl::OnAlignmentReset));
    PlaceSoftTriggerAdapter();
}

void ZFrameControl::SetTriggerBuffers(double pre, double length)
{
    m_preTrigger = pre;
    // A count of 0 makes ApplySampleCount return early, so a later alignment reset cannot
    // overwrite the lengths given here.
    m_frameSampleCount = 0;
    m_frameLength = length;
    ApplyWindow();
}

void ZFrameControl::SetFrameSampleCount(int count)
{
    m_frameSampleCount = count;
    IBundleDetail* bundle = TriggerBundle();
    // The count is stored even without a trigger bundle and is applied when the soft trigger
    // adapter is placed. A count of 0 leaves the current lengths in force.
    if (count == 0 || !bundle)
        return;
    bundle->AlignmentReset.AddHandler(MakeDelegate(this, &ZFrameControl::OnAlignmentReset));
    ApplySampleCount(bundle->GetReferenceSamplePeriod());
}

void ZFrameControl::SetFrameMode(int mode)
{
    if (mode == m_frameMode)
        return;
    m_frameMode = mode;
    for (const auto& entry : m_bundles)
        entry.second->SetBurstMode(mode);
}

// ---- events ----

void ZFrameControl::OnTriggered(Conditions::ICondition&, Conditions::ZConditionTriggeredEventArgs& args)
{
    const double time = args.GetTriggerTime();
    for (ZFrameAdapter* adapter : m_frameAdapters)
        adapter->StartFrame(time);
}

void ZFrameControl::OnFrameEnded(ZData::IDataRead&)
{
    // Each adapter reports its own end. With three adapters the first two calls return here and
    // the third starts the timer.
    for (ZFrameAdapter* adapter : m_frameAdapters) {
        if (!adapter->IsFrameComplete())
            return;
    }
    m_timer.Start();
}

void ZFrameControl::OnTimer(ZTimer& timer, ZTimerElapsedEventArgs&)
{
    timer.Stop();
    // The adapter may have been taken out between the last frame end and this call. Arming comes
    // before the event, so a handler that removes or replaces the trigger has the last word.
    if (m_softTriggerAdapter)
        m_softTriggerAdapter->SetTesting(true);
    if (FrameComplete.GetHandlerCount() > 0)
        FrameComplete.Raise(*this);
}

void ZFrameControl::OnAlignmentReset(IBundleDetail&, ZAlignmentResetEventArgs& args)
{
    ApplySampleCount(args.GetSamplePeriod());
}

void ZFrameControl::OnBundleDeleted(IBundleDetail& bundle)
{
    // The bundle must still be usable while Deleted is raised, since RemoveBundle reads its id and
    // inputs.
    RemoveBundle(&bundle);
}

void ZFrameControl::OnFrameAdapterGone(ZFrameAdapter& adapter)
{
    m_frameAdapters.erase(std::remove(m_frameAdapters.begin(), m_frameAdapters.end(), &adapter),
                          m_frameAdapters.end());
    // Destroyed by someone else: not deleted here again.
    for (auto& owned : m_owned) {
        if (owned.get() == &adapter)
            owned.release();
    }
    m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), nullptr), m_owned.end());
}

void ZFrameControl::OnSoftTriggerAdapterGone(SoftTriggerAdapter& adapter)
{
    // Notices from an adapter that is no longer the current one change nothing.
    if (&adapter != m_softTriggerAdapter)
        return;
    m_softTriggerAdapter = nullptr;
    if (m_trigger)
        m_trigger->ConditionTriggered.RemoveHandler(MakeDelegate(this, &ZFrameControl::OnTriggered));
    // The adapter is already being destroyed, so ownership is given up without deleting it, and
    // the emptied slots are removed afterwards.
    for (auto& owned : m_owned) {
        if (owned.get() == &adapter)
            owned.release();
    }
    m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), nullptr), m_owned.end());
}

/*
 * Lets a bundle that wraps another one pass input handling through to it. Calls go inward: each
 * method asks GetInnerBundle afresh and forwards when there is one. Without an inner bundle, the
 * number format methods and SetAllInputsStayOnDataSet fall back to ZDataBundle's own behaviour,
 * while the others do nothing or answer with a neutral value. Events come outward: once the relays
 * are attached, the inner bundle's input events are raised again from this bundle, so listeners
 * need not know about the inner one.
 */
#include "DataBundles/ZInnerBundleForwarding.h"

#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"

// ---- the column's binding ---------------------------------------------------------------------

ZData::IDataSource* ZInnerBundleForwarding::GetInputDataSource(int input) const
{
    // The inner bundle may be absent, so callers must be ready for null.
    ZDataBundle* inner = GetInnerBundle();
    return inner ? inner->GetInputDataSource(input) : nullptr;
}

void ZInnerBundleForwarding::ClearInput(int input)
{
    // With no inner bundle the request is dropped; the base class is not asked instead.
    if (ZDataBundle* inner = GetInnerBundle())
        inner->ClearInput(input);
}

bool ZInnerBundleForwarding::ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor)
{
    ZDataBundle* inner = GetInnerBundle();
    // False covers two cases: there is no inner bundle, or the inner one answered false.
    return inner && inner->ApplyAdapterDescriptor(input, descriptor);
}

ZDataToken ZInnerBundleForwarding::GetInputToken(int input) const
{
    ZDataBundle* inner = GetInnerBundle();
    // The stand-alone answer is a default-built token.
    return inner ? inner->GetInputToken(input) : ZDataToken();
}

bool ZInnerBundleForwarding::IsInputUnbound(int input) const
{
    ZDataBundle* inner = GetInnerBundle();
    // A missing inner bundle counts as unbound, so the neutral answer here is true, unlike the
    // other yes-or-no queries that forward.
    return !inner || inner->IsInputUnbound(input);
}

ZData::IDataInfo* ZInnerBundleForwarding::GetInputDataSet(int input) const
{
    ZDataBundle* inner = GetInnerBundle();
    return inner ? inner->GetInputDataSet(input) : nullptr;
}

ZDataToken ZInnerBundleForwarding::GetInputTokenForRun(int input, int run, bool resolve) const
{
    ZDataBundle* inner = GetInnerBundle();
    return inner ? inner->GetInputTokenForRun(input, run, resolve) : ZDataToken();
}

// ---- tracking, bursts, selections, alignment ---------------------------------------------------------

void ZInnerBundleForwarding::SetInputTrackingMode(int input, int mode)
{
    // A mode set while there is no inner bundle is lost; nothing here stores it for a later one.
    if (ZDataBundle* inner = GetInnerBundle())
        inner->SetInputTrackingMode(input, mode);
}

int ZInnerBundleForwarding::GetInputTrackingMode(int input) const
{
    ZDataBundle* inner = GetInnerBundle();
    // The 0 for a missing inner bundle cannot be told apart from an inner bundle that reports mode
    // 0.
    return inner ? inner->GetInputTrackingMode(input) : 0;
}

void ZInnerBundleForwarding::SetAllInputTrackingMode(int mode)
{
    if (ZDataBundle* inner = GetInnerBundle())
        inner->SetAllInputTrackingMode(mode);
}

int ZInnerBundleForwarding::GetAllInputTrackingMode() const
{
    ZDataBundle* inner = GetInnerBundle();
    return inner ? inner->GetAllInputTrackingMode() : 0;
}

void ZInnerBundleForwarding::SetAllInputsStayOnDataSet(bool stay)
{
    // Exactly one side receives the setting. What the base class was given is not handed over here
    // when an inner bundle appears later.
    if (ZDataBundle* inner = GetInnerBundle())
        inner->SetAllInputsStayOnDataSet(stay);
    else
        ZDataBundle::SetAllInputsStayOnDataSet(stay);
}

void ZInnerBundleForwarding::StayOnDataSet(int input)
{
    if (ZDataBundle* inner = GetInnerBundle())
        inner->StayOnDataSet(input);
}

void ZInnerBundleForwarding::TrackLatestDataSet(int input)
{
    if (ZDataBundle* inner = GetInnerBundle())
        inner->TrackLatestDataSet(input);
}

void ZInnerBundleForwarding::SetBurstMode(int mode)
{
    // Not kept when there is no inner bundle, so the owner has to set it again after creating one.
    if (ZDataBundle* inner = GetInnerBundle())
        inner->SetBurstMode(mode);
}

void ZInnerBundleForwarding::SetSelectionScope(const QUuid& scope)
{
    // As with the burst mode, a scope given too early is not remembered here.
    if (ZDataBundle* inner = GetInnerBundle())
        inner->SetSelectionScope(scope);
}

uint32_t ZInnerBundleForwarding::ReadAlignmentMode() const
{
    ZDataBundle* inner = GetInnerBundle();
    // Goes through the inner bundle's GetAlignmentMode, and ApplyAlignmentMode through its
    // SetAlignmentMode, so this bundle holds no mode of its own that could differ.
    return inner ? inner->GetAlignmentMode() : 0;
}

void ZInnerBundleForwarding::ApplyAlignmentMode(uint32_t mode)
{
    if (ZDataBundle* inner = GetInnerBundle())
        inner->SetAlignmentMode(mode);
}

// ---- number format ------------------------------------------------------------------------------

void ZInnerBundleForwarding::SetInputNumberFormatter(int input, const ZNumberFormatter& formatter)
{
    // All five formatter methods choose their side by the same test. Keep them alike: if a setter
    // wrote to the base while a getter asked the inner bundle, a format just set would not be read
    // back.
    if (ZDataBundle* inner = GetInnerBundle())
        inner->SetInputNumberFormatter(input, formatter);
    else
        ZDataBundle::SetInputNumberFormatter(input, formatter);
}

ZNumberFormatter ZInnerBundleForwarding::GetInputNumberFormatter(int input) const
{
    ZDataBundle* inner = GetInnerBundle();
    // The side is chosen at the time of the call, so a formatter stored in the base is no longer
    // the one read once an inner bundle exists.
    return inner ? inner->GetInputNumberFormatter(input) : ZDataBundle::GetInputNumberFormatter(input);
}

ZNumberFormatter ZInnerBundleForwarding::GetInputSourceNumberFormatter(int input) const
{
    ZDataBundle* inner = GetInnerBundle();
    return inner ? inner->GetInputSourceNumberFormatter(input)
                 : ZDataBundle::GetInputSourceNumberFormatter(input);
}

void ZInnerBundleForwarding::ResetInputNumberFormatter(int input)
{
    // Resets one side only; a formatter held by the base class stays there while an inner bundle
    // is present.
    if (ZDataBundle* inner = GetInnerBundle())
        inner->ResetInputNumberFormatter(input);
    else
        ZDataBundle::ResetInputNumberFormatter(input);
}

bool ZInnerBundleForwarding::IsInputUsingDefaultNumberFormat(int input) const
{
    ZDataBundle* inner = GetInnerBundle();
    return inner ? inner->IsInputUsingDefaultNumberFormat(input)
                 : ZDataBundle::IsInputUsingDefaultNumberFormat(input);
}

// ---- relays of the inner bundle's events --------------------------------------------------------

void ZInnerBundleForwarding::StartInnerRelays(ZData::IDataBundle& inner)
{
    // Attaches six relays and leaves out InputDataSetDeleted, which RelayInnerDataSetDeleted adds.
    // Nothing is removed first, so match each call with one StopInnerRelays on the same bundle.
    inner.InputDataSourceDeleted.AddHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerSourceDeleted));
    inner.InputDataSourceRestored.AddHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerSourceRestored));
    inner.InputDataSetFollowed.AddHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerDataSetFollowed));
    inner.InputDataSourceChanged.AddHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerSourceChanged));
    inner.InputDataSetChanged.AddHandler(MakeDelegate(this, &ZInnerBundleForwarding::OnInnerDataSetChanged));
    inner.InputNumberFormatterChanged.AddHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerFormatterChanged));
}

void ZInnerBundleForwarding::StopInnerRelays(ZData::IDataBundle& inner)
{
    // Removal relies on a newly made delegate being equal to the one added, so object and method
    // must be the same pair as in StartInnerRelays. A relay added there needs its removal here.
    inner.InputDataSourceDeleted.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerSourceDeleted));
    inner.InputDataSourceRestored.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerSourceRestored));
    inner.InputDataSetFollowed.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerDataSetFollowed));
    inner.InputDataSourceChanged.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerSourceChanged));
    inner.InputDataSetChanged.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerDataSetChanged));
    inner.InputNumberFormatterChanged.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerFormatterChanged));
    // This relay is taken off too, although StartInnerRelays does not add it. After a stop and a
    // new start, deletions are relayed again only once RelayInnerDataSetDeleted has been called.
    inner.InputDataSetDeleted.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerDataSetDeleted));
}

void ZInnerBundleForwarding::RelayInnerDataSetDeleted(ZData::IDataBundle& inner)
{
    // Once only, however often the column is bound.
    inner.InputDataSetDeleted.RemoveHandler(
        MakeDelegate(this, &ZInnerBundleForwarding::OnInnerDataSetDeleted));
    // Two calls in a row run remove, add, remove, add and leave one handler, so a deletion is not
    // announced twice.
    inner.InputDataSetDeleted.AddHandler(MakeDelegate(this, &ZInnerBundleForwarding::OnInnerDataSetDeleted));
}

void ZInnerBundleForwarding::OnInnerSourceDeleted(ZData::IDataBundle&,
                                                  ZData::ZInputDataSourceDeletedEventArgs& args)
{
    // The inner sender is dropped and the event is raised by this bundle. The arguments pass
    // through untouched, so an input number means the same input in both bundles.
    RaiseInputDataSourceDeleted(args);
}
void ZInnerBundleForwarding::OnInnerSourceChanged(ZData::IDataBundle&,
                                                  ZData::ZInputDataSourceChangedEventArgs& args)
{
    RaiseInputDataSourceChanged(args);
}
void ZInnerBundleForwarding::OnInnerSourceRestored(ZData::IDataBundle&,
                                                   ZData::ZInputDataSourceChangedEventArgs& args)
{
    // Shares its argument type with the source change but must stay a separate event, or listeners
    // could not tell a restored source from a new one.
    RaiseInputDataSourceRestored(args);
}
void ZInnerBundleForwarding::OnInnerDataSetChanged(ZData::IDataBundle&,
                                                   ZData::ZInputDataSetChangedEventArgs& args)
{
    RaiseInputDataSetChanged(args);
}
void ZInnerBundleForwarding::OnInnerDataSetFollowed(ZData::IDataBundle&,
                                                    ZData::ZInputDataSetChangedEventArgs& args)
{
    // Uses the same argument type as OnInnerDataSetChanged; only the event raised tells the two
    // apart, so the handlers must not be swapped.
    RaiseInputDataSetFollowed(args);
}
void ZInnerBundleForwarding::OnInnerDataSetDeleted(ZData::IDataBundle&,
                                                   ZData::ZInputDataSetDeletedEventArgs& args)
{
    // Reached only after RelayInnerDataSetDeleted has attached it.
    RaiseInputDataSetDeleted(args);
}
void ZInnerBundleForwarding::OnInnerFormatterChanged(ZData::IDataBundle&,
                                                     ZData::ZInputNumberFormatterChangedEventArgs& args)
{
    // Covers changes made in the inner bundle; a formatter stored through the base class fallback
    // does not pass here.
    RaiseInputNumberFormatterChanged(args);
}

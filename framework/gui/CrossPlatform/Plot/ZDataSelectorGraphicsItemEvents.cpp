// The measurement label's binding to a bundle input and the data events it
// follows to keep its text current.

#include "Plot/ZDataSelectorGraphicsItemEvents.h"

#include "Plot/ZDataSelectorGraphicsItem.h"

#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceReplacedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Plot/IDataSelectorBundle.h"
#include "Plot/ZDataSelectorBundleReader.h"

#include <QMenu>

namespace {

// Connects a label to one input of a data bundle and turns the events of that bundle, its source
// or data set and the repository into new label text, display flags or signals to the owner.
// SetDataChannel picks a reader, subscribes and composes the first text; the handlers then keep it
// current. All state sits in the label, and the handlers are registered as the label's own
// methods. The m_subscribed fields record what is followed, so a handler that moves a subscription
// must update them, and UnsubscribeEvents must run before a new SubscribeEvents overwrites them.
constexpr int kIndexMeasurementType = 1006;

} // namespace

// ---- binding and events ----

void ZDataSelectorGraphicsItemEvents::SetDataChannel(int channel, ZData::IDataBundle* bundle)
{
    // Comes first because SubscribeEvents below overwrites the records that tell UnsubscribeEvents
    // what to leave.
    m_label.UnsubscribeEvents();
    m_label.m_channel = channel;
    m_label.m_bundle = bundle;
    m_label.m_ownReader.reset();
    m_label.m_reader = nullptr;
    // Unbinding ends here: the channel number is still taken over, and the text stays as it was.
    if (!bundle)
        return;
    // A bundle that implements IDataSelectorBundle is its own reader; for one that doesn't, the
    // label owns a ZDataSelectorBundleReader over it. m_reader never owns, it points to one or the
    // other.
    m_label.m_reader = dynamic_cast<IDataSelectorBundle*>(bundle);
    if (!m_label.m_reader) {
        m_label.m_ownReader = std::make_unique<ZDataSelectorBundleReader>(bundle);
        m_label.m_reader = m_label.m_ownReader.get();
    }
    // Needs m_reader to be set, since SubscribeEvents asks it for the source and the data set.
    m_label.SubscribeEvents();
    // Either measurement or unit selection makes this a measurement label, so the run name is used
    // only when both are off and run selection is on. With all three off the text is left alone.
    if (m_label.m_measurementSelectionEnabled || m_label.m_unitSelectionEnabled) {
        if (ZData::IDataMeasurement* measurement = m_label.m_reader->GetMeasurement(channel)) {
            m_label.SetLabelText(m_label.ComposeLabelText(measurement));
            const int baseUnit = measurement->GetBaseUnit();
            m_label.m_showUnits = baseUnit != -1 && baseUnit != 0 && !measurement->GetUnitName().isEmpty();
        } else {
            m_label.SetLabelText(m_label.GetNoDataText());
        }
    } else if (m_label.m_runSelectionEnabled) {
        ZData::IDataInfo* dataSet = m_label.m_reader->GetDataSet(channel);
        m_label.SetLabelText(dataSet ? dataSet->GetName() : QString());
    }
}

// Adds or removes the three source handlers as one group. A null source is accepted, so callers
// can pass m_subscribedSource unchecked. The caller keeps m_subscribedSource in step, as this
// method doesn't touch it.
void ZDataSelectorGraphicsItemEvents::SetSourceSubscriptions(ZData::IDataSource* source, bool subscribe)
{
    if (!source)
        return;
    // A source may be gone by the time the label leaves it: its events then
    // took themselves off the label's registry.
    if (!subscribe && !m_label.IsRegistered(&source->NameChanged) &&
        !m_label.IsRegistered(&source->DataSourceChanged) && !m_label.IsRegistered(&source->UnitChanged))
        return;
    SetSubscribed(source->NameChanged,
                  MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnSourceNameChanged), subscribe);
    SetSubscribed(source->DataSourceChanged,
                  MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnSourceDisplayChanged), subscribe);
    SetSubscribed(source->UnitChanged,
                  MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnSourceUnitChanged), subscribe);
}

// Works like SetSourceSubscriptions for the two events of a data set: null is ignored, and leaving
// a set on which neither event is still registered does nothing. m_subscribedDataSet is left to
// the caller.
void ZDataSelectorGraphicsItemEvents::SetDataSetSubscriptions(ZData::IDataInfo* dataSet, bool subscribe)
{
    if (!dataSet)
        return;
    if (!subscribe && !m_label.IsRegistered(&dataSet->NameChanged) &&
        !m_label.IsRegistered(&dataSet->SymbolChanged))
        return;
    SetSubscribed(dataSet->NameChanged,
                  MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnDataSetNameChanged), subscribe);
    SetSubscribed(dataSet->SymbolChanged,
                  MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnDataSetSymbolChanged), subscribe);
}

// Follows the bundle and the repository, then at most one of source and data set. Each choice is
// recorded as it is made, because the selection flags and the input's source can change before
// UnsubscribeEvents runs.
void ZDataSelectorGraphicsItemEvents::SubscribeEvents()
{
    if (!m_label.m_bundle)
        return;
    ZData::IDataBundle& bundle = *m_label.m_bundle;
    m_label.m_subscribedBundle = m_label.m_bundle;
    // The delegates name virtual methods of the label, so overrides in a derived label are called.
    // UnsubscribeEvents has to build the same delegates to remove them, so a handler added here
    // needs its counterpart there.
    bundle.InputDataSetChanged.AddHandler(
        MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputDataSetChanged));
    bundle.InputDataSourceChanged.AddHandler(
        MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputDataSourceChanged));
    bundle.InputDataSourceReplaced.AddHandler(
        MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputDataSourceReplaced));
    bundle.BundleDeleted.AddHandler(MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnDataBundleDeleted));
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        m_label.m_subscribedRepository = repository;
        repository->DataSourceReplaced.AddHandler(
            MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnRepositoryDataSourceReplaced));
    }
    ZData::IDataSource* source = m_label.m_reader->GetDataSource(m_label.m_channel);
    if (m_label.m_measurementSelectionEnabled) {
        // Recorded separately because measurement selection can be switched while the label is
        // bound; testing the flag again on leaving could miss this handler.
        m_label.m_subscribedInputUnit = true;
        bundle.InputUnitChanged.AddHandler(
            MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputUnitChanged));
        if (source) {
            m_label.m_subscribedSource = source;
            SetSourceSubscriptions(source, true);
            return;
        }
        // The input has a source even though none could be fetched, so it still counts as a
        // measurement input and the data set is not followed.
        if (m_label.m_reader->HasDataSource(m_label.m_channel))
            return;
    }
    if (m_label.m_runSelectionEnabled && m_label.m_reader->HasDataSetSource(m_label.m_channel)) {
        if (ZData::IDataInfo* dataSet = m_label.m_reader->GetDataSet(m_label.m_channel)) {
            m_label.m_subscribedDataSet = dataSet;
            SetDataSetSubscriptions(dataSet, true);
        }
    }
}

// Works from the m_subscribed records, not from m_bundle or the selection flags, so it undoes what
// was really subscribed. The records are cleared at the end, which makes a second call do nothing.
void ZDataSelectorGraphicsItemEvents::UnsubscribeEvents()
{
    if (ZData::IDataBundle* bundle = m_label.m_subscribedBundle) {
        // BundleDeleted stands for the whole group, as SubscribeEvents adds these handlers
        // together. If it is no longer registered, the bundle is not touched.
        if (m_label.IsRegistered(&bundle->BundleDeleted)) {
            bundle->InputDataSetChanged.RemoveHandler(
                MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputDataSetChanged));
            bundle->InputDataSourceChanged.RemoveHandler(
                MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputDataSourceChanged));
            bundle->InputDataSourceReplaced.RemoveHandler(
                MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputDataSourceReplaced));
            bundle->BundleDeleted.RemoveHandler(
                MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnDataBundleDeleted));
            if (m_label.m_subscribedInputUnit)
                bundle->InputUnitChanged.RemoveHandler(
                    MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnInputUnitChanged));
        }
    }
    if (ZData::IRepository* repository = m_label.m_subscribedRepository) {
        // The stored pointer is compared with the current instance before it is used, so a
        // repository that has since gone or been exchanged is not dereferenced.
        if (repository == ZDataRepository::Instance() &&
            m_label.IsRegistered(&repository->DataSourceReplaced))
            repository->DataSourceReplaced.RemoveHandler(
                MakeDelegate(&m_label, &ZDataSelectorGraphicsItem::OnRepositoryDataSourceReplaced));
    }
    SetSourceSubscriptions(m_label.m_subscribedSource, false);
    SetDataSetSubscriptions(m_label.m_subscribedDataSet, false);
    m_label.m_subscribedBundle = nullptr;
    m_label.m_subscribedRepository = nullptr;
    m_label.m_subscribedInputUnit = false;
    m_label.m_subscribedSource = nullptr;
    m_label.m_subscribedDataSet = nullptr;
}

// Drops the binding but leaves the last text in place. The label's own reader goes too, because it
// was built over the deleted bundle; channel -1 marks the label as unbound for the replacement
// handlers.
void ZDataSelectorGraphicsItemEvents::OnDataBundleDeleted()
{
    m_label.UnsubscribeEvents();
    m_label.m_bundle = nullptr;
    m_label.m_channel = -1;
    m_label.m_ownReader.reset();
    m_label.m_reader = nullptr;
}

void ZDataSelectorGraphicsItemEvents::OnInputDataSetChanged(ZData::ZInputDataSetChangedEventArgs& args)
{
    if (args.GetInputIndex() != m_label.m_channel)
        return;
    // Either side may be null: no old set when the input was empty, no new one when it is being
    // cleared.
    ZData::IDataInfo* oldSet = args.GetOldDataSet() ? args.GetOldDataSet()->GetDataInfo() : nullptr;
    ZData::IDataInfo* newSet = args.GetNewDataSet() ? args.GetNewDataSet()->GetDataInfo() : nullptr;
    if (oldSet) {
        SetDataSetSubscriptions(oldSet, false);
        if (m_label.m_subscribedDataSet == oldSet)
            m_label.m_subscribedDataSet = nullptr;
    }
    // The old set is released before this test, so a label whose run selection was switched off
    // meanwhile doesn't go on following it. Such a label takes neither the new set nor its name.
    if (!m_label.m_runSelectionEnabled)
        return;
    if (newSet) {
        SetDataSetSubscriptions(newSet, true);
        m_label.m_subscribedDataSet = newSet;
        // Custom text wins over the run's name here, but an input left without a data set empties
        // the label in either case.
        m_label.SetLabelText(m_label.m_namingConvention == ZDataSelectorGraphicsItem::CustomText
                                 ? m_label.m_customText
                                 : newSet->GetName());
    } else {
        m_label.SetLabelText(QString());
    }
}

// Moves the source subscription, takes over the new source's display settings and then composes
// the text, in that order, since the text depends on those settings. OnInputDataSourceReplaced
// also calls it with arguments of its own making.
void ZDataSelectorGraphicsItemEvents::OnInputDataSourceChanged(ZData::ZInputDataSourceChangedEventArgs& args)
{
    if (args.GetInputIndex() != m_label.m_channel)
        return;
    ZData::IDataSource* oldSource = args.GetOldSource();
    ZData::IDataSource* newSource = args.GetNewSource();
    if (oldSource) {
        SetSourceSubscriptions(oldSource, false);
        if (m_label.m_subscribedSource == oldSource)
            m_label.m_subscribedSource = nullptr;
    }
    if (m_label.m_measurementSelectionEnabled && newSource) {
        // Leave whatever the label followed before, so that one source is followed.
        SetSourceSubscriptions(m_label.m_subscribedSource, false);
        SetSourceSubscriptions(newSource, true);
        m_label.m_subscribedSource = newSource;
    }
    // A custom text or an owner that ignores source settings keeps the label's present flags.
    // m_keepNamingConvention holds back the convention alone; the other three settings are still
    // copied.
    if (m_label.m_namingConvention != ZDataSelectorGraphicsItem::CustomText && newSource &&
        !m_label.m_ignoreSourceDisplaySettings) {
        if (!m_label.m_keepNamingConvention)
            m_label.SetNamingConvention(newSource->GetNamingConvention());
        m_label.m_showUnits = newSource->GetShowUnits();
        m_label.m_showMeasurementSymbol = newSource->GetShowMeasurementSymbol();
        // The source asks and the label may refuse: a source that shows the name on a label that
        // doesn't allow it gives false.
        m_label.m_showChannelIDName = newSource->GetShowChannelIDName() && m_label.m_allowChannelIDName;
    }
    // Also runs when the input has lost its source, so ComposeLabelText is called with null in
    // that case.
    m_label.SetLabelText(m_label.ComposeLabelText(newSource));
}

void ZDataSelectorGraphicsItemEvents::OnInputDataSourceReplaced(
    ZData::IDataBundle& sender, ZData::ZInputDataSourceReplacedEventArgs& args)
{
    // With forwarding off, a new source on the label's own input is treated as an ordinary source
    // change, through the label's virtual handler. Other cases go on to the signal below, where
    // the owner decides and the label's binding stays as it is.
    if (!m_label.m_forwardReplacements && args.GetNewSource() && args.GetInputIndex() == m_label.m_channel) {
        ZData::ZInputDataSourceChangedEventArgs changed(args.GetInputIndex(), args.GetNewSource(),
                                                        args.GetOldSource());
        m_label.OnInputDataSourceChanged(sender, changed);
        return;
    }
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!m_label.m_bundle || !repository || !args.GetNewSource() || !args.GetOldSource())
        return;
    // Both sources are looked up again by EUID, so the signal is sent only when the repository
    // knows the two of them.
    ZData::IDataSource* newSource = repository->FindDataSource(args.GetNewSource()->GetEUID());
    ZData::IDataSource* oldSource = repository->FindDataSource(args.GetOldSource()->GetEUID());
    if (newSource && oldSource && m_label.m_channel != -1) {
        // Local copies, because the signal passes its tokens by non-const reference.
        ZDataToken newToken = newSource->GetDataToken();
        ZDataToken oldToken = oldSource->GetDataToken();
        emit m_label.ReplaceMeasurement(&m_label, newToken, oldToken, args.GetFlag());
    }
}

// Does two separate things when forwarding is on: offers the owner the replacement of an added
// measurement, and moves the check mark in the main menu. The menu is updated even if no signal
// was sent.
void ZDataSelectorGraphicsItemEvents::OnRepositoryDataSourceReplaced(
    ZData::ZDataSourceReplacedEventArgs& args)
{
    if (!m_label.m_forwardReplacements)
        return;
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    ZData::IDataSource* oldSource = repository->FindDataSource(args.GetOldEUID());
    ZData::IDataSource* newSource = repository->FindDataSource(args.GetNewEUID());
    ZData::IDataSource* current = m_label.ChannelSource();
    // The new source must have a unit convertible to that of the source the label shows now; the
    // old source's unit is not looked at.
    if (oldSource && newSource && m_label.m_channel != -1 && current &&
        ZUnitRegistry::AreConvertible(m_label.CurrentUnit(current), m_label.CurrentUnit(newSource))) {
        ZDataToken newToken = newSource->GetDataToken();
        ZDataToken oldToken = oldSource->GetDataToken();
        emit m_label.ReplaceAddedMeasurement(&m_label, newToken, oldToken, args.GetFlag());
    }
    const QString oldText = args.GetOldEUID().toString();
    const QString newText = args.GetNewEUID().toString();
    for (QAction* action : m_label.m_mainMenu->actions()) {
        // Measurement entries are matched by the EUID text in their data, so an action with data
        // of another type is skipped.
        if (action->data().type() != QVariant::String)
            continue;
        const QString text = action->data().toString();
        // Keeps setChecked from sending toggled, which would look like a pick by the user. The
        // earlier blocking state is put back afterwards, not simply cleared.
        const bool blocked = action->blockSignals(true);
        if (text == oldText)
            action->setChecked(false);
        else if (text == newText)
            action->setChecked(true);
        action->blockSignals(blocked);
    }
}

void ZDataSelectorGraphicsItemEvents::OnSourceNameChanged(ZData::IDataSource& sender,
                                                          ZData::ZNameChangedEventArgs& args)
{
    // A source has a name for each convention; a label showing the long name, for instance,
    // ignores a change to a name of another kind.
    if (args.GetNameKind() == m_label.m_namingConvention)
        m_label.SetLabelText(m_label.ComposeLabelText(&sender));
}

void ZDataSelectorGraphicsItemEvents::OnSourceDisplayChanged(ZData::IDataSource& sender)
{
    // Of the source's display settings, this event refreshes only the channel ID name; the
    // convention, unit and symbol flags keep their values.
    m_label.m_showChannelIDName = sender.GetShowChannelIDName() && m_label.m_allowChannelIDName;
    m_label.SetLabelText(m_label.ComposeLabelText(&sender));
}

void ZDataSelectorGraphicsItemEvents::OnInputUnitChanged(ZData::ZInputUnitChangedEventArgs& args)
{
    ZData::IDataSource* source = m_label.ChannelSource();
    if (args.GetInputIndex() != m_label.m_channel || !source)
        return;
    const int unit = args.GetNewUnit();
    // Every condition must hold for the unit to show: unit -1 or 0 hides it, and so does an empty
    // unit name, a source of type kIndexMeasurementType, a source that hides units, or a label
    // that ignores source settings. The flag is set before the text is composed because
    // ComposeLabelText reads it.
    m_label.m_showUnits = unit != -1 && source->GetDataSourceType() != kIndexMeasurementType &&
                          !m_label.m_reader->GetUnitName(m_label.m_channel).isEmpty() && unit != 0 &&
                          source->GetShowUnits() && !m_label.m_ignoreSourceDisplaySettings;
    m_label.SetLabelText(m_label.ComposeLabelText(source));
}

void ZDataSelectorGraphicsItemEvents::OnSourceUnitChanged(ZData::IDataSource& sender,
                                                          ZData::ZUnitChangedEventArgs& args)
{
    const int unit = args.GetNewUnit();
    // Here the unit number, the reader and its unit name decide; the source's own show-units
    // setting is not asked, unlike in OnInputUnitChanged. Without a reader the unit is hidden.
    m_label.m_showUnits = unit != -1 && m_label.m_reader &&
                          !m_label.m_reader->GetUnitName(m_label.m_channel).isEmpty() && unit != 0;
    m_label.SetLabelText(m_label.ComposeLabelText(&sender));
}

void ZDataSelectorGraphicsItemEvents::OnDataSetNameChanged(ZData::ZDataSetNameChangedEventArgs& args)
{
    // The name is taken from the event itself, and only by a label set to show the data set's
    // name.
    if (m_label.m_showDataSetName)
        m_label.SetLabelText(args.GetName());
}

void ZDataSelectorGraphicsItemEvents::OnDataSetSymbolChanged()
{
    // The symbol is painted beside the text and isn't part of it, so a repaint is enough and the
    // text is not composed again.
    m_label.update();
}

// Only stores the reference; nothing is followed until SetDataChannel. The label owns this object,
// so the reference stays valid for its lifetime.
ZDataSelectorGraphicsItemEvents::ZDataSelectorGraphicsItemEvents(ZDataSelectorGraphicsItem& owner)
    : m_label(owner)
{
}

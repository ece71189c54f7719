// The measurement label's binding to a bundle input and the data events it
// follows to keep its text current.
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

constexpr int kIndexMeasurementType = 1006;

} // namespace

// ---- binding and events ----

void ZDataSelectorGraphicsItem::SetDataChannel(int channel, ZData::IDataBundle* bundle)
{
    UnsubscribeEvents();
    m_channel = channel;
    m_bundle = bundle;
    m_ownReader.reset();
    m_reader = nullptr;
    if (!bundle)
        return;
    m_reader = dynamic_cast<IDataSelectorBundle*>(bundle);
    if (!m_reader) {
        m_ownReader = std::make_unique<ZDataSelectorBundleReader>(bundle);
        m_reader = m_ownReader.get();
    }
    SubscribeEvents();
    if (m_measurementSelectionEnabled || m_unitSelectionEnabled) {
        if (ZData::IDataMeasurement* measurement = m_reader->GetMeasurement(channel)) {
            SetLabelText(ComposeLabelText(measurement));
            const int baseUnit = measurement->GetBaseUnit();
            m_showUnits = baseUnit != -1 && baseUnit != 0 && !measurement->GetUnitName().isEmpty();
        } else {
            SetLabelText(GetNoDataText());
        }
    } else if (m_runSelectionEnabled) {
        ZData::IDataInfo* dataSet = m_reader->GetDataSet(channel);
        SetLabelText(dataSet ? dataSet->GetName() : QString());
    }
}

void ZDataSelectorGraphicsItem::SetSourceSubscriptions(ZData::IDataSource* source, bool subscribe)
{
    if (!source)
        return;
    // A source may be gone by the time the label leaves it: its events then
    // took themselves off the label's registry.
    if (!subscribe && !IsRegistered(&source->NameChanged) && !IsRegistered(&source->DataSourceChanged) &&
        !IsRegistered(&source->UnitChanged))
        return;
    SetSubscribed(source->NameChanged, MakeDelegate(this, &ZDataSelectorGraphicsItem::OnSourceNameChanged),
                  subscribe);
    SetSubscribed(source->DataSourceChanged,
                  MakeDelegate(this, &ZDataSelectorGraphicsItem::OnSourceDisplayChanged), subscribe);
    SetSubscribed(source->UnitChanged, MakeDelegate(this, &ZDataSelectorGraphicsItem::OnSourceUnitChanged),
                  subscribe);
}

void ZDataSelectorGraphicsItem::SetDataSetSubscriptions(ZData::IDataInfo* dataSet, bool subscribe)
{
    if (!dataSet)
        return;
    if (!subscribe && !IsRegistered(&dataSet->NameChanged) && !IsRegistered(&dataSet->SymbolChanged))
        return;
    SetSubscribed(dataSet->NameChanged, MakeDelegate(this, &ZDataSelectorGraphicsItem::OnDataSetNameChanged),
                  subscribe);
    SetSubscribed(dataSet->SymbolChanged,
                  MakeDelegate(this, &ZDataSelectorGraphicsItem::OnDataSetSymbolChanged), subscribe);
}

void ZDataSelectorGraphicsItem::SubscribeEvents()
{
    if (!m_bundle)
        return;
    ZData::IDataBundle& bundle = *m_bundle;
    m_subscribedBundle = m_bundle;
    bundle.InputDataSetChanged.AddHandler(
        MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputDataSetChanged));
    bundle.InputDataSourceChanged.AddHandler(
        MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputDataSourceChanged));
    bundle.InputDataSourceReplaced.AddHandler(
        MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputDataSourceReplaced));
    bundle.BundleDeleted.AddHandler(MakeDelegate(this, &ZDataSelectorGraphicsItem::OnDataBundleDeleted));
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        m_subscribedRepository = repository;
        repository->DataSourceReplaced.AddHandler(
            MakeDelegate(this, &ZDataSelectorGraphicsItem::OnRepositoryDataSourceReplaced));
    }
    ZData::IDataSource* source = m_reader->GetDataSource(m_channel);
    if (m_measurementSelectionEnabled) {
        m_subscribedInputUnit = true;
        bundle.InputUnitChanged.AddHandler(
            MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputUnitChanged));
        if (source) {
            m_subscribedSource = source;
            SetSourceSubscriptions(source, true);
            return;
        }
        if (m_reader->HasDataSource(m_channel))
            return;
    }
    if (m_runSelectionEnabled && m_reader->HasDataSetSource(m_channel)) {
        if (ZData::IDataInfo* dataSet = m_reader->GetDataSet(m_channel)) {
            m_subscribedDataSet = dataSet;
            SetDataSetSubscriptions(dataSet, true);
        }
    }
}

void ZDataSelectorGraphicsItem::UnsubscribeEvents()
{
    if (ZData::IDataBundle* bundle = m_subscribedBundle) {
        if (IsRegistered(&bundle->BundleDeleted)) {
            bundle->InputDataSetChanged.RemoveHandler(
                MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputDataSetChanged));
            bundle->InputDataSourceChanged.RemoveHandler(
                MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputDataSourceChanged));
            bundle->InputDataSourceReplaced.RemoveHandler(
                MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputDataSourceReplaced));
            bundle->BundleDeleted.RemoveHandler(
                MakeDelegate(this, &ZDataSelectorGraphicsItem::OnDataBundleDeleted));
            if (m_subscribedInputUnit)
                bundle->InputUnitChanged.RemoveHandler(
                    MakeDelegate(this, &ZDataSelectorGraphicsItem::OnInputUnitChanged));
        }
    }
    if (ZData::IRepository* repository = m_subscribedRepository) {
        if (repository == ZDataRepository::Instance() && IsRegistered(&repository->DataSourceReplaced))
            repository->DataSourceReplaced.RemoveHandler(
                MakeDelegate(this, &ZDataSelectorGraphicsItem::OnRepositoryDataSourceReplaced));
    }
    SetSourceSubscriptions(m_subscribedSource, false);
    SetDataSetSubscriptions(m_subscribedDataSet, false);
    m_subscribedBundle = nullptr;
    m_subscribedRepository = nullptr;
    m_subscribedInputUnit = false;
    m_subscribedSource = nullptr;
    m_subscribedDataSet = nullptr;
}

void ZDataSelectorGraphicsItem::OnDataBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    UnsubscribeEvents();
    m_bundle = nullptr;
    m_channel = -1;
    m_ownReader.reset();
    m_reader = nullptr;
}

void ZDataSelectorGraphicsItem::OnInputDataSetChanged(ZData::IDataBundle&,
                                                      ZData::ZInputDataSetChangedEventArgs& args)
{
    if (args.GetInputIndex() != m_channel)
        return;
    ZData::IDataInfo* oldSet = args.GetOldDataSet() ? args.GetOldDataSet()->GetDataInfo() : nullptr;
    ZData::IDataInfo* newSet = args.GetNewDataSet() ? args.GetNewDataSet()->GetDataInfo() : nullptr;
    if (oldSet) {
        SetDataSetSubscriptions(oldSet, false);
        if (m_subscribedDataSet == oldSet)
            m_subscribedDataSet = nullptr;
    }
    if (!m_runSelectionEnabled)
        return;
    if (newSet) {
        SetDataSetSubscriptions(newSet, true);
        m_subscribedDataSet = newSet;
        SetLabelText(m_namingConvention == CustomText ? m_customText : newSet->GetName());
    } else {
        SetLabelText(QString());
    }
}

void ZDataSelectorGraphicsItem::OnInputDataSourceChanged(ZData::IDataBundle&,
                                                         ZData::ZInputDataSourceChangedEventArgs& args)
{
    if (args.GetInputIndex() != m_channel)
        return;
    ZData::IDataSource* oldSource = args.GetOldSource();
    ZData::IDataSource* newSource = args.GetNewSource();
    if (oldSource) {
        SetSourceSubscriptions(oldSource, false);
        if (m_subscribedSource == oldSource)
            m_subscribedSource = nullptr;
    }
    if (m_measurementSelectionEnabled && newSource) {
        // Leave whatever the label followed before, so that one source is followed.
        SetSourceSubscriptions(m_subscribedSource, false);
        SetSourceSubscriptions(newSource, true);
        m_subscribedSource = newSource;
    }
    if (m_namingConvention != CustomText && newSource && !m_ignoreSourceDisplaySettings) {
        if (!m_keepNamingConvention)
            SetNamingConvention(newSource->GetNamingConvention());
        m_showUnits = newSource->GetShowUnits();
        m_showMeasurementSymbol = newSource->GetShowMeasurementSymbol();
        m_showChannelIDName = newSource->GetShowChannelIDName() && m_allowChannelIDName;
    }
    SetLabelText(ComposeLabelText(newSource));
}

void ZDataSelectorGraphicsItem::OnInputDataSourceReplaced(ZData::IDataBundle& sender,
                                                          ZData::ZInputDataSourceReplacedEventArgs& args)
{
    if (!m_forwardReplacements && args.GetNewSource() && args.GetInputIndex() == m_channel) {
        ZData::ZInputDataSourceChangedEventArgs changed(args.GetInputIndex(), args.GetNewSource(),
                                                        args.GetOldSource());
        OnInputDataSourceChanged(sender, changed);
        return;
    }
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!m_bundle || !repository || !args.GetNewSource() || !args.GetOldSource())
        return;
    ZData::IDataSource* newSource = repository->FindDataSource(args.GetNewSource()->GetEUID());
    ZData::IDataSource* oldSource = repository->FindDataSource(args.GetOldSource()->GetEUID());
    if (newSource && oldSource && m_channel != -1) {
        ZDataToken newToken = newSource->GetDataToken();
        ZDataToken oldToken = oldSource->GetDataToken();
        emit ReplaceMeasurement(this, newToken, oldToken, args.GetFlag());
    }
}

void ZDataSelectorGraphicsItem::OnRepositoryDataSourceReplaced(ZData::IRepository&,
                                                               ZData::ZDataSourceReplacedEventArgs& args)
{
    if (!m_forwardReplacements)
        return;
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return;
    ZData::IDataSource* oldSource = repository->FindDataSource(args.GetOldEUID());
    ZData::IDataSource* newSource = repository->FindDataSource(args.GetNewEUID());
    ZData::IDataSource* current = ChannelSource();
    if (oldSource && newSource && m_channel != -1 && current &&
        ZUnitRegistry::AreConvertible(CurrentUnit(current), CurrentUnit(newSource))) {
        ZDataToken newToken = newSource->GetDataToken();
        ZDataToken oldToken = oldSource->GetDataToken();
        emit ReplaceAddedMeasurement(this, newToken, oldToken, args.GetFlag());
    }
    const QString oldText = args.GetOldEUID().toString();
    const QString newText = args.GetNewEUID().toString();
    for (QAction* action : m_mainMenu->actions()) {
        if (action->data().type() != QVariant::String)
            continue;
        const QString text = action->data().toString();
        const bool blocked = action->blockSignals(true);
        if (text == oldText)
            action->setChecked(false);
        else if (text == newText)
            action->setChecked(true);
        action->blockSignals(blocked);
    }
}

void ZDataSelectorGraphicsItem::OnSourceNameChanged(ZData::IDataSource& sender,
                                                    ZData::ZNameChangedEventArgs& args)
{
    if (args.GetNameKind() == m_namingConvention)
        SetLabelText(ComposeLabelText(&sender));
}

void ZDataSelectorGraphicsItem::OnSourceDisplayChanged(ZData::IDataSource& sender)
{
    m_showChannelIDName = sender.GetShowChannelIDName() && m_allowChannelIDName;
    SetLabelText(ComposeLabelText(&sender));
}

void ZDataSelectorGraphicsItem::OnInputUnitChanged(ZData::IDataBundle&,
                                                   ZData::ZInputUnitChangedEventArgs& args)
{
    ZData::IDataSource* source = ChannelSource();
    if (args.GetInputIndex() != m_channel || !source)
        return;
    const int unit = args.GetNewUnit();
    m_showUnits = unit != -1 && source->GetDataSourceType() != kIndexMeasurementType &&
                  !m_reader->GetUnitName(m_channel).isEmpty() && unit != 0 && source->GetShowUnits() &&
                  !m_ignoreSourceDisplaySettings;
    SetLabelText(ComposeLabelText(source));
}

void ZDataSelectorGraphicsItem::OnSourceUnitChanged(ZData::IDataSource& sender,
                                                    ZData::ZUnitChangedEventArgs& args)
{
    const int unit = args.GetNewUnit();
    m_showUnits = unit != -1 && m_reader && !m_reader->GetUnitName(m_channel).isEmpty() && unit != 0;
    SetLabelText(ComposeLabelText(&sender));
}

void ZDataSelectorGraphicsItem::OnDataSetNameChanged(ZData::IDataInfo&,
                                                     ZData::ZDataSetNameChangedEventArgs& args)
{
    if (m_showDataSetName)
        SetLabelText(args.GetName());
}

void ZDataSelectorGraphicsItem::OnDataSetSymbolChanged(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs&)
{
    update();
}

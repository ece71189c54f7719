// The popup menus of the measurement label: what a click offers and what a
// pick makes the label ask of its owner.

#include "Plot/ZDataSelectorGraphicsItemMenus.h"

#include "Plot/ZDataSelectorGraphicsItem.h"

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSummary.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Plot/IDataSelectorBundle.h"
#include "Plot/ZDataSymbolRenderer.h"

#include <QMenu>
#include <QSignalMapper>
#include <QWidgetAction>
#include <QtDebug>

namespace {

// Fills the label's popup menus from the repository's data summary or the measurement's run list,
// and turns a pick into a signal to the owner. PopulateMenu empties the main menu and refills it
// by zone; AddExtraMenuOptions must run after it, or the submenu it inserts is taken out again.
// Each action is mapped to an id in text form, and the slots look the id up again when it is
// picked, so no source pointer is kept while a menu is open. The label's data is not changed here:
// the slots only emit requests carrying a token.
constexpr int kColumnKind = 11;
constexpr int kHiddenRunGroup = 1536;
constexpr int kRunListingMode = 5;

// Qt menus read a single ampersand as the mark of a shortcut letter, so "R&D" has to be passed as
// "R&&D" to show as written.
QString EscapeAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// The label's own definition wins over the external one when its flag is set. A missing repository
// also gives false, and the callers then leave their menu without entries.
bool ZDataSelectorGraphicsItemMenus::BuildSummary(ZDataSummary& summary) const
{
    const ZDataSummaryDefinition* definition = m_label.m_useOwnSummaryDefinition
                                                   ? &m_label.m_summaryDefinition
                                                   : m_label.m_externalSummaryDefinition;
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!definition || !repository)
        return false;
    repository->FillDataSummary(summary, *definition, 0, 1, m_label.m_genericTypeFilter,
                                m_label.m_summaryFilter, QList<int>());
    return true;
}

void ZDataSelectorGraphicsItemMenus::PopulateMenu()
{
    if (!m_label.m_mainMenu) {
        m_label.Warn(__LINE__, " - No menu is set on the data selector");
        return;
    }
    // Cleared before the signal asks for the list anew, so that ids from the last click leave no
    // stale ticks. The request goes out before any item that reads the list is built.
    m_label.m_connectedDataSources.clear();
    emit m_label.RequestConnectedDataSources(&m_label);
    // The fill methods connect the mappers on every click. Without this disconnect a second click
    // would leave two connections, and one pick would emit its request twice.
    QObject::disconnect(m_label.m_menuMapper, nullptr, nullptr, nullptr);
    QObject::disconnect(m_label.m_addMeasurementMapper, nullptr, nullptr, nullptr);
    if (m_label.m_addMeasurementSubmenu)
        m_label.m_mainMenu->removeAction(m_label.m_addMeasurementSubmenu->menuAction());
    // Deletes the actions the menu owns. The submenu's action was taken out just before, as the
    // submenu is reused and inserted again by AddExtraMenuOptions. In a zone other than the two
    // below the menu stays empty.
    m_label.m_mainMenu->clear();
    if (m_label.m_zone == ZDataSelectorGraphicsItem::RunZone)
        PopulateMenuWithRuns();
    else if (m_label.m_zone == ZDataSelectorGraphicsItem::MeasurementZone)
        m_label.PopulateMeasurementMenu();
}

// Walks the summary two levels deep, groups and then their entries. Null groups and entries
// without a column are passed over.
void ZDataSelectorGraphicsItemMenus::PopulateMeasurementMenu()
{
    ZDataSummary summary;
    if (!BuildSummary(summary))
        return;
    IDataSelectorBundle* reader = m_label.Reader();
    const ZDataToken current = reader ? reader->GetToken(m_label.m_channel) : ZDataToken();
    for (int g = 0; g < summary.GetChildCount(); ++g) {
        const ZDataSummary* group = summary.ChildSummary(g);
        for (int e = 0; group && e < group->GetChildCount(); ++e) {
            const ZDataSummary* entry = group->ChildSummary(e);
            ZData::IDataSource* source = entry ? entry->GetColumn() : nullptr;
            if (!source)
                continue;
            const QString text = JoinNameAndUnit(EscapeAmpersands(source->GetLongName()),
                                                 source->GetUnitName(), m_label.m_wrapText);
            auto* action = new QAction(text, m_label.m_mainMenu);
            action->setCheckable(true);
            action->setChecked(source->GetEUID() == current.GetEUID());
            action->setData(source->GetEUID().toString());
            m_label.m_mainMenu->addAction(action);
            m_label.connect(action, &QAction::triggered, m_label.m_menuMapper,
                            QOverload<>::of(&QSignalMapper::map));
            // The mapper hands this text to SlotChangeMeasurement, which turns it back into an id.
            m_label.m_menuMapper->setMapping(action, source->GetEUID().toString());
        }
    }
    // Connected once after the loop, since the mapper serves all the entries; inside it, each
    // entry would add another call per pick.
    m_label.connect(m_label.m_menuMapper, &QSignalMapper::mappedString, &m_label,
                    &ZDataSelectorGraphicsItem::SlotChangeMeasurement);
}

void ZDataSelectorGraphicsItemMenus::PopulateMenuWithRuns()
{
    if (!m_label.m_bundle) {
        m_label.Warn(__LINE__, " - Data Channel not set.");
        return;
    }
    ZData::IDataMeasurement* measurement = m_label.m_reader->GetMeasurement(m_label.m_channel);
    if (!measurement)
        return;
    const ZData::IDataInfo* currentSet = m_label.m_reader->GetDataSet(m_label.m_channel);
    // A null id when no run is bound, so that the comparison in the loop needs no null check of
    // its own.
    const QUuid currentId = currentSet ? currentSet->GetDataSetID() : QUuid();
    QList<ZData::IDataInfo*> dataSets;
    measurement->GetDataSets(dataSets, kRunListingMode);
    for (ZData::IDataInfo* dataSet : dataSets) {
        if (!dataSet) {
            m_label.Warn(__LINE__, " - Null found in data set list while building menu.");
            continue;
        }
        if (dataSet->GetDataGroup() == kHiddenRunGroup)
            continue;
        auto* action = new QAction(dataSet->GetName(), m_label.m_mainMenu);
        const ZDataSymbol* symbol = dataSet->GetSymbol();
        // A run without a symbol gets a default one, and the icon is set only if that yields a
        // renderer.
        ZDataSymbolRenderer renderer(symbol ? *symbol : ZDataSymbol());
        if (renderer.GetRenderer())
            action->setIcon(renderer.GetIcon());
        m_label.m_mainMenu->addAction(action);
        // Only the current run is made checkable, so the other entries carry no check mark at all.
        if (dataSet->GetDataSetID() == currentId) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        action->setData(dataSet->GetDataSetID().toString());
        m_label.connect(action, &QAction::triggered, m_label.m_menuMapper,
                        QOverload<>::of(&QSignalMapper::map));
        m_label.m_menuMapper->setMapping(action, dataSet->GetDataSetID().toString());
    }
    m_label.connect(m_label.m_menuMapper, &QSignalMapper::mappedString, &m_label,
                    &ZDataSelectorGraphicsItem::SlotChangeDataSet);
}

// The submenu is offered in the measurement zone alone, and only when it is enabled and both the
// submenu and its list exist.
void ZDataSelectorGraphicsItemMenus::AddExtraMenuOptions()
{
    if (!m_label.m_addMeasurementMenuEnabled || !m_label.m_addMeasurementSubmenu ||
        !m_label.m_addMeasurementList || m_label.m_zone != ZDataSelectorGraphicsItem::MeasurementZone)
        return;
    PopulateAddMeasurementMenu();
    // Must follow the fill above, because an empty list is what greys the submenu out.
    m_label.m_addMeasurementSubmenu->setEnabled(m_label.HasDataSource(m_label.m_channel) &&
                                                !m_label.m_addMeasurementList->actions().isEmpty());
    const QList<QAction*> actions = m_label.m_mainMenu->actions();
    // The submenu goes to the top; insertMenu needs an action to stand before, so an empty menu
    // takes addMenu instead.
    if (actions.isEmpty())
        m_label.m_mainMenu->addMenu(m_label.m_addMeasurementSubmenu);
    else
        m_label.m_mainMenu->insertMenu(actions.first(), m_label.m_addMeasurementSubmenu);
}

void ZDataSelectorGraphicsItemMenus::PopulateAddMeasurementMenu()
{
    if (!m_label.m_bundle || !m_label.m_addMeasurementList)
        return;
    // The list's action is taken out first and put back by the last line, so each early return
    // below leaves the submenu without a list.
    m_label.m_addMeasurementSubmenu->removeAction(m_label.m_addMeasurementListAction);
    m_label.m_addMeasurementList->clear();
    ZDataSummary summary;
    if (!BuildSummary(summary))
        return;
    ZData::IDataSource* current = m_label.m_reader->GetDataSource(m_label.m_channel);
    if (!current)
        return;
    const ZDataToken token = m_label.m_reader->GetToken(m_label.m_channel);
    for (int g = 0; g < summary.GetChildCount(); ++g) {
        const ZDataSummary* group = summary.ChildSummary(g);
        for (int e = 0; group && e < group->GetChildCount(); ++e) {
            const ZDataSummary* entry = group->ChildSummary(e);
            if (!entry)
                continue;
            const int kind = entry->GetKind();
            // An entry is either a column itself or, for kinds 6 to 9, a group whose children are
            // columns. Kind 7 gives byName true and kind 6 gives false; other kinds are passed
            // over.
            if (kind == kColumnKind) {
                if (ZData::IDataSource* source = entry->GetColumn())
                    AddMeasurementMenuItem(current, source, token, true);
            } else if (kind >= 6 && kind <= 9) {
                // Video and index groups (6, 9) match by unit only.
                const bool byName = kind == 7 || kind == 8;
                for (int c = 0; c < entry->GetChildCount(); ++c) {
                    const ZDataSummary* column = entry->ChildSummary(c);
                    if (ZData::IDataSource* source = column ? column->GetColumn() : nullptr)
                        AddMeasurementMenuItem(current, source, token, byName);
                }
            }
        }
    }
    // Relies on PopulateMenu having disconnected this mapper. Filling the list twice in between
    // would make one pick call the slot twice.
    m_label.connect(m_label.m_addMeasurementMapper, &QSignalMapper::mappedString, &m_label,
                    &ZDataSelectorGraphicsItem::SlotAddMeasurement);
    // A list of one entry counts as no choice: it is emptied, and AddExtraMenuOptions then
    // disables the submenu. Two entries are kept.
    if (m_label.m_addMeasurementList->actions().size() < 2)
        m_label.m_addMeasurementList->clear();
    m_label.m_addMeasurementSubmenu->addAction(m_label.m_addMeasurementListAction);
}

void ZDataSelectorGraphicsItemMenus::AddMeasurementMenuItem(ZData::IDataSource* current,
                                                            ZData::IDataSource* candidate,
                                                            const ZDataToken& token, bool allowUnitNameMatch)
{
    // A candidate qualifies if its unit converts to the current one and the generic types are
    // equal. Failing that, where the caller allows it, two special units qualify when their unit
    // names are the same, whatever the generic types.
    const int currentUnit = m_label.CurrentUnit(current);
    const int candidateUnit = m_label.CurrentUnit(candidate);
    bool qualifies = ZUnitRegistry::AreConvertible(candidateUnit, currentUnit) &&
                     candidate->GetGenericType() == current->GetGenericType();
    if (!qualifies && allowUnitNameMatch)
        qualifies = ZUnitRegistry::IsSpecialUnit(candidateUnit) &&
                    ZUnitRegistry::IsSpecialUnit(currentUnit) &&
                    candidate->GetUnitName() == current->GetUnitName();
    if (!qualifies)
        return;
    QAction* action = CreateMeasurementAction(
        candidate, token, true, candidate->GetDataSourceType() == m_label.kSensorMeasurementType,
        m_label.m_addMeasurementList);
    // Replaces the tick CreateMeasurementAction set. There the current source is ticked as well;
    // here only membership in the connected list counts.
    action->setChecked(m_label.m_connectedDataSources.contains(candidate->GetEUID()));
    m_label.connect(action, &QAction::triggered, m_label.m_addMeasurementMapper,
                    QOverload<>::of(&QSignalMapper::map));
    // The mapping is also read backwards: SlotAddMeasurement finds the action again from this
    // text.
    m_label.m_addMeasurementMapper->setMapping(action, candidate->GetEUID().toString());
    m_label.m_addMeasurementList->addAction(action);
}

QAction* ZDataSelectorGraphicsItemMenus::CreateMeasurementAction(ZData::IDataSource* measurement,
                                                                 const ZDataToken& token,
                                                                 bool withChannelIDName, bool isSensor,
                                                                 QWidget* parent)
{
    // The flags add up as bits: 4 is always set, 1 asks for the channel id name and 8 for the
    // symbol, so a measurement with both gives 4 + 1 + 8 = 13.
    int flags = withChannelIDName && measurement->GetShowChannelIDName() ? 5 : 4;
    if (measurement->GetShowMeasurementSymbol())
        flags |= 8;
    QString text = EscapeAmpersands(measurement->GetDisplayName(measurement->GetNamingConvention(), flags));
    const QString unit = measurement->GetUnitName();
    if (!unit.isEmpty() && measurement->GetShowUnits())
        text = JoinNameAndUnit(text, unit, m_label.m_wrapText);
    auto* action = new QAction(text, parent);
    action->setCheckable(true);
    if (isSensor) {
        // The warning icon marks a sensor with no hardware measurement behind it; one that does
        // not offer the sensor interface is marked too.
        const auto* sensor = dynamic_cast<const ZData::ISensorMeasurement*>(measurement);
        if (!sensor || !sensor->GetHardwareMeasurement())
            action->setIcon(m_label.m_icon);
    }
    ZDataRepository* repository = ZDataRepository::Instance();
    // Compares only the source part of the tokens, and without a repository nothing matches, which
    // leaves the connected list to decide the tick.
    const bool sameSource = repository && repository->CompareTokens(token, measurement->GetDataToken(),
                                                                    ZData::IRepository::CompareSource);
    action->setChecked(sameSource || m_label.m_connectedDataSources.contains(measurement->GetEUID()));
    action->setData(measurement->GetEUID().toString());
    return action;
}

void ZDataSelectorGraphicsItemMenus::SlotChangeMeasurement(const QString& measurementID)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!m_label.m_bundle || !repository)
        return;
    // Looked up at pick time, so a source removed while the menu was open yields null and the pick
    // is dropped. A channel of -1 means there is no input to change.
    ZData::IDataSource* source = repository->FindDataSource(QUuid(measurementID));
    if (!source || m_label.m_channel == -1)
        return;
    ZDataToken token = source->GetDataToken();
    emit m_label.UserRequestMeasurementChange(&m_label, token);
}

void ZDataSelectorGraphicsItemMenus::SlotChangeDataSet(const QString& datasetID)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!m_label.m_bundle || !repository)
        return;
    ZData::IDataMeasurement* measurement = m_label.m_reader->GetMeasurement(m_label.m_channel);
    if (!measurement || m_label.m_channel == -1)
        return;
    // Only the run comes from the pick; the measurement and the unit are those the channel has
    // now, so changing the run keeps the unit.
    ZDataToken token(measurement->GetEUID(), QUuid(datasetID), measurement->GetDataSourceType(),
                     m_label.m_reader->GetUnit(m_label.m_channel));
    emit m_label.UserRequestRunChange(&m_label, token);
}

void ZDataSelectorGraphicsItemMenus::SlotAddMeasurement(const QString& measurementID)
{
    auto* action = qobject_cast<QAction*>(m_label.m_addMeasurementMapper->mapping(measurementID));
    if (!action)
        return;
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository ? repository->FindDataSource(QUuid(measurementID)) : nullptr;
    // A source removed while the menu was open is nothing to add or remove.
    if (!source)
        return;
    ZDataToken token = source->GetDataToken();
    // Qt toggles a checkable action before it emits triggered, so this is already the new state:
    // ticked asks to add, unticked asks to remove.
    const bool checked = action->isChecked();
    if (checked)
        emit m_label.UserRequestAddMeasurement(&m_label, token);
    else
        emit m_label.UserRequestRemoveMeasurement(&m_label, token);
    const QString euid = source->GetEUID().toString();
    // The same source can also be listed in the main menu, so its tick is brought in line there.
    // The first match ends the search.
    for (QAction* entry : m_label.m_mainMenu->actions()) {
        if (entry->data().toString() != euid)
            continue;
        // Blocked so that setting the tick emits no toggled signal; the former blocking state is
        // put back afterwards.
        const bool blocked = entry->blockSignals(true);
        entry->setChecked(checked);
        entry->blockSignals(blocked);
        break;
    }
}

ZDataSelectorGraphicsItemMenus::ZDataSelectorGraphicsItemMenus(ZDataSelectorGraphicsItem& owner)
    : m_label(owner)
{
}

/*
 * Keeps the calculator symbols that stand for the repository's data sources, so that lines can
 * refer to columns and constants by a bracketed name. The symbols are owned in one place and
 * indexed by name, by EUID and, after a deletion that can be undone, in a waiting list. Repository
 * and source events add, take out, rename or rewrite symbols, and the lines hear of it through
 * m_scopes. References must be moved or detached there before a symbol is destroyed. A source
 * symbol can be paired, through twin, with the scope symbol a line assigns, and both ends of the
 * pair have to be kept in step.
 */
#include "Calculator/Expressions/ZCalcDataSourceManager.h"

#include "Calculator/Expressions/ICalculationExpressionAccess.h"
#include "Calculator/Scopes/ICalcSourceScopes.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ZSingleValueChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSummary.h"
#include "DataStore/Repository/ZDataSummaryDefinition.h"
#include "DataStore/Values/ZDataValue.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Differs from 0, 1 and 2, the scopes looped over below when lines are marked or references moved,
// so a symbol's scope tells whether it stands for a source.
constexpr int kSourceScope = 4;
constexpr int kConstantType = 100;
constexpr int kImmediateType = 101;

// A source called Force gets the symbol name [Force], while the scope symbol paired with it is
// plain Force. Look-ups in m_table need the bracketed form.
QByteArray Bracketed(const QString& name)
{
    return '[' + name.toUtf8() + ']';
}

// A symbol holds a plain double, so an imaginary value is kept as NaN instead of passing its raw
// number off as real.
double ValueOf(const ZDataValue& value)
{
    return value.IsImaginary() ? std::numeric_limits<double>::quiet_NaN() : value.GetRawValue();
}

// Equal values, two NaNs included (nothing to write then).
bool SameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool IsSingleValueType(qint32 type)
{
    return type == kConstantType || type == kImmediateType;
}

} // namespace

ZCalcDataSourceManager::ZCalcDataSourceManager(ICalcSourceScopes& scopes)
    : m_scopes(scopes), m_repository(ZDataRepository::Instance()), m_lookups(m_repository),
      m_dataSetNames([this](const QUuid& source,
                            const QUuid& dataSet) { return m_lookups.FindDataSet(source, dataSet); },
                     [this](const QUuid& source, const QUuid& dataSet) {
                         // A renamed data set changes no symbol; only the lines bound to it are
                         // marked, in each of the three line scopes.
                         for (int scope : {0, 1, 2})
                             m_scopes.MarkLinesBoundTo(scope, source, dataSet);
                     })
{
    // Without a repository at construction no handler is added, and Scan adds nothing even if one
    // appears later, since it insists on the same instance. With one, Scan picks up the sources
    // already there and the events bring the later ones.
    if (m_repository) {
        m_repository->DataSourceAdded.AddHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnSourceAdded));
        m_repository->DataSourceDeleted.AddHandler(
            MakeDelegate(this, &ZCalcDataSourceManager::OnSourceDeleted));
        m_repository->DataSourceUndeleted.AddHandler(
            MakeDelegate(this, &ZCalcDataSourceManager::OnSourceUndeleted));
        m_repository->DataSourceReplaced.AddHandler(
            MakeDelegate(this, &ZCalcDataSourceManager::OnSourceReplaced));
    }
    Scan();
}

ZCalcDataSourceManager::~ZCalcDataSourceManager()
{
    // The host's destruction lets go of every event still alive (repository,
    // sources, data sets); the symbols go with m_symbols.
    m_table.clear();
    m_map.clear();
    m_pending.clear();
}

// A result of -1 means that the type gets no symbol; AddSource then drops the source without
// subscribing to it.
qint32 ZCalcDataSourceManager::KindOfSourceType(qint32 type)
{
    switch (type) {
    case 1000:
        return CalcSymbolKind::SensorColumn;
    case 1002:
        return CalcSymbolKind::TimeColumn;
    case 1007:
        return CalcSymbolKind::CalculatedColumn;
    case 1001:
        return CalcSymbolKind::UserEnteredColumn;
    case 1005:
        return CalcSymbolKind::ModelRangeColumn;
    case 1003:
    case 1004:
    case 1006:
    case 1008:
    case 1009:
    case 1010:
    case 1011:
    case 1012:
        return CalcSymbolKind::OtherColumn;
    case kConstantType:
    case kImmediateType:
        return CalcSymbolKind::Constant;
    default:
        return -1;
    }
}

// ---- scanning and adding ----

void ZCalcDataSourceManager::Rebuild()
{
    // ClearAll also empties m_subscribed; otherwise Subscribe would take the sources found by the
    // new scan for hooked ones and skip them.
    ClearAll();
    Scan();
}

void ZCalcDataSourceManager::Scan()
{
    // The handlers hang on m_repository, so sources of any other instance would get symbols that
    // no event keeps up to date.
    ZDataRepository* repository = ZDataRepository::Instance();
    if (repository == nullptr || repository != m_repository)
        return;
    ZDataSummaryDefinition definition;
    definition.AddChild(11);
    ZDataSummary summary;
    repository->FillDataSummary(summary, definition, ZData::IRepository::AllSourcesAndInternal, 0, -1, -1,
                                {});
    for (int i = 0; i < summary.GetChildCount(); ++i) {
        const ZDataSummary* entry = summary.ChildSummary(i);
        if (ZData::IDataSource* source = entry ? entry->GetColumn() : nullptr)
            AddSource(*source, false);
    }
}

// With restored set, the source comes back from a deletion, and the lines may have to be told that
// its symbol is defined again even when none of its fields changed.
void ZCalcDataSourceManager::AddSource(ZData::IDataSource& source, bool restored)
{
    const qint32 type = source.GetDataSourceType();
    const qint32 kind = KindOfSourceType(type);
    if (kind < 0)
        return;
    const QByteArray name = Bracketed(source.GetLongName());
    if (IsSingleValueType(type))
        AddSingleValueSymbol(name, source, restored);
    else
        AddColumnSymbol(name, source.GetEUID(), &source, kind, restored);
}

CalcSymbol* ZCalcDataSourceManager::AddColumnSymbol(const QByteArray& name, const QUuid& euid,
                                                    ZData::IDataSource* source, qint32 kind, bool restored)
{
    if (euid.isNull())
        return nullptr;
    CalcSymbol* symbol = FindOrMakeSymbol(name, euid);
    if (symbol == nullptr)
        return nullptr;
    // A partner is looked for only while the symbol has none, so adding a source again does not
    // disturb an existing pair.
    CalcSymbol* twin = symbol->twin == nullptr && source ? TwinThroughSource(source) : nullptr;
    // Nothing is written when all fields already fit, which spares the lines a change notice. A
    // column has no single number, so its value is held at 0.
    if (symbol->kind != kind || symbol->scope != kSourceScope || symbol->value != 0.0 ||
        symbol->euid != euid || symbol->dataSourceName != 1 || twin) {
        WriteSymbol(symbol, [&] {
            symbol->kind = kind;
            symbol->scope = kSourceScope;
            symbol->value = 0.0;
            symbol->euid = euid;
            symbol->dataSourceName = 1;
            if (twin) {
                // The scope symbol's earlier partner lets it go.
                if (twin->twin && twin->twin != symbol && twin->twin->twin == twin)
                    twin->twin->twin = nullptr;
                // Both directions are set together. If X was paired with A and now goes to B, A's
                // pointer is cleared first, then B points to X and X to B.
                symbol->twin = twin;
                twin->twin = symbol;
            }
        });
    }
    if (restored && kind != CalcSymbolKind::CalculatedColumn)
        m_scopes.NotifySymbolRedefined(symbol);
    // Comes after the fields are filled: mapping may dispose of the symbol the EUID had before and
    // move its references to this one.
    MapSymbol(euid, symbol);
    if (source)
        Subscribe(*source);
    return symbol;
}

CalcSymbol* ZCalcDataSourceManager::AddSingleValueSymbol(const QByteArray& name, ZData::IDataSource& source,
                                                         bool restored)
{
    const QUuid euid = source.GetEUID();
    if (euid.isNull())
        return nullptr;
    CalcSymbol* symbol = FindOrMakeSymbol(name, euid);
    if (symbol == nullptr)
        return nullptr;
    // Stays 0 when the source offers no single value or GetValue returns something other than 0.
    double number = 0.0;
    if (auto* single = dynamic_cast<ZData::ISingleValueDataSource*>(&source)) {
        ZDataValue value;
        if (single->GetValue(value) == 0)
            number = ValueOf(value);
    }
    CalcSymbol* twin = symbol->twin == nullptr ? TwinThroughSource(&source) : nullptr;
    // The number is compared with SameNumber because NaN differs from itself; a plain comparison
    // would rewrite a NaN constant each time its source is added.
    if (symbol->kind != CalcSymbolKind::Constant || symbol->scope != kSourceScope || symbol->euid != euid ||
        symbol->dataSourceName != 1 || !SameNumber(symbol->value, number) || twin) {
        WriteSymbol(symbol, [&] {
            symbol->kind = CalcSymbolKind::Constant;
            symbol->scope = kSourceScope;
            symbol->euid = euid;
            symbol->dataSourceName = 1;
            symbol->value = number;
            if (twin) {
                // The scope symbol's earlier partner lets it go.
                if (twin->twin && twin->twin != symbol && twin->twin->twin == twin)
                    twin->twin->twin = nullptr;
                symbol->twin = twin;
                twin->twin = symbol;
            }
        });
    }
    if (restored)
        m_scopes.NotifySymbolRedefined(symbol);
    MapSymbol(euid, symbol);
    Subscribe(source);
    return symbol;
}

// Goes from the source to its expression and on to the symbol that expression assigns. A null
// source or a failed cast on the way gives null, which the callers take as having no partner.
CalcSymbol* ZCalcDataSourceManager::TwinThroughSource(ZData::IDataSource* source)
{
    auto* common = dynamic_cast<ZData::ICommonCalculationSource*>(source);
    auto* access = common
                       ? dynamic_cast<ZCalcParserLib::ICalculationExpressionAccess*>(common->GetExpression())
                       : nullptr;
    return access ? access->GetAssignedSymbol() : nullptr;
}

// The EUID is tested before change runs, because the change itself may set it. The first filling
// of a new symbol is therefore silent, and later writes go through the scopes.
void ZCalcDataSourceManager::WriteSymbol(CalcSymbol* symbol, const std::function<void()>& change)
{
    // A symbol just made carries no EUID yet, and no line reads it.
    if (symbol->euid.isNull())
        change();
    else
        m_scopes.ChangeSymbol(symbol, change);
}

CalcSymbol* ZCalcDataSourceManager::FindOrMakeSymbol(const QByteArray& name, const QUuid& euid)
{
    CalcSymbol* named = m_table.value(name, nullptr);
    // The first source of a name gets the table entry. If A and B are both called Force, [Force]
    // leads to A's symbol and B's is reached by EUID only. A waiting symbol is preferred to a new
    // one, so that lines find the symbol they knew after an undone deletion.
    if (named == nullptr) {
        CalcSymbol* symbol = TakePending(name, euid);
        if (symbol == nullptr)
            symbol = NewSymbol(name);
        if (symbol)
            m_table.insert(name, symbol);
        return symbol;
    }
    if (named->euid == euid)
        return named;
    // The name belongs to another source: this one keeps a symbol of its own.
    if (CalcSymbol* pending = TakePending(name, euid))
        return pending;
    // The source's current symbol is kept while its name still fits. Otherwise a new one is made,
    // and MapSymbol later moves the references over from the mapped one.
    if (CalcSymbol* mapped = m_map.value(euid, nullptr)) {
        if (mapped->name == name)
            return mapped;
    }
    return NewSymbol(name);
}

void ZCalcDataSourceManager::MapSymbol(const QUuid& euid, CalcSymbol* symbol)
{
    CalcSymbol* previous = m_map.value(euid, nullptr);
    // The new entry must be in place before the disposal: Forget removes map entries that hold the
    // previous symbol, and this one no longer does.
    m_map.insert(euid, symbol);
    // The symbol the EUID stood for before goes, after its references moved
    // to the new one.
    if (previous && previous != symbol)
        DisposeSymbol(previous, symbol);
}

// ---- taking symbols out ----

ZCalcDataSourceManager::TakenSymbol ZCalcDataSourceManager::TakeOut(const QUuid& euid, const QByteArray& name)
{
    // Removes the EUID's symbol from the map and the table, but m_symbols still owns it, so the
    // caller has to keep it waiting or dispose of it. The table is searched by EUID rather than by
    // name because a renamed source already carries its new name, and the old one is not always
    // known.
    CalcSymbol* mapped = m_map.take(euid);
    CalcSymbol* tabled = nullptr;
    for (auto it = m_table.begin(); it != m_table.end(); ++it) {
        if (it.value()->euid == euid) {
            tabled = it.value();
            m_table.erase(it);
            break;
        }
    }
    TakenSymbol taken;
    // The table entry of this name belongs to another source's symbol and must stay; only the map
    // entry goes.
    if (mapped && !mapped->name.isEmpty() && tabled == nullptr && m_table.contains(mapped->name)) {
        taken.symbol = mapped;
        taken.fromTable = false;
        return taken;
    }
    if (mapped && !mapped->name.isEmpty() && !m_table.contains(mapped->name)) {
        // Another source of the same name takes the name over.
        for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
            if (it.value() != mapped && it.value()->name == mapped->name) {
                m_table.insert(mapped->name, it.value());
                break;
            }
        }
    }
    // Should the map and the table hold different symbols for one EUID, the table's survives and
    // takes over the references of the other.
    if (tabled) {
        if (mapped && mapped != tabled)
            DisposeSymbol(mapped, tabled);
        taken.symbol = tabled;
        taken.fromTable = true;
        return taken;
    }
    taken.symbol = mapped;
    taken.fromTable = false;
    // Neither index knew the EUID. A symbol still waiting under this name is dropped as well, and
    // the caller gets null. Without a name, the waiting list is left alone.
    if (taken.symbol == nullptr && !name.isEmpty()) {
        if (CalcSymbol* pending = TakePending(name, euid))
            DisposeSymbol(pending, nullptr);
    }
    return taken;
}

// ---- symbol ownership ----

CalcSymbol* ZCalcDataSourceManager::NewSymbol(const QByteArray& name)
{
    auto symbol = std::make_unique<CalcSymbol>(name);
    // The raw pointer is read before the move empties the unique_ptr. It is also the key, so
    // Destroy can find the owner from the pointer alone.
    CalcSymbol* raw = symbol.get();
    m_symbols.emplace(raw, std::move(symbol));
    return raw;
}

void ZCalcDataSourceManager::Forget(CalcSymbol* symbol)
{
    // Compares the stored pointers, not the keys, so an entry goes whatever name or EUID it stands
    // under. No index may keep the pointer once Destroy has run.
    for (auto it = m_table.begin(); it != m_table.end();) {
        if (it.value() == symbol)
            it = m_table.erase(it);
        else
            ++it;
    }
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (it.value() == symbol)
            it = m_map.erase(it);
        else
            ++it;
    }
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), symbol), m_pending.end());
}

void ZCalcDataSourceManager::DisposeSymbol(CalcSymbol* symbol, CalcSymbol* replacement)
{
    if (symbol == nullptr || symbol == replacement)
        return;
    // The order matters: out of the lists first, so that a look-up made while the scopes react
    // cannot return this symbol, then the references, and the memory last.
    Forget(symbol);
    if (replacement) {
        for (int scope : {2, 1, 0})
            m_scopes.ReplaceSymbol(scope, symbol, replacement);
    } else {
        m_scopes.NotifySymbolDetached(symbol);
    }
    Destroy(symbol);
}

void ZCalcDataSourceManager::Destroy(CalcSymbol* symbol)
{
    Forget(symbol);
    m_symbols.erase(symbol);
}

void ZCalcDataSourceManager::ToPending(CalcSymbol* symbol)
{
    // One symbol waits for a given name and EUID. A second one is merged into it and destroyed, so
    // the caller must not touch its pointer after this call.
    for (CalcSymbol* pending : m_pending) {
        if (pending != symbol && pending->euid == symbol->euid && pending->name == symbol->name) {
            DisposeSymbol(symbol, pending);
            return;
        }
    }
    if (std::find(m_pending.begin(), m_pending.end(), symbol) == m_pending.end())
        m_pending.push_back(symbol);
}

CalcSymbol* ZCalcDataSourceManager::TakePending(const QByteArray& name, const QUuid& euid)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        // Both must match, as sources that share a name can be waiting at the same time.
        if ((*it)->name == name && (*it)->euid == euid) {
            CalcSymbol* symbol = *it;
            m_pending.erase(it);
            return symbol;
        }
    }
    return nullptr;
}

void ZCalcDataSourceManager::ClearAll()
{
    // Every symbol the manager holds goes: the mapped ones, those of the
    // table and the pending ones, each detached first.
    std::vector<CalcSymbol*> all;
    all.reserve(m_symbols.size());
    for (const auto& entry : m_symbols)
        all.push_back(entry.first);
    // Done while the symbols still exist, because their EUIDs lead to the sources whose events
    // have to be let go.
    for (CalcSymbol* symbol : all) {
        if (ZData::IDataSource* source = m_lookups.FindAnySource(symbol->euid))
            Unsubscribe(*source);
    }
    m_table.clear();
    m_map.clear();
    m_pending.clear();
    // The lists are empty by now but the symbols are still alive: the lines can let go of their
    // pointers, and a look-up by name finds nothing.
    m_scopes.NotifySymbolsDetached(all);
    for (CalcSymbol* symbol : all)
        m_symbols.erase(symbol);
    m_dataSetNames.ReleaseAll();
    // Also drops the EUIDs of sources that could not be found above, so that a later Subscribe
    // hooks them again.
    m_subscribed.clear();
}

// ---- look-ups ----

CalcSymbol* ZCalcDataSourceManager::FindSymbol(const QByteArray& name) const
{
    return m_table.value(name, nullptr);
}

CalcSymbol* ZCalcDataSourceManager::FindConstantSymbol(const QByteArray& name) const
{
    CalcSymbol* symbol = FindSymbol(name);
    return symbol && symbol->kind == CalcSymbolKind::Constant ? symbol : nullptr;
}

// The map is asked first. The fallback goes by the source's current name, so when sources share a
// name the symbol returned can carry another EUID than the one asked for.
CalcSymbol* ZCalcDataSourceManager::FindSymbolByEUID(const QUuid& euid) const
{
    if (!euid.isNull()) {
        if (CalcSymbol* symbol = m_map.value(euid, nullptr))
            return symbol;
    }
    const ZData::IDataSource* source =
        m_repository && !euid.isNull() ? m_repository->FindDataSource(euid) : nullptr;
    return source ? FindSymbol(Bracketed(source->GetLongName())) : nullptr;
}

bool ZCalcDataSourceManager::LinkSymbol(CalcSymbol* scopeSymbol)
{
    if (scopeSymbol == nullptr)
        return false;
    // The EUID decides when it is mapped; otherwise the name does, so a scope symbol Force is
    // matched with [Force].
    CalcSymbol* source = scopeSymbol->euid.isNull() ? nullptr : m_map.value(scopeSymbol->euid, nullptr);
    if (source == nullptr)
        source = FindSymbol('[' + scopeSymbol->name + ']');
    if (source == nullptr || source == scopeSymbol)
        return false;
    // Former partners on either side are released before the new pair is made. A partner that
    // already points elsewhere is left as it is, since its pointer belongs to another pair.
    if (source->twin && source->twin != scopeSymbol && source->twin->twin == source)
        source->twin->twin = nullptr;
    if (scopeSymbol->twin && scopeSymbol->twin != source && scopeSymbol->twin->twin == scopeSymbol)
        scopeSymbol->twin->twin = nullptr;
    source->twin = scopeSymbol;
    scopeSymbol->twin = source;
    return true;
}

void ZCalcDataSourceManager::ReportSymbols(bool report) const
{
    if (!report)
        return;
    const auto line = [this](int index, const CalcSymbol* symbol) {
        const CalcSymbol* named = m_table.value(symbol->name, nullptr);
        // The star marks a symbol whose name the table gives to a different symbol, as happens
        // when sources share a name.
        const QString prefix = named && named != symbol ? QStringLiteral("*") : QString();
        return prefix + QStringLiteral("%1: %2 ( stype = %3, ftype = %4, value = %5 ) ID = %6")
                            .arg(index)
                            .arg(QString::fromUtf8(symbol->name))
                            .arg(symbol->kind)
                            .arg(symbol->functionId)
                            .arg(symbol->value, 0, 'g')
                            .arg(symbol->euid.toString());
    };
    qDebug().noquote() << QStringLiteral("# Mapped symbols found = ") + QString::number(m_map.size());
    int index = 0;
    for (const CalcSymbol* symbol : m_map)
        qDebug().noquote() << line(index++, symbol);
    qDebug().noquote() << QStringLiteral("# Deleted symbols found = ") + QString::number(m_pending.size());
    index = 0;
    for (const CalcSymbol* symbol : m_pending)
        qDebug().noquote() << line(index++, symbol);
}

// ---- source events ----

void ZCalcDataSourceManager::Subscribe(ZData::IDataSource& source)
{
    const QUuid euid = source.GetEUID();
    // AddSource and Rename both end up here, possibly for a source already followed; the set keeps
    // the handlers from being added a second time.
    if (m_subscribed.contains(euid))
        return;
    m_subscribed.insert(euid);
    source.NameChanged.AddHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnNameChanged));
    source.DataSourceChanged.AddHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnSourceChanged));
    source.UnitChanged.AddHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnUnitChanged));
    const qint32 type = source.GetDataSourceType();
    if (IsSingleValueType(type)) {
        if (auto* single = dynamic_cast<ZData::ISingleValueDataSource*>(&source))
            single->SingleValueChanged.AddHandler(
                MakeDelegate(this, &ZCalcDataSourceManager::OnValueChanged));
    }
    if (type == kImmediateType)
        source.NumberFormatterChanged.AddHandler(
            MakeDelegate(this, &ZCalcDataSourceManager::OnNumberFormatterChanged));
}

void ZCalcDataSourceManager::Unsubscribe(ZData::IDataSource& source)
{
    // The EUID has to leave the set as well, or a source that is undeleted would be taken for
    // hooked and its events missed.
    m_subscribed.remove(source.GetEUID());
    source.NameChanged.RemoveHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnNameChanged));
    source.DataSourceChanged.RemoveHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnSourceChanged));
    source.UnitChanged.RemoveHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnUnitChanged));
    if (auto* single = dynamic_cast<ZData::ISingleValueDataSource*>(&source))
        single->SingleValueChanged.RemoveHandler(MakeDelegate(this, &ZCalcDataSourceManager::OnValueChanged));
    source.NumberFormatterChanged.RemoveHandler(
        MakeDelegate(this, &ZCalcDataSourceManager::OnNumberFormatterChanged));
}

void ZCalcDataSourceManager::OnSourceAdded(ZData::IRepository& repository, ZData::ZDataSourceEventArgs& args)
{
    Q_UNUSED(repository);
    AddSource(args.GetSource(), false);
}

void ZCalcDataSourceManager::OnSourceUndeleted(ZData::IRepository& repository,
                                               ZData::ZDataSourceUndeletedEventArgs& args)
{
    Q_UNUSED(repository);
    AddSource(args.GetSource(), true);
}

void ZCalcDataSourceManager::OnSourceDeleted(ZData::IRepository& repository,
                                             ZData::ZDataSourceDeletedEventArgs& args)
{
    Q_UNUSED(repository);
    ZData::IDataSource& source = args.GetSource();
    const QUuid euid = source.GetEUID();
    const bool canUndelete = args.GetCanUndelete();
    // Taken out before the lines are told, so that a look-up by name during the notice finds a
    // remaining source of the same name or nothing, not the deleted one.
    const TakenSymbol taken = TakeOut(euid, Bracketed(source.GetLongName()));
    Unsubscribe(source);
    CalcSymbol* symbol = taken.symbol;
    if (symbol == nullptr)
        return;
    if (symbol->euid != euid) {
        // Out of every list: the lines let it go before it goes.
        DisposeSymbol(symbol, nullptr);
        return;
    }
    m_scopes.NotifySymbolChanged(symbol, canUndelete ? 1 : 0);
    if (canUndelete) {
        // Also the symbol of a source that shared its name with another one
        // waits: the lines that read it must find it again after an undo.
        ToPending(symbol);
        return;
    }
    // Gone for good: the pair is undone, and once the lines let the symbol go
    // (their references keep its name as text) it goes too.
    if (symbol->twin && symbol->twin->twin == symbol)
        symbol->twin->twin = nullptr;
    symbol->twin = nullptr;
    DisposeSymbol(symbol, nullptr);
}

void ZCalcDataSourceManager::OnSourceReplaced(ZData::IRepository& repository,
                                              ZData::ZDataSourceReplacedEventArgs& args)
{
    Q_UNUSED(repository);
    // Only references move here. Both symbols stay in the lists, and the old one goes when its own
    // source is deleted. If either EUID has no symbol, nothing happens.
    CalcSymbol* old = m_map.value(args.GetOldEUID(), nullptr);
    CalcSymbol* replacement = m_map.value(args.GetNewEUID(), nullptr);
    if (old == nullptr || replacement == nullptr || old == replacement)
        return;
    for (int scope : {2, 1, 0})
        m_scopes.ReplaceSymbol(scope, old, replacement);
}

void ZCalcDataSourceManager::OnNameChanged(ZData::IDataSource& source, ZData::ZNameChangedEventArgs& args)
{
    // Symbols are named after the long name, so changes of other name kinds do not concern them.
    if (args.GetNameKind() == ZData::ZNameChangedEventArgs::LongName)
        Rename(source, args.GetOldName());
}

void ZCalcDataSourceManager::OnSourceChanged(ZData::IDataSource& source)
{
    // This event brings no old name. Rename compares the symbol's name with the source's and
    // returns early when they agree, so other changes cost little.
    Rename(source, QString());
}

void ZCalcDataSourceManager::OnUnitChanged(ZData::IDataSource& source, ZData::ZUnitChangedEventArgs& args)
{
    Q_UNUSED(args);
    CalcSymbol* symbol = FindSymbol(Bracketed(source.GetLongName()));
    if (symbol && symbol->twin)
        m_scopes.MarkDefiningLineChanged(1, symbol->twin);
}

void ZCalcDataSourceManager::OnNumberFormatterChanged(ZData::IDataSource& source,
                                                      ZData::ZNumberFormatterChangedEventArgs& args)
{
    Q_UNUSED(args);
    CalcSymbol* symbol = m_map.value(source.GetEUID(), nullptr);
    // The partner's scope selects the line scope to mark, so it has to be one of 0 to 2.
    if (symbol && symbol->twin && symbol->twin->scope >= 0 && symbol->twin->scope <= 2)
        m_scopes.MarkLineOfEuidChanged(symbol->twin->scope, source.GetEUID());
}

void ZCalcDataSourceManager::OnValueChanged(ZData::IDataSource& source,
                                            ZData::ZSingleValueChangedEventArgs& args)
{
    CalcSymbol* symbol = FindSymbol(Bracketed(source.GetLongName()));
    if (symbol == nullptr)
        return;
    const double number = ValueOf(args.GetNewValue());
    // NaN after NaN is not written again, but the propagation below runs in either case.
    if (!SameNumber(symbol->value, number))
        WriteSymbol(symbol, [&] { symbol->value = number; });
    for (int scope : {0, 1, 2})
        m_scopes.PropagateValueChange(scope, symbol, 1);
}

// ---- renames ----

void ZCalcDataSourceManager::Rename(ZData::IDataSource& source, const QString& oldName)
{
    const QUuid euid = source.GetEUID();
    const QString newName = source.GetLongName();
    const QByteArray newBracketed = Bracketed(newName);
    // If both events report the same rename, the second one finds the symbol already carrying the
    // new name and stops here.
    if (CalcSymbol* current = m_map.value(euid, nullptr)) {
        if (current->name == newBracketed)
            return; // the name did not change
    }
    // When Force becomes Load, [Force] is replaced by [Load] for the lines that read the source,
    // and the paired scope symbol Force by Load for the line that assigns it. The old source
    // symbol is kept until both moves are done, as they copy from it.
    const QByteArray oldBracketed = oldName.isEmpty() ? QByteArray() : Bracketed(oldName);
    const TakenSymbol taken = TakeOut(euid, oldBracketed);
    CalcSymbol* old = taken.symbol;
    if (old == nullptr)
        return;

    // The scope symbol paired with the source (the name a line assigns) and its scope.
    CalcSymbol* paired = old->twin;
    int pairedScope = -1;
    if (paired) {
        // A scope field outside 0 to 2 is not relied on; the scopes are then searched for this
        // very symbol. If none holds it, pairedScope stays -1 and the scope side of the rename is
        // left out.
        if (paired->scope >= 0 && paired->scope <= 2) {
            pairedScope = paired->scope;
        } else {
            for (int scope : {0, 1, 2}) {
                if (m_scopes.FindSymbolInScope(paired->name, scope) == paired) {
                    pairedScope = scope;
                    break;
                }
            }
        }
    }

    CalcSymbol* renamed = FindOrMakeSymbol(newBracketed, euid);

    CalcSymbol* named = nullptr;
    bool namedCreated = false;
    bool replay = false;
    bool recorded = false;
    if (paired && pairedScope >= 0) {
        const QByteArray plain = newName.toUtf8();
        named = m_scopes.FindSymbolInScope(plain, pairedScope);
        // Whether the new name existed before matters further down: a symbol created here takes
        // over the old one's kind, value and quoting, while an existing one is not overwritten
        // there.
        if (named == nullptr) {
            named = m_scopes.FindOrCreateSymbol(plain, pairedScope);
            namedCreated = named != nullptr;
        }
        // A rename that matches the scope's top record pops it once the references have moved.
        // Otherwise a record is pushed when the new name was already in use but undefined, and
        // that has to happen before its kind and EUID are overwritten.
        if (m_scopes.IsTopRenameRecord(pairedScope, paired, plain)) {
            replay = true;
        } else if (named && !namedCreated && named->kind == CalcSymbolKind::Undefined) {
            recorded = m_scopes.PushRenameRecord(pairedScope, named, paired);
            m_scopes.ChangeSymbol(named, [&] {
                named->kind = paired->kind;
                named->euid = paired->euid;
            });
        }
    }

    if (renamed == nullptr) {
        if (taken.fromTable)
            ToPending(old);
        else
            DisposeSymbol(old, nullptr);
        return;
    }
    if (renamed != old) {
        // Filled before the references move, so that the lines meet a complete symbol. The
        // partner's pointer is turned to the new symbol in the same step, and the old one's is
        // cleared so that its disposal cannot affect the pair.
        WriteSymbol(renamed, [&] {
            renamed->kind = old->kind;
            renamed->scope = old->scope;
            renamed->value = old->value;
            renamed->dataSourceName = old->dataSourceName;
            renamed->definition = old->definition;
            renamed->euid = old->euid;
            CalcSymbol* twin = old->twin;
            if (twin && twin->twin == old)
                twin->twin = nullptr;
            old->twin = nullptr;
            renamed->twin = twin;
            if (twin)
                twin->twin = renamed;
        });
        for (int scope : {0, 1, 2})
            m_scopes.RenameSymbol(scope, old, renamed, false, false);
    }
    if (paired && named && named != paired && pairedScope >= 0) {
        if (namedCreated) {
            named->kind = paired->kind;
            named->value = paired->value;
            named->quoted = paired->quoted;
        }
        // The name the line assigns follows the source; a direct dependency on
        // the old name would become a dependency on itself.
        RemoveDependency(named, paired);
        // Runs from the pair's scope down to 0: for scope 1 that is 1, then 0, and scope 2 is not
        // visited.
        for (int scope = pairedScope; scope >= 0; --scope)
            m_scopes.RenameSymbol(scope, paired, named, true, false);
        if (replay)
            m_scopes.PopRenameRecord(pairedScope);
        m_scopes.ChangeSymbol(named, [&] {
            named->euid = paired->euid;
            // The symbol's own chain is freed before it is replaced, and the new one is a copy,
            // because the old scope symbol keeps its chain.
            FreeChain(named->dependencies);
            named->dependencies = CopyDependencies(paired->dependencies);
            // Up to here the source symbol is still paired with the old scope symbol. That link is
            // cut before the new pair is made.
            if (renamed->twin && renamed->twin->twin == renamed)
                renamed->twin->twin = nullptr;
            renamed->twin = named;
            named->twin = renamed;
        });
        // Waits until the new name has its EUID, dependencies and partner.
        if (recorded)
            m_scopes.ReplayRenameRecord(pairedScope, paired, named);
    }
    MapSymbol(euid, renamed);
    // The old symbol's lines point at the new one now; it goes.
    if (renamed != old)
        DisposeSymbol(old, renamed);
    // Does nothing for a source already hooked, since a rename leaves its EUID in m_subscribed.
    Subscribe(source);
}

#pragma once

// The symbols behind the bracketed names of data sources ("[Position 1]"):
// one symbol per column and single-value source of the repository, kept in
// step while sources are added, renamed, deleted, restored or replaced, with
// the scopes told what changed so that their lines keep pointing at the right
// source. It answers the lookups of the parser (symbol by name or EUID; the
// units, data sets and runs of a column reference and the conversion of
// constants written with a unit through ZCalcSourceLookups), and follows the
// names of the data sets that lines are bound to (ZCalcDataSetNameWatch).
//
// Symbols: the table maps each bracketed name to the symbol of one source
// that carries it; the EUID map is the authority when two sources share a
// name (each keeps its own symbol). Symbols of sources deleted with undo
// possible wait in the pending list, so that a restored source takes its old
// symbol back. The manager owns every symbol it made, and destroys one only
// after the scopes moved its references to a replacement or detached it.
//
// GUI thread (the thread that raises the repository and source events); no
// locks.

#include "Calculator/Expressions/ZCalcDataSetNameWatch.h"
#include "Calculator/Expressions/ZCalcSourceLookups.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct CalcSymbol;
class ICalcSourceScopes;

namespace ZData {
class IDataInfo;
class IDataSource;
class IRepository;
class ISingleValueDataSource;
class ZDataSourceDeletedEventArgs;
class ZDataSourceEventArgs;
class ZDataSourceReplacedEventArgs;
class ZDataSourceUndeletedEventArgs;
class ZNameChangedEventArgs;
class ZNumberFormatterChangedEventArgs;
class ZSingleValueChangedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

class ZCalcDataSourceManager : public ZEventHandlerHost
{
public:
    // Follows the process-wide repository (when it exists) and makes the
    // symbols of its sources.
    explicit ZCalcDataSourceManager(ICalcSourceScopes& scopes);
    // Lets go of every event; destroys the symbols without telling the
    // scopes (ClearAll tells them).
    ~ZCalcDataSourceManager() override;
    ZCalcDataSourceManager(const ZCalcDataSourceManager&) = delete;
    ZCalcDataSourceManager& operator=(const ZCalcDataSourceManager&) = delete;

    // ClearAll, then the symbols of the repository's sources again.
    void Rebuild();
    // Every symbol is detached from the scopes and destroyed.
    void ClearAll();

    // Look-ups; null, -1 or the null QUuid when nothing matches.
    // The symbol of the bracketed name ("[name]").
    CalcSymbol* FindSymbol(const QByteArray& name) const;
    // The same, when it stands for a single value.
    CalcSymbol* FindConstantSymbol(const QByteArray& name) const;
    // The symbol mapped to the EUID; else the table's symbol of the name of
    // the repository's source of the EUID.
    CalcSymbol* FindSymbolByEUID(const QUuid& euid) const;
    // The code of the unit of that name among the units the source offers.
    qint32 FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName) const
    {
        return m_lookups.FindUnitCode(symbol, unitName);
    }
    // The data set of that name of the source; null when none.
    QUuid FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& dataSetName) const
    {
        return m_lookups.FindDataSetIdentity(symbol, dataSetName);
    }
    qint32 GetDefaultUnit(const CalcSymbol* symbol) const { return m_lookups.GetDefaultUnit(symbol); }
    // The source's type code; 0 without source.
    qint32 GetSourceType(const CalcSymbol* symbol) const { return m_lookups.GetSourceType(symbol); }
    // The data group and number of a data set of the source; false when the
    // source or the data set is unknown. No calculation extensions are
    // registered yet, so askExtensions changes nothing.
    bool FindColumn(bool askExtensions, const QUuid& sourceId, const QUuid& dataSetId, qint32& group,
                    qint32& number) const
    {
        Q_UNUSED(askExtensions);
        return m_lookups.FindColumn(sourceId, dataSetId, group, number);
    }

    // The symbol of a column source (made or found); the scope set binds
    // columns by EUID through it too.
    CalcSymbol* AddColumnSymbol(const QByteArray& name, const QUuid& euid, ZData::IDataSource* source,
                                qint32 kind, bool restored);
    // Pairs a scope symbol with its source symbol (by EUID, else by name).
    bool LinkSymbol(CalcSymbol* scopeSymbol);

    // Counted following of a data set's name (bindings of lines register and
    // release it).
    // (ZCalcDataSetNameWatch: a renamed data set marks the lines bound to it.)
    void SubscribeDataSet(const QUuid& sourceId, const QUuid& dataSetId)
    {
        m_dataSetNames.Follow(sourceId, dataSetId);
    }
    void UnsubscribeDataSet(const QUuid& sourceId, const QUuid& dataSetId)
    {
        m_dataSetNames.Release(sourceId, dataSetId);
    }
    // The count of a followed data set; 0 when it is not followed.
    int GetDataSetSubscriptionCount(const QUuid& sourceId, const QUuid& dataSetId) const
    {
        return m_dataSetNames.GetCount(sourceId, dataSetId);
    }

    // Converts the value from the unit of the source into the unit; false
    // (value untouched) without source or converter.
    bool ConvertToUnit(const QUuid& euid, qint32 unit, double& value) const
    {
        return m_lookups.ConvertToUnit(euid, unit, value);
    }
    // Diagnostic listing to the debug log.
    void ReportSymbols(bool report) const;

    int GetPendingCount() const { return int(m_pending.size()); }
    int GetMappedCount() const { return m_map.size(); }

    // The symbol kind of a data-source type code; -1 for types without symbols.
    static qint32 KindOfSourceType(qint32 type);

private:
    struct TakenSymbol
    {
        CalcSymbol* symbol = nullptr;
        bool fromTable = false;
    };

    void Scan();
    void AddSource(ZData::IDataSource& source, bool restored);
    CalcSymbol* AddSingleValueSymbol(const QByteArray& name, ZData::IDataSource& source, bool restored);
    CalcSymbol* FindOrMakeSymbol(const QByteArray& name, const QUuid& euid);
    // Writes fields of a symbol that lines may be evaluating on other threads:
    // through the scopes, which hold those lines' jobs stopped meanwhile.
    void WriteSymbol(CalcSymbol* symbol, const std::function<void()>& change);
    void MapSymbol(const QUuid& euid, CalcSymbol* symbol);
    TakenSymbol TakeOut(const QUuid& euid, const QByteArray& name);
    void Rename(ZData::IDataSource& source, const QString& oldName);
    // The symbol that the expression behind a calculated source assigns.
    static CalcSymbol* TwinThroughSource(ZData::IDataSource* source);

    CalcSymbol* NewSymbol(const QByteArray& name);
    // Moves the references to the replacement (or detaches the symbol when
    // there is none), then destroys it.
    void DisposeSymbol(CalcSymbol* symbol, CalcSymbol* replacement);
    void Destroy(CalcSymbol* symbol);
    void ToPending(CalcSymbol* symbol);
    CalcSymbol* TakePending(const QByteArray& name, const QUuid& euid);
    void Forget(CalcSymbol* symbol);

    void Subscribe(ZData::IDataSource& source);
    void Unsubscribe(ZData::IDataSource& source);

    // Repository events.
    void OnSourceAdded(ZData::IRepository& repository, ZData::ZDataSourceEventArgs& args);
    void OnSourceDeleted(ZData::IRepository& repository, ZData::ZDataSourceDeletedEventArgs& args);
    void OnSourceUndeleted(ZData::IRepository& repository, ZData::ZDataSourceUndeletedEventArgs& args);
    void OnSourceReplaced(ZData::IRepository& repository, ZData::ZDataSourceReplacedEventArgs& args);
    // Source events.
    void OnNameChanged(ZData::IDataSource& source, ZData::ZNameChangedEventArgs& args);
    void OnSourceChanged(ZData::IDataSource& source);
    void OnUnitChanged(ZData::IDataSource& source, ZData::ZUnitChangedEventArgs& args);
    void OnNumberFormatterChanged(ZData::IDataSource& source, ZData::ZNumberFormatterChangedEventArgs& args);
    void OnValueChanged(ZData::IDataSource& source, ZData::ZSingleValueChangedEventArgs& args);

    ICalcSourceScopes& m_scopes;
    ZData::IRepository* m_repository = nullptr; // followed while it exists
    ZCalcSourceLookups m_lookups;
    // Every symbol the manager made.
    std::unordered_map<CalcSymbol*, std::unique_ptr<CalcSymbol>> m_symbols;
    QHash<QByteArray, CalcSymbol*> m_table;
    QMap<QUuid, CalcSymbol*> m_map;
    std::vector<CalcSymbol*> m_pending;
    QSet<QUuid> m_subscribed;
    ZCalcDataSetNameWatch m_dataSetNames;
};

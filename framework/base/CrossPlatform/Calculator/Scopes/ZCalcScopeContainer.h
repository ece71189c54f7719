#pragma once

// One numbered scope: an ordered list of lines (ZCalcScopedExpression, each
// owning its parsed expression or none), the table of the names its lines
// define and use, the lines changed since the last notice, and the rules that
// put a parsed expression on a line while keeping the identities of the data
// sources behind the lines: a column that is edited keeps its source, a name
// that is renamed keeps its references, and an expression that turns from a
// column into a single value and back gets its first column back.
//
// Scope numbers: 0 internal expressions, 1 the document's, 2 global
// constants, 3 a curve-fit formula's own, 5 a transaction's working copy.
// A scope finds names in its own table only; the scope set resolves across
// scopes.
//
// The container holds the lines and their structural edits; collaborators
// take them in hand for one kind of work each: ZCalcScopePlacement puts an
// expression on a line, ZCalcScopeDependents brings the readers of a changed
// symbol up to date, ZCalcScopeIdentities remembers a line's sources by class
// of result, ZCalcScopeSymbolNotices answers changes of the symbols read,
// ZCalcScopeCommit copies and commits transactions, ZCalcScopePersistence
// saves and loads.
//
// GUI thread, no locks. Events are raised synchronously; a receiver of the
// changed event may edit the scope again (the changed list it reads is taken
// before the raise, and a nested raise reports only the newer changes).

#include "Calculator/Scopes/CalcChangedLines.h"
#include "Calculator/Scopes/ICalculationScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopeIdentities.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "Calculator/Tree/CalcSymbolTable.h"
#include "DataStore/Contracts/CalcBinding.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QDomElement;
struct CalcNode;
class ZCalcDataSourceManager;
class ZCalcDependencyTable;
class ZCalcExpression;
class ZCalcParser;
class ZCalcSaveOpenHelper;
class ZCalcScopedExpression;
class ZCalcScopeSet;

class ZCalcScopeContainer : public ZCalcParserLib::ICalculationScopeContainer
{
public:
    // More lines than this are refused when a document is loaded.
    static constexpr int kMaxLoadedLines = 100000;

    ZCalcScopeContainer(int scope, bool identityManagement);
    ~ZCalcScopeContainer() override;
    ZCalcScopeContainer(const ZCalcScopeContainer&) = delete;
    ZCalcScopeContainer& operator=(const ZCalcScopeContainer&) = delete;

    // ICalculationScopeContainer
    int GetScope() const override { return m_scope; }
    CalcSymbol* FindSymbol(const QByteArray& name) const override { return m_symbols.Find(name); }
    ZCalculationSupport::ICalculationExpression* GetExpression(int index) const override;
    ZCalcParserLib::ICalculationExpressionAccess* GetExpressionAccess(int index) const override;
    int GetSymbolCount() const override { return m_symbols.Count(); }
    int GetExpressionCount() const override { return int(m_lines.size()); }
    bool IsExpressionEmpty(int index) const override;
    int FindFirstEmptyExpression() const override;
    int InsertEmptyExpression(int index) override;
    int MoveExpression(int from, int to) override;
    bool RemoveExpression(int index, bool release,
                          ZCalcParserLib::ICalculationTransactionInfo* info) override;
    int FindExpressionByEUID(const QUuid& euid) const override;
    int FindDefiningExpression(const CalcSymbol* symbol, bool pendingToo, bool& isAssignment) const override;
    bool ApplyParseSettings(int index, const CalcExpressionOptions& settings, int value,
                            bool& changed) override;
    int GetChangedCount() const override { return m_changed.Count(); }
    int GetChangedIndex(int position) const override;
    void Clear(bool releaseSources) override;

    // The lines that exist as objects: placeholders left by loading are
    // counted once something asked for them.
    int GetMadeLineCount() const;

    // The parser whose scope set and names the lines use (not owned).
    void SetParser(ZCalcParser* parser) { m_parser = parser; }
    ZCalcParser* GetParser() const { return m_parser; }
    ZCalcScopeSet* GetScopeSet() const;
    bool GetIdentityManagement() const { return m_identityManagement; }

    CalcSymbol* FindOrCreateSymbol(const QByteArray& name);
    bool GetSymbolNames(QStringList& names);
    void ResetSymbols(int kind, double value);
    CalcSymbolTable& GetSymbolTable() { return m_symbols; }
    bool IsScopeEmpty() const;
    ZCalcScopedExpression* GetLine(int index) const;
    int IndexOf(const ZCalcScopedExpression* line) const;

    // Placing parsed expressions (on code 0 the scope owns the expression,
    // otherwise the caller keeps it): 0 placed, 1 nothing placed, 2 refused
    // (the name is defined by another line).
    int AssignExpression(int index, ZCalcExpression* expression, bool allowMove, const QUuid& euid,
                         ZCalcParserLib::ICalculationTransactionInfo* info, int& outIndex);
    int InsertExpression(int index, ZCalcExpression* expression, bool allowMove, const QUuid& euid,
                         ZCalcParserLib::ICalculationTransactionInfo* info, int& outIndex);
    // True when refused (the scope does not take the expression).
    bool AppendExpression(ZCalcExpression* expression, int& outIndex);
    bool AddPendingAssignment(ZCalcExpression* expression);
    int FindPendingAssignment(const CalcSymbol* symbol, bool evenWhenDefined) const;
    // Empty lines: every one, the trailing run, keeping the last one.
    bool TrimEmptyLines(bool removeAll, bool trimTrailing, bool keepLast);

    // Change tracking.
    void MarkChanged(int index, bool raiseAtOnce);
    void MarkRangeChanged(int first, int last);
    bool RaiseChanged();

    // Source batches (a data source delivers a block of changes).
    bool BeginSourceBatch(const QUuid& euid);
    bool IsInSourceBatch(const QUuid& euid, bool mark);
    bool EndSourceBatch(const QUuid& euid);

    // Symbols and their users.
    int RenameSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol, bool useRecord, bool rightSidesOnly);
    bool ReplaceSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol);
    void MarkLinesBoundTo(const QUuid& source, const QUuid& dataSet);
    void SymbolChanged(CalcSymbol* symbol, int code);
    void SymbolDetached(CalcSymbol* symbol);
    // SymbolDetached for every symbol of the set, each line walked once.
    void SymbolsDetached(const QSet<const CalcSymbol*>& symbols);
    void PropagateChange(CalcSymbol* symbol, int reason, ZCalcParserLib::ICalculationTransactionInfo* info);
    // Every line that reads the symbol (its own list, or an assignment's
    // chain) runs the change with its evaluation jobs stopped.
    void CollectReaders(const CalcSymbol* symbol, std::vector<ZCalcScopedExpression*>& readers) const;
    bool PushRenameRecord(CalcSymbol* newSymbol, CalcSymbol* oldSymbol);
    bool IsTopRenameRecord(const CalcSymbol* symbol, const QByteArray& newName) const;
    bool ReplayRenameRecord(CalcSymbol* oldSymbol, CalcSymbol* newSymbol);
    bool PopRenameRecord();
    int GetRenameRecordCount() const { return int(m_renames.size()); }

    // Transactions: the working scope takes copies of the source's lines (by
    // their texts; each copy's tag is its source line's index) and later
    // applies its lines to the target. Both fail (false) rather than lose a
    // line: a copy when a line cannot be copied whole, a commit, before the
    // target changes, when a line would no longer parse. euids gives, by working line, the EUID
    // a line new to the target takes; results receives, by tag, the EUID of
    // the target line a working line became.
    bool CopyFrom(ZCalcScopeContainer* source);
    bool CommitTo(ZCalcScopeContainer* target, const QList<QUuid>& euids, QMap<int, QUuid>& results);

    // The morph identities: the EUIDs one expression had as an immediate
    // calculation, a calculated column and a model range.
    int GetMorphIdentityCount() const { return m_identities.GetCount(); }

    // Persistence as a "Container" element.
    void Save(QDomElement& element);
    void Load(const QDomElement& element);
    ZCalcSaveOpenHelper* GetSaveHelper() const { return m_helper.get(); }

private:
    // The classes that take the scope's lines in hand for one kind of work.
    friend class ZCalcScopeCommit;
    friend class ZCalcScopeDependents;
    friend class ZCalcScopePersistence;
    friend class ZCalcScopePlacement;
    friend class ZCalcScopeSymbolNotices;

    struct RenameRecord
    {
        int kind = 0;
        QByteArray oldName;
        QUuid oldEuid;
        QByteArray newName;
        QUuid newEuid;
        QMap<int, QString> texts;
        QMap<int, QUuid> euids;
    };

    int EnsureLine(int index, bool allowAppend);
    std::unique_ptr<ZCalcScopedExpression> NewLine(ZCalcExpression* expression);
    int ClassifyAssignment(int target, ZCalcExpression* expression, bool allowMove, bool keepIdentity,
                           int& definingIndex);
    void DeleteLine(int index);
    bool RemoveLineIfEmpty(int index);
    ZCalcDataSourceManager* SourceManager() const;
    void ReleaseBindings(const CalcBindingList& bindings);
    void SubscribeBindings(const CalcBindingList& bindings);

    int m_scope;
    ZCalcParser* m_parser = nullptr;
    CalcSymbolTable m_symbols;
    // A null entry is a placeholder line left by loading; GetLine makes it.
    mutable std::vector<std::unique_ptr<ZCalcScopedExpression>> m_lines;
    CalcChangedLines m_changed;
    std::unique_ptr<ZCalcSaveOpenHelper> m_helper;
    ZCalcScopeIdentities m_identities;
    CalcSymbol* m_batchSymbol = nullptr;
    std::unique_ptr<ZCalcDependencyTable> m_batchTable;
    std::vector<RenameRecord> m_renames;
    bool m_identityManagement;
};

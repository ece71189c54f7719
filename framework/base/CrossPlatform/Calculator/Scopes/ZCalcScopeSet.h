#pragma once

// Which scope container stands for which scope number, and how names resolve
// across them: the internal scope (0) sees the document (1) and the global
// constants (2); the document sees the globals; a curve-fit formula (3) and a
// transaction's working copy (5) see only themselves and the globals. Scope 4
// is the data-source symbols of the data-source manager the set owns.
//
// The set also carries the data-source manager's announcements to the scopes
// that see a source symbol, decided by the scope of the symbol's twin (none:
// 2): 0 tells 0; 1 tells 1 and 0; 2 tells 2, 1 and 0; 3 tells 3; 5 tells 5.
//
// The set does not own its containers (the manager, the curve-fit formulas
// and the transactions do); DestroyContainer deletes the one in a slot.
// GUI thread.

#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Scopes/ICalcSourceScopes.h"

#include <array>
#include <memory>
#include <vector>

class ZCalcDataSourceManager;
class ZCalcParser;
class ZCalcScopeContainer;

class ZCalcScopeSet : public ICalcNameScopes, public ICalcSourceScopes
{
public:
    explicit ZCalcScopeSet(ZCalcParser* parser);
    ~ZCalcScopeSet() override;
    ZCalcScopeSet(const ZCalcScopeSet&) = delete;
    ZCalcScopeSet& operator=(const ZCalcScopeSet&) = delete;

    ZCalcParser* GetParser() const { return m_parser; }
    ZCalcDataSourceManager* GetDataSourceManager() const { return m_sources.get(); }

    ZCalcScopeContainer* GetContainer(int scope) const;
    // A new container in an empty slot of 0, 1, 2, 3 or 5; the slot's
    // container otherwise; null for other numbers.
    ZCalcScopeContainer* CreateContainer(int scope, bool identityManagement);
    void InstallContainer(ZCalcScopeContainer* container);
    void ReleaseSlot(int scope);
    // Tells the inner scopes that the container's symbols go, then deletes it.
    void DestroyContainer(int scope);
    // Binds the source of the EUID under its bracketed name.
    bool BindSourceSymbol(const QByteArray& columnName, const QUuid& euid);

    // ICalcNameScopes
    CalcSymbol* FindSymbol(const QByteArray& name, int scope) override;
    CalcSymbol* FindSymbolInScope(const QByteArray& name, int scope) override;
    CalcSymbol* FindOrCreateSymbol(const QByteArray& name, int scope) override;
    CalcSymbol* FindDataSourceSymbol(const QByteArray& name) override;
    CalcSymbol* FindConstantSymbol(const QByteArray& name) override;
    CalcSymbol* FindColumnSymbol(const QByteArray& name) override;
    CalcSymbol* FindSourceSymbolByEuid(const QUuid& euid) override;
    qint32 GetDefaultUnit(const CalcSymbol* symbol) override;
    qint32 FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName) override;
    QUuid FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& runName) override;
    bool FindColumn(const QUuid& sourceEuid, const QUuid& dataSet, qint32& group, qint32& number) override;
    qint32 GetSourceType(const CalcSymbol* symbol) override;

    // ICalcSourceScopes
    void NotifySymbolChanged(CalcSymbol* symbol, int code) override;
    void NotifySymbolDetached(CalcSymbol* symbol) override;
    void NotifySymbolsDetached(const std::vector<CalcSymbol*>& symbols) override;
    void NotifySymbolRedefined(CalcSymbol* symbol) override;
    void ChangeSymbol(CalcSymbol* symbol, const std::function<void()>& change) override;
    bool ReplaceSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement) override;
    int RenameSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement, bool useRecord,
                     bool rightSidesOnly) override;
    bool PushRenameRecord(int scope, CalcSymbol* newSymbol, CalcSymbol* oldSymbol) override;
    bool IsTopRenameRecord(int scope, const CalcSymbol* symbol, const QByteArray& newName) override;
    bool ReplayRenameRecord(int scope, CalcSymbol* oldSymbol, CalcSymbol* newSymbol) override;
    bool PopRenameRecord(int scope) override;
    void MarkLinesBoundTo(int scope, const QUuid& source, const QUuid& dataSet) override;
    void PropagateValueChange(int scope, CalcSymbol* symbol, int reason) override;
    void MarkDefiningLineChanged(int scope, CalcSymbol* symbol) override;
    void MarkLineOfEuidChanged(int scope, const QUuid& euid) override;

    // The scopes told about a source symbol, in order (empty slots skipped).
    std::vector<ZCalcScopeContainer*> ScopesToTell(const CalcSymbol* symbol) const;

private:
    static int SlotOf(int scope);

    ZCalcParser* m_parser;
    std::array<ZCalcScopeContainer*, 5> m_slots{};
    std::unique_ptr<ZCalcDataSourceManager> m_sources;
};

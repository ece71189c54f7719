#pragma once

// The record that travels with one structural edit of a scope: the caller
// says what kind of edit it is and how identities are treated, the scope
// reports which scope and line it touched and which data-source identities
// (EUIDs) changed, so that an undo can put them back. GUI thread.

#include <QUuid>

struct CalcSymbol;

namespace ZCalcParserLib {

class ICalculationTransactionInfo
{
public:
    // Kinds: 0 copy into a working scope, 1 ordinary edit, 2 an edit whose
    // moved definition deletes the source of the line it lands on, 3 restore.
    virtual ~ICalculationTransactionInfo() = default;
    virtual void SetKind(int kind) = 0;
    virtual void SetRenameMode(int mode) = 0;
    virtual void SetScope(int scope) = 0;
    virtual void SetIndex(int index) = 0;
    virtual void SetKeepIdentity(bool keep) = 0;
    virtual void SetIdentityReused(bool reused) = 0;
    virtual void SetKeepNames(bool keep) = 0;
    virtual void SetDependentsChanged(bool changed) = 0;
    // Each returns the count before appending.
    virtual int AddEuidPair(const QUuid& oldEuid, const QUuid& newEuid) = 0;
    virtual int AddSymbolEuid(CalcSymbol* symbol, const QUuid& euid) = 0;
    virtual int AddDiscardableEuid(const QUuid& euid) = 0;
    virtual int GetKind() const = 0;
    virtual int GetRenameMode() const = 0;
    virtual int GetScope() const = 0;
    virtual int GetIndex() const = 0;
    virtual bool GetKeepIdentity() const = 0;
    virtual bool GetIdentityReused() const = 0;
    virtual bool GetKeepNames() const = 0;
    virtual bool GetDependentsChanged() const = 0;
    virtual bool IsRestore() const = 0;
    virtual int GetEuidPairCount() const = 0;
    virtual QUuid GetOldEuid(int position) const = 0;
    virtual QUuid GetNewEuid(int position) const = 0;
    // Restore: new to old; other kinds: old to new; null without a match.
    virtual QUuid MapEuid(const QUuid& euid) const = 0;
    virtual int GetSymbolEuidCount() const = 0;
    virtual QUuid FindSymbolEuid(const CalcSymbol* symbol) const = 0;
    virtual int GetDiscardableEuidCount() const = 0;
    virtual bool IsDiscardableEuid(const QUuid& euid) const = 0;
};

} // namespace ZCalcParserLib

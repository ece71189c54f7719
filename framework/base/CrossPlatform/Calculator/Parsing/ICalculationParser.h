#pragma once

// The calculator's parser as the calculation manager and the scopes use it:
// parse a text into the current expression, read its status, tree and check
// record, and adjust its assignment target. Texts cross this interface as Qt
// strings or UTF-8 bytes. GUI thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

struct CalcCheckResult;
struct CalcSymbol;

namespace ZCalcParserLib {

class ICalculationParser
{
public:
    virtual ~ICalculationParser() = default;

    // Enters the name in the parser's function table as a built-in function.
    virtual bool AddFunction(const QByteArray& name, qint32 functionId, qint32 argumentCount,
                             quint16 languageId) = 0;
    virtual CalcSymbol* FindDataSourceSymbol(const QByteArray& name) = 0;
    // Forgets the last parse (its expression too, unless a scope took it) and the
    // recorded tokens.
    virtual void Reset() = 0;
    // Parses the text into the current expression; 0 (a failed parse leaves an
    // expression that keeps the text and its status).
    virtual int Parse(const QString& text, bool keepTarget) = 0;
    virtual int Parse(const QByteArray& text, bool keepTarget) = 0;
    // Puts the assigned name of the text in double quotes when it needs them;
    // `name` gets the name, `kind` its quoting class. False when the name holds
    // a column bracket.
    virtual bool SplitAssignmentText(QString& text, QString& name, int& kind) = 0;
    // Hands the private copy of the last assignment's target back to its source.
    virtual void CommitPrivateTarget(bool copyValue) = 0;
    // Makes the current expression "name =" with an empty right side (status 2).
    virtual bool DefineEmptyName(const QByteArray& name, bool flag) = 0;
    // The names the last parse used while they were undefined; true when any.
    virtual bool GetUndefinedSymbols(QStringList& names) const = 0;
    virtual bool IsUndefinedSymbol(const CalcSymbol* symbol) const = 0;
    // Turns calls of "neg" in the current tree into prefix minus signs.
    virtual bool RewriteNegCalls() = 0;
    virtual int GetCurrentScope() const = 0;
    virtual void SetCurrentScope(int scope) = 0;
    // Node type of the current expression's root, 0 without one.
    virtual int GetRootType() const = 0;
    virtual void GetCheckRecord(CalcCheckResult& record) const = 0;
    // The target of an assignment root (the source of a private target when asked).
    virtual CalcSymbol* GetAssignedSymbol(bool wantSource) const = 0;
    virtual bool GetAssignedEUID(QUuid& identity, bool& valueSet) const = 0;
    // Makes the current tree assign to the name in the scope.
    virtual bool RetargetAssignment(const QByteArray& name, int scope) = 0;
    virtual int GetStatus() const = 0;
    virtual int GetResultKind() const = 0;
    virtual void GetCheckRecordOfParser(CalcCheckResult& record) const = 0;
};

} // namespace ZCalcParserLib

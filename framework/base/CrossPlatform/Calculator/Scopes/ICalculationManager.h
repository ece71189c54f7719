#pragma once

// The process-wide calculator as the rest of the system reaches it: the
// document's expressions saved and loaded as the element "CalculationManager"
// (one "Container" per scope), the parser and its scopes, calculation
// transactions over a working copy of a scope, name look-ups, separator
// settings, auxiliary texts and calculation extensions. GUI thread.

#include "Calculator/Expressions/ZExpressionRestoredEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Xml/ISavable.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <vector>

struct CalcSymbol;
class ICalculationExtension;
class ZCalcLocalization;

namespace ZCalculationSupport {
class ICalculationExpression;
class ICalculationServices;
class IUserCurveFitExpression;
} // namespace ZCalculationSupport

namespace ZCalcParserLib {

class ICalculationExpressionAccess;
class ICalculationParser;
class ICalculationParserConfiguration;
class ICalculationScopeContainer;
class ICalculationTransactionInfo;
class IUserCurveFitExpressionAccess;

class ICalculationManager : public ISavable
{
public:
    // Tears the parser and its scopes down and builds them anew.
    virtual void Reset() = 0;
    virtual ICalculationParserConfiguration* GetParserConfiguration() = 0;
    virtual ICalculationParser* GetParser() = 0;
    virtual ICalculationScopeContainer* GetScope(int scope) = 0;
    // The line that defines the symbol in the symbol's own scope; null when none.
    virtual ICalculationExpressionAccess* FindDefiningExpression(const CalcSymbol* symbol) = 0;
    // The expression behind a calculated source (immediate calculation,
    // calculated column, model range) of the repository; null otherwise.
    virtual ICalculationExpressionAccess* GetDataSourceExpression(const QUuid& source) = 0;

    // Transactions: a working copy (scope 5) of the target scope, applied at
    // once by the commit or dropped by the rollback. One at a time.
    virtual bool BeginTransaction(int targetScope, bool copyExisting, bool identityManagement) = 0;
    // euids: by working line, the EUID a line new to the target takes;
    // results: by line tag, the EUID of the target line it became.
    virtual bool CommitTransaction(const QList<QUuid>& euids, QMap<int, QUuid>& results) = 0;
    virtual bool RollbackTransaction() = 0;

    virtual bool RemoveExpression(ICalculationExpressionAccess* expression, bool release) = 0;
    // Owned by the caller.
    virtual ICalculationTransactionInfo* CreateTransactionInfo(int kind) = 0;
    // 1 a data-source name (its EUID out), 4 a function (its id out), else 0.
    virtual int LookupNameKind(const QString& name, QUuid& identity, int& value) = 0;
    // The current language writes decimals / separates arguments with ",".
    virtual bool GetSeparatorFlags(bool& decimalComma, bool& argumentComma) = 0;
    virtual CalcSymbol* GetLocalizedFunctionSymbol(qint32 functionId, CalcSymbol* symbol) = 0;
    virtual void SetText(int key, const QString& text) = 0;
    virtual QString GetText(int key) const = 0;
    virtual void AddExtension(ICalculationExtension* extension) = 0;
    virtual void RemoveExtension(ICalculationExtension* extension) = 0;
    virtual const std::vector<ICalculationExtension*>& GetExtensions() const = 0;
    virtual const ZCalcLocalization& GetLocalization() const = 0;
    virtual void RegisterBuiltInFunctions() = 0;
    virtual void SetFunctionDisabled(qint32 functionId, bool disabled) = 0;
    virtual ZCalculationSupport::ICalculationServices* GetCalculationServices() = 0;
    virtual ICalculationExpressionAccess*
    GetExpressionAccess(ZCalculationSupport::ICalculationExpression* expression) = 0;
    // The editing side of a user curve-fit formula the manager made; null for
    // anything else.
    virtual IUserCurveFitExpressionAccess*
    GetUserCurveFitExpressionAccess(ZCalculationSupport::IUserCurveFitExpression* expression) = 0;
    virtual void RaiseExpressionRestored(ICalculationExpressionAccess* expression, int value) = 0;

    ZEvent<ICalculationManager&, ZExpressionRestoredEventArgs&> ExpressionRestored;
};

} // namespace ZCalcParserLib

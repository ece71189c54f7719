#pragma once

// The process-wide calculator: owns the parser with its scope set (the
// global constants π and e in scope 2, the document's expressions in scope
// 1), the language record and the registered calculation extensions, saves
// and loads the document's expressions, runs calculation transactions, and
// answers the data repository's questions about calculated sources.
//
// Made once by CreateCalcManager (CalcManagerAccess.h). A manager built
// before the process-wide pointer is set knows no function names yet: the
// application resets it right after creating it. GUI thread, no locks.

#include "Calculator/Scopes/ICalculationManager.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "DataStore/Contracts/ICalculationServices.h"
#include "DataStore/Contracts/IUserCurveFitExpressionService.h"

#include <QMap>
#include <memory>
#include <vector>

class ZCalcExpression;
class ZCalcParser;
class ZCalcScopeContainer;
class ZDataToken;

namespace ZData {
class ICalculationMeasurement;
}
class ZCalcScopeSet;

class ZCalcTextWriter;
class ZUserCurveFitExpression;

class ZCalcManager : public ZCalcParserLib::ICalculationManager,
                     public ZCalculationSupport::ICalculationServices,
                     public ZCalculationSupport::IUserCurveFitExpressionService
{
public:
    ZCalcManager();
    ~ZCalcManager() override;
    ZCalcManager(const ZCalcManager&) = delete;
    ZCalcManager& operator=(const ZCalcManager&) = delete;

    ZCalcParser* GetParserObject() const { return m_parser.get(); }
    ZCalcScopeSet* GetScopeSet() const { return m_scopes.get(); }

    // ISavable
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ICalculationManager
    void Reset() override;
    ZCalcParserLib::ICalculationParserConfiguration* GetParserConfiguration() override;
    ZCalcParserLib::ICalculationParser* GetParser() override;
    ZCalcParserLib::ICalculationScopeContainer* GetScope(int scope) override;
    ZCalcParserLib::ICalculationExpressionAccess* FindDefiningExpression(const CalcSymbol* symbol) override;
    ZCalcParserLib::ICalculationExpressionAccess* GetDataSourceExpression(const QUuid& source) override;
    bool BeginTransaction(int targetScope, bool copyExisting, bool identityManagement) override;
    bool CommitTransaction(const QList<QUuid>& euids, QMap<int, QUuid>& results) override;
    bool RollbackTransaction() override;
    bool RemoveExpression(ZCalcParserLib::ICalculationExpressionAccess* expression, bool release) override;
    ZCalcParserLib::ICalculationTransactionInfo* CreateTransactionInfo(int kind) override;
    int LookupNameKind(const QString& name, QUuid& identity, int& value) override;
    bool GetSeparatorFlags(bool& decimalComma, bool& argumentComma) override;
    CalcSymbol* GetLocalizedFunctionSymbol(qint32 functionId, CalcSymbol* symbol) override;
    void SetText(int key, const QString& text) override { m_texts.insert(key, text); }
    QString GetText(int key) const override { return m_texts.value(key); }
    void AddExtension(ICalculationExtension* extension) override;
    void RemoveExtension(ICalculationExtension* extension) override;
    const std::vector<ICalculationExtension*>& GetExtensions() const override { return m_extensions; }
    const ZCalcLocalization& GetLocalization() const override { return m_localization; }
    ZCalcLocalization& GetLocalization() { return m_localization; }
    void RegisterBuiltInFunctions() override;
    void SetFunctionDisabled(qint32 functionId, bool disabled) override;
    ZCalculationSupport::ICalculationServices* GetCalculationServices() override { return this; }
    ZCalcParserLib::ICalculationExpressionAccess*
    GetExpressionAccess(ZCalculationSupport::ICalculationExpression* expression) override;
    void RaiseExpressionRestored(ZCalcParserLib::ICalculationExpressionAccess* expression,
                                 int value) override;

    ZCalcParserLib::IUserCurveFitExpressionAccess*
    GetUserCurveFitExpressionAccess(ZCalculationSupport::IUserCurveFitExpression* expression) override;

    // ICalculationServices
    ZCalculationSupport::IUserCurveFitExpressionService* GetUserCurveFitExpressionService() override
    {
        return this;
    }
    // IUserCurveFitExpressionService: the formulas live until deleted here or
    // until the manager goes; a reset keeps them, parsed again by the new
    // parser, so that the curve fits holding them keep working. Null while
    // there is no parser.
    ZCalculationSupport::IUserCurveFitExpression* CreateUserCurveFitExpression() override;
    void DeleteUserCurveFitExpression(ZCalculationSupport::IUserCurveFitExpression* expression) override;
    int GetUserCurveFitExpressionCount() const { return int(m_curveFits.size()); }

    // ICalculationServices: the extensions answer, in registration order.
    bool DescribeSource(const QUuid& source, int32_t& type, int32_t& dataSetCount,
                        bool& tracksRuns) const override;
    bool IsSourceHeld(const QUuid& source) const override;

    // The open transaction's target scope; -1 when none is open.
    int GetTransactionTarget() const { return m_transactionTarget; }

    // Smoothed sources: smooth(window, column) lines kept under the smoothed
    // source's EUID in a private scope (number 0, installed nowhere), made on
    // first use and gone with a reset.
    // A new line smoothing the column (its source, unit and data set) over
    // window points; its access, or null when the column names no source,
    // the calculator does not know the source or its data set, or the line
    // is refused.
    ZCalcParserLib::ICalculationExpressionAccess* AddSmoothedSource(int window, const ZDataToken& column,
                                                                    const QUuid& euid);
    // Rebuilds the line of the smoothed source (found by its EUID) over its
    // first input column with a new window; nothing without the source, the
    // private scope, the line or a buildable expression.
    void UpdateSmoothedSource(ZData::ICalculationMeasurement* source, int window);
    // Removes the line of the smoothed source; false when there is none.
    bool RemoveSmoothedSource(ZData::ICalculationMeasurement* source);
    // The private scope of the smoothing lines; null until the first is added.
    ZCalcScopeContainer* GetSmoothingScope() const { return m_smoothingScope.get(); }

private:
    void Teardown(bool releaseSymbols);
    void Rebuild();
    void PutConstants();
    // smooth(window, column) as a checked-for-nothing expression; null when a
    // name, the source's symbol or the column's data set is missing.
    std::unique_ptr<ZCalcExpression> BuildSmoothingExpression(int window, const ZDataToken& column) const;

    std::unique_ptr<ZCalcParser> m_parser;
    // Writes the texts and MathML of every scoped expression.
    std::unique_ptr<ZCalcTextWriter> m_textWriter;
    std::unique_ptr<ZCalcScopeSet> m_scopes;
    ZCalcScopeContainer* m_globalScope = nullptr;
    ZCalcScopeContainer* m_documentScope = nullptr;
    std::unique_ptr<ZCalcScopeContainer> m_smoothingScope;
    ZCalcScopeContainer* m_transactionScope = nullptr;
    int m_transactionTarget = -1;
    int m_savedCurrentScope = -1;
    QMap<int, QString> m_texts;
    bool m_localisedTokensInstalled = false;
    std::vector<ICalculationExtension*> m_extensions;
    ZCalcLocalization m_localization;
    // The user curve-fit formulas, in the order made; gone before the parser.
    std::vector<std::unique_ptr<ZUserCurveFitExpression>> m_curveFits;
};

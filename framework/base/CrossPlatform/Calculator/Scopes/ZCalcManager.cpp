/*
 * Builds the calculator's parser and scope set as a pair that point at each other, puts in the
 * constants, and takes both down again on a reset or at the end. Look-ups, saving and transactions
 * reach a scope by its number: 2 for the global constants, 1 for the document, 5 for the working
 * copy of an open transaction. A transaction makes scope 5 the parser's current scope and puts the
 * earlier one back when it ends. Smoothed sources go another way: their trees are built node by
 * node, checked against the scope set and kept in a private scope beside it.
 */
#include "Calculator/Scopes/ZCalcManager.h"

#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Expressions/ZUserCurveFitExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ICalculationExtension.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Scopes/ZCalcTransactionInfo.h"
#include "Calculator/Texts/ZCalcTextWriter.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "DataStore/Contracts/ICalculationMeasurement.h"
#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include <QDomDocument>
#include <QDomElement>
#include <algorithm>
#include <vector>

namespace {

// The two bytes are π in UTF-8, the encoding LookupNameKind also turns names into before it looks
// them up.
const QByteArray kPi("\xCF\x80");
const QByteArray kE("e");
constexpr double kPiValue = 3.141592653589793;
constexpr double kEValue = 2.718281828459045;
// The smoothing function's id in the function table.
// The state a built (not parsed) expression starts in.
constexpr qint32 kBuiltExpressionState = 3;

// Asks the locale settings anew at each call, so Rebuild gives a new parser the separator in force
// at that moment.
bool CurrentDecimalComma()
{
    return ZLocaleSettings::GetInstance().GetDecimalPoint() == QLatin1String(",");
}

} // namespace

// The formatter is static, shared by the scoped expressions, and is set before Rebuild creates any
// scope. The repository is told last, when the parser and scopes it may ask for exist.
ZCalcManager::ZCalcManager() : m_textWriter(std::make_unique<ZCalcTextWriter>(&m_localization, &m_texts))
{
    ZCalcScopedExpression::SetFormatter(m_textWriter.get());
    Rebuild();
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->SetCalculationServices(this);
}

ZCalcManager::~ZCalcManager()
{
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        // Another manager may have registered since; its registration must survive the end of this
        // one.
        if (repository->GetCalculationServices() == this)
            repository->SetCalculationServices(nullptr);
    }
    // The formulas go before the parser they were parsed with.
    m_curveFits.clear();
    Teardown(true);
    // As with the repository, the shared formatter is cleared only while it is still this
    // manager's writer, which is about to be destroyed.
    if (ZCalcScopedExpression::GetFormatter() == m_textWriter.get())
        ZCalcScopedExpression::SetFormatter(nullptr);
}

// ---- building and tearing down ----

void ZCalcManager::Reset()
{
    // The formulas outlive the parser here, so they let go of it before Teardown destroys it and
    // are handed the new one after Rebuild. Skipping either half would leave them pointing at a
    // destroyed parser.
    for (const auto& formula : m_curveFits)
        formula->ReleaseParser();
    Teardown(true);
    Rebuild();
    if (m_parser) {
        for (const auto& formula : m_curveFits)
            formula->SetParser(*m_parser);
    }
}

ZCalculationSupport::IUserCurveFitExpression* ZCalcManager::CreateUserCurveFitExpression()
{
    if (!m_parser)
        return nullptr;
    // The manager keeps ownership; the raw pointer handed out stays valid until it is passed to
    // DeleteUserCurveFitExpression or the manager is destroyed, since a growing vector moves the
    // owners and not the formulas.
    m_curveFits.push_back(std::make_unique<ZUserCurveFitExpression>(*m_parser));
    return m_curveFits.back().get();
}

// Destroys the formula if this manager made it. Null, a pointer already deleted here or one from
// elsewhere matches no entry and is ignored.
void ZCalcManager::DeleteUserCurveFitExpression(ZCalculationSupport::IUserCurveFitExpression* expression)
{
    const auto found =
        std::find_if(m_curveFits.begin(), m_curveFits.end(),
                     [expression](const auto& formula) { return formula.get() == expression; });
    if (expression != nullptr && found != m_curveFits.end())
        m_curveFits.erase(found);
}

ZCalcParserLib::IUserCurveFitExpressionAccess*
ZCalcManager::GetUserCurveFitExpressionAccess(ZCalculationSupport::IUserCurveFitExpression* expression)
{
    return dynamic_cast<ZUserCurveFitExpression*>(expression);
}

// Takes everything down in dependency order and leaves the raw scope pointers null. It can run
// with a transaction open, whose working copy is then dropped without a commit; Rebuild resets the
// target and the saved scope number.
void ZCalcManager::Teardown(bool releaseSymbols)
{
    if (m_scopes && m_transactionScope)
        m_scopes->DestroyContainer(5);
    // The source symbols are cleared while the scopes with their lines still exist, and before the
    // scope set that gives access to the data source manager goes.
    if (releaseSymbols && m_scopes && m_scopes->GetDataSourceManager())
        m_scopes->GetDataSourceManager()->ClearAll();
    if (m_scopes) {
        m_scopes->DestroyContainer(1);
        m_scopes->DestroyContainer(2);
    }
    // The smoothing scope is not in the scope set, so it has to be dropped separately, and before
    // the parser it was given a pointer to.
    m_smoothingScope.reset();
    m_globalScope = nullptr;
    m_documentScope = nullptr;
    m_transactionScope = nullptr;
    if (m_parser)
        m_parser->Reset();
    // The scope set was constructed with the parser's address, so it is destroyed first and the
    // parser last.
    m_scopes.reset();
    m_parser.reset();
}

// Makes a fresh parser and scope set and brings the transaction state back to "none open". It
// expects Teardown to have run, or the manager to be new, because it replaces the owners without
// releasing symbols first.
void ZCalcManager::Rebuild()
{
    m_localisedTokensInstalled = false;
    m_parser = std::make_unique<ZCalcParser>();
    m_scopes = std::make_unique<ZCalcScopeSet>(m_parser.get());
    m_parser->SetNameScopes(m_scopes.get());
    m_parser->SetDecimalComma(CurrentDecimalComma());
    m_parser->SetUsesDeg(false);
    // Functions are registered only for the process-wide manager. In the constructor that pointer
    // is not yet this object, so the names come with the first Reset after it is set.
    if (GetCalcManager() == this) {
        m_parser->RegisterBuiltInFunctions(m_localization);
        m_parser->SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
    }
    m_globalScope = m_scopes->CreateContainer(2, true);
    m_documentScope = m_scopes->CreateContainer(1, true);
    PutConstants();
    // New input belongs to the document scope until a transaction switches the parser to scope 5.
    m_parser->SetCurrentScope(1);
    m_smoothingScope.reset();
    m_transactionScope = nullptr;
    m_transactionTarget = -1;
    m_savedCurrentScope = -1;
}

// Finds or creates each symbol and overwrites its kind and value, so calling it again on a scope
// that still has the constants does no harm.
void ZCalcManager::PutConstants()
{
    if (m_globalScope == nullptr)
        return;
    for (const auto& constant : {std::make_pair(kPi, kPiValue), std::make_pair(kE, kEValue)}) {
        CalcSymbol* symbol = m_globalScope->FindOrCreateSymbol(constant.first);
        if (symbol) {
            symbol->kind = CalcSymbolKind::Constant;
            symbol->value = constant.second;
        }
    }
}

// ---- persistence ----

void ZCalcManager::Save(QDomElement& element)
{
    if (!m_scopes)
        return;
    QDomDocument document = element.ownerDocument();
    // Scope 5 is not in the list, so the working copy of an open transaction is not saved; a scope
    // that does not exist gets no element.
    for (int scope : {2, 1, 0}) {
        ZCalcScopeContainer* container = m_scopes->GetContainer(scope);
        if (container == nullptr)
            continue;
        QDomElement child = document.createElement(QStringLiteral("Container"));
        container->Save(child);
        element.appendChild(child);
    }
}

// Works in two passes with the source symbols rebuilt in between. The first empties the scopes the
// document names and remembers their elements, the second reads the lines, which can then refer to
// the new symbols. Scopes the document does not name keep their lines.
void ZCalcManager::Load(const QDomElement& element)
{
    if (!m_scopes)
        return;
    struct Saved
    {
        ZCalcScopeContainer* container;
        int scope;
        QDomElement element;
    };
    std::vector<Saved> saved;
    for (QDomElement child = element.firstChildElement(QStringLiteral("Container")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Container"))) {
        bool ok = false;
        // A missing attribute becomes -1 and text that is no number clears ok; an element whose
        // scope cannot be found is skipped, not treated as an error.
        const int scope = child.attribute(QStringLiteral("Scope"), QStringLiteral("-1")).toInt(&ok, 10);
        ZCalcScopeContainer* container = ok ? m_scopes->GetContainer(scope) : nullptr;
        if (container == nullptr)
            continue;
        // Emptied before the source symbols are made anew: the symbols that
        // go then have no lines of these scopes to be taken out of.
        container->Clear(false);
        saved.push_back({container, scope, child});
    }
    if (ZCalcDataSourceManager* sources = m_scopes->GetDataSourceManager())
        sources->Rebuild();
    for (const Saved& entry : saved) {
        // Empty but for a scope the document names twice: the later one replaces.
        entry.container->Clear(false);
        // Clearing scope 2 takes the constants with it, so they go back in before the lines that
        // may use them are read.
        if (entry.scope == 2 && m_globalScope)
            PutConstants();
        entry.container->Load(entry.element);
    }
}

// ---- look-ups ----

ZCalcParserLib::ICalculationParserConfiguration* ZCalcManager::GetParserConfiguration()
{
    return m_parser.get();
}

ZCalcParserLib::ICalculationParser* ZCalcManager::GetParser()
{
    return m_parser.get();
}

ZCalcParserLib::ICalculationScopeContainer* ZCalcManager::GetScope(int scope)
{
    return m_scopes ? m_scopes->GetContainer(scope) : nullptr;
}

// Searches the scope recorded in the symbol, not the parser's current one. While a transaction is
// open, a symbol of scope 1 is therefore still looked up among the document's lines and not in the
// working copy.
ZCalcParserLib::ICalculationExpressionAccess* ZCalcManager::FindDefiningExpression(const CalcSymbol* symbol)
{
    if (symbol == nullptr || !m_scopes)
        return nullptr;
    ZCalcScopeContainer* container = m_scopes->GetContainer(symbol->scope);
    if (container == nullptr)
        return nullptr;
    bool isAssignment = false;
    return container->GetExpressionAccess(container->FindDefiningExpression(symbol, true, isAssignment));
}

ZCalcParserLib::ICalculationExpressionAccess* ZCalcManager::GetDataSourceExpression(const QUuid& source)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* found = repository ? repository->FindDataSource(source) : nullptr;
    if (found == nullptr)
        return nullptr;
    const int type = found->GetDataSourceType();
    // Sources of other types are turned away before the cast; a source of a listed type that lacks
    // the calculation interface still gives null below.
    if (type != 101 && type != 1007 && type != 1005)
        return nullptr;
    auto* common = dynamic_cast<ZData::ICommonCalculationSource*>(found);
    return common ? GetExpressionAccess(common->GetExpression()) : nullptr;
}

ZCalcParserLib::ICalculationExpressionAccess*
ZCalcManager::GetExpressionAccess(ZCalculationSupport::ICalculationExpression* expression)
{
    return dynamic_cast<ZCalcParserLib::ICalculationExpressionAccess*>(expression);
}

// Returns 1 with identity set for a data source, 4 with value set to the function id for a
// function, and 0 with neither touched. Sources are asked first, so a source named like a function
// hides it.
int ZCalcManager::LookupNameKind(const QString& name, QUuid& identity, int& value)
{
    if (!m_parser || !m_scopes)
        return 0;
    const QByteArray text = name.toUtf8();
    if (ZCalcDataSourceManager* sources = m_scopes->GetDataSourceManager()) {
        if (CalcSymbol* symbol = sources->FindSymbol(text)) {
            identity = symbol->euid;
            return 1;
        }
    }
    if (CalcSymbol* function = m_parser->LookupFunction(text)) {
        value = function->functionId;
        return 4;
    }
    return 0;
}

bool ZCalcManager::GetSeparatorFlags(bool& decimalComma, bool& argumentComma)
{
    decimalComma = CurrentDecimalComma();
    argumentComma = ZLocaleSettings::GetInstance().GetFunctionArgumentSeparator() == QLatin1String(",");
    return true;
}

// Prefers a symbol in the current language but never trades a given symbol for one in a third
// language. If the localised name leads to a symbol of another language, it is returned only when
// the caller had none.
CalcSymbol* ZCalcManager::GetLocalizedFunctionSymbol(qint32 functionId, CalcSymbol* symbol)
{
    const int language = ZLocaleSettings::GetInstance().GetLanguageId();
    if (symbol && symbol->languageId == language)
        return symbol;
    if (!m_parser)
        return symbol;
    const QByteArray name = m_localization.GetLocalisedName(functionId);
    CalcSymbol* localised = name.isEmpty() ? nullptr : m_parser->LookupFunction(name);
    if (localised && (localised->languageId == language || symbol == nullptr))
        return localised;
    return symbol;
}

// ---- transactions ----

bool ZCalcManager::BeginTransaction(int targetScope, bool copyExisting, bool identityManagement)
{
    // Transactions do not nest: a second begin fails and leaves the open one as it is.
    if (m_transactionTarget >= 0 || m_transactionScope || !m_scopes || !m_scopes->GetContainer(targetScope))
        return false;
    m_transactionScope = m_scopes->CreateContainer(5, identityManagement);
    if (m_transactionScope == nullptr)
        return false;
    // The current scope must be read before the switch to 5, or ending the transaction would
    // restore 5, a scope that is destroyed by then. Begun on scope 1 from scope 1, this leaves
    // saved 1, current 5 and target 1.
    m_savedCurrentScope = m_parser->GetCurrentScope();
    m_parser->SetCurrentScope(5);
    m_transactionTarget = targetScope;
    if (copyExisting && !m_transactionScope->CopyFrom(m_scopes->GetContainer(targetScope))) {
        // A working copy missing a line would delete it at the commit.
        RollbackTransaction();
        return false;
    }
    return true;
}

// Ends the transaction whatever CommitTo answers: the working copy is destroyed even when it
// returns false, so a caller cannot correct the lines and commit again but has to begin anew.
bool ZCalcManager::CommitTransaction(const QList<QUuid>& euids, QMap<int, QUuid>& results)
{
    if (m_transactionScope == nullptr)
        return false;
    // The earlier scope is current again before the lines are moved, so the commit does not run
    // with the working copy as the parser's scope.
    m_parser->SetCurrentScope(m_savedCurrentScope);
    bool committed = false;
    if (ZCalcScopeContainer* target = m_scopes->GetContainer(m_transactionTarget))
        committed = m_transactionScope->CommitTo(target, euids, results);
    m_scopes->DestroyContainer(5);
    m_transactionScope = nullptr;
    m_transactionTarget = -1;
    return committed;
}

bool ZCalcManager::RollbackTransaction()
{
    if (m_transactionScope == nullptr)
        return false;
    m_scopes->DestroyContainer(5);
    m_transactionScope = nullptr;
    m_transactionTarget = -1;
    m_parser->SetCurrentScope(m_savedCurrentScope);
    return true;
}

bool ZCalcManager::RemoveExpression(ZCalcParserLib::ICalculationExpressionAccess* expression, bool release)
{
    if (expression == nullptr || !m_scopes)
        return false;
    int scope = -1;
    // GetIndex also fills in the scope number, which decides the container to remove from; a
    // negative index means there is no line to remove.
    const int index = expression->GetIndex(scope);
    ZCalcScopeContainer* container = m_scopes->GetContainer(scope);
    return index >= 0 && container && container->RemoveExpression(index, release, nullptr);
}

ZCalcParserLib::ICalculationTransactionInfo* ZCalcManager::CreateTransactionInfo(int kind)
{
    return new ZCalcTransactionInfo(kind);
}

// ---- functions and extensions ----

void ZCalcManager::AddExtension(ICalculationExtension* extension)
{
    if (extension == nullptr ||
        std::find(m_extensions.begin(), m_extensions.end(), extension) != m_extensions.end())
        return;
    // The extension is kept even if it lists no functions, because DescribeSource and IsSourceHeld
    // ask it too.
    m_extensions.push_back(extension);
    QList<CalcExtensionFunction> functions;
    if (!m_parser || !extension->ListFunctions(functions))
        return;
    for (const CalcExtensionFunction& function : functions) {
        const QByteArray name = function.name.toUtf8();
        // The first holder of a name wins: an extension cannot replace a function the parser
        // already knows.
        if (m_parser->LookupFunction(name))
            continue;
        // A negative argument count from the table is passed on as 0.
        m_parser->AddFunction(name, function.functionId,
                              std::max(0, ZCalcFunctionTable::ArgumentCount(function.functionId)),
                              function.languageId);
    }
}

void ZCalcManager::RemoveExtension(ICalculationExtension* extension)
{
    const auto it = std::find(m_extensions.begin(), m_extensions.end(), extension);
    if (it == m_extensions.end())
        return;
    m_extensions.erase(it);
    QList<CalcExtensionFunction> functions;
    // The extension is asked for its functions once more, so it must still be alive and list the
    // same names as when it was added.
    if (!m_parser || !extension->ListFunctions(functions))
        return;
    for (const CalcExtensionFunction& function : functions)
        m_parser->RemoveFunction(function.name.toUtf8(), function.functionId);
}

void ZCalcManager::RegisterBuiltInFunctions()
{
    if (m_parser)
        m_parser->RegisterBuiltInFunctions(m_localization);
}

void ZCalcManager::SetFunctionDisabled(qint32 functionId, bool disabled)
{
    if (m_parser)
        m_parser->SetFunctionDisabled(functionId, disabled);
}

void ZCalcManager::RaiseExpressionRestored(ZCalcParserLib::ICalculationExpressionAccess* expression,
                                           int value)
{
    // Without handlers the arguments are not built at all.
    if (expression == nullptr || ExpressionRestored.GetHandlerCount() == 0)
        return;
    ZExpressionRestoredEventArgs args(expression, expression->GetEUID(), value);
    ExpressionRestored.Raise(*this, args);
}

bool ZCalcManager::DescribeSource(const QUuid& source, int32_t& type, int32_t& dataSetCount,
                                  bool& tracksRuns) const
{
    for (ICalculationExtension* extension : m_extensions) {
        // Answers go into locals first, so the caller's variables stay unchanged when no extension
        // knows the source. The first one that does ends the search.
        qint32 t = 0, count = 0;
        bool tracks = false;
        if (extension->DescribeSource(source, t, count, tracks)) {
            type = t;
            dataSetCount = count;
            tracksRuns = tracks;
            return true;
        }
    }
    return false;
}

bool ZCalcManager::IsSourceHeld(const QUuid& source) const
{
    for (ICalculationExtension* extension : m_extensions) {
        if (extension->IsSourceHeld(source))
            return true;
    }
    return false;
}

// ---- smoothed sources ----

std::unique_ptr<ZCalcExpression> ZCalcManager::BuildSmoothingExpression(int window,
                                                                        const ZDataToken& column) const
{
    if (!m_parser || !m_scopes || !m_scopes->GetDataSourceManager())
        return nullptr;
    const QByteArray smoothName = m_localization.GetDisplayName(CalcSymbol::kSmoothFunctionId);
    CalcSymbol* smooth = smoothName.isEmpty() ? nullptr : m_parser->LookupFunction(smoothName);
    CalcSymbol* source = m_scopes->GetDataSourceManager()->FindSymbolByEUID(column.GetEUID());
    if (!smooth || !source)
        return nullptr;
    qint32 group = 0;
    qint32 number = 0;
    // A column without a data set is smoothed as a whole: the look-up is skipped and no data group
    // selector is added below. This is the last check that can fail, so no early return loses a
    // node already created.
    if (!column.GetDataSetID().isNull() &&
        !m_scopes->FindColumn(column.GetEUID(), column.GetDataSetID(), group, number))
        return nullptr;
    // smooth(window, source (unit, run)): a call whose arguments are the
    // window and the column reference.
    CalcNode* call = NewCalcNode(CalcNodeType::BuiltinCall);
    call->left.symbol = smooth;
    // For a window of 5 the tree becomes: call with smooth on the left and the argument list on
    // the right; the list holds the number 5.0 on the left and the source reference on the right;
    // the unit selector hangs to the right of the reference, and the data group selector to the
    // right of the unit.
    CalcNode* arguments = NewCalcNode(CalcNodeType::ArgumentList);
    call->right.node = arguments;
    CalcNode* points = NewCalcNode(CalcNodeType::Number);
    points->left.number = double(window);
    arguments->left.node = points;
    CalcNode* reference = NewCalcNode(CalcNodeType::Reference);
    reference->left.symbol = source;
    arguments->right.node = reference;
    CalcNode* unit = NewCalcNode(CalcNodeType::UnitSelector);
    unit->left.integer = column.GetUnitType();
    reference->right.node = unit;
    if (!column.GetDataSetID().isNull()) {
        CalcNode* dataGroup = NewCalcNode(CalcNodeType::DataGroupSelector);
        dataGroup->left.integer = group;
        dataGroup->right.integer = number;
        unit->right.node = dataGroup;
    }
    return std::make_unique<ZCalcExpression>(CalcExpressionOptions(), call, kBuiltExpressionState);
}

ZCalcParserLib::ICalculationExpressionAccess*
ZCalcManager::AddSmoothedSource(int window, const ZDataToken& column, const QUuid& euid)
{
    if (column.GetEUID().isNull() || !m_parser)
        return nullptr;
    if (!m_smoothingScope) {
        m_smoothingScope = std::make_unique<ZCalcScopeContainer>(0, true);
        m_smoothingScope->SetParser(m_parser.get());
    }
    std::unique_ptr<ZCalcExpression> expression = BuildSmoothingExpression(window, column);
    if (!expression)
        return nullptr;
    // Names are resolved in the scope set, as the private scope is not part of it. The outcome is
    // not tested here; whether the line is taken is up to AssignExpression.
    expression->Check(m_scopes.get(), true, nullptr);
    int index = -1;
    // Using the current count as the index appends the line. Any result but 0 is a refusal, and
    // the unique_ptr then destroys the expression on return.
    if (m_smoothingScope->AssignExpression(m_smoothingScope->GetExpressionCount(), expression.get(), false,
                                           euid, nullptr, index) != 0)
        return nullptr;
    // Placed: the scope owns it now.
    expression.release();
    return m_smoothingScope->GetExpressionAccess(index);
}

void ZCalcManager::UpdateSmoothedSource(ZData::ICalculationMeasurement* source, int window)
{
    if (!source || !m_smoothingScope)
        return;
    QList<ZDataToken> columns;
    source->GetInputMeasurementTokens(false, false, columns);
    if (columns.isEmpty())
        return;
    std::unique_ptr<ZCalcExpression> expression = BuildSmoothingExpression(window, columns.first());
    if (!expression)
        return;
    const QUuid euid = source->GetEUID();
    // The line keeps its place and EUID and gets a new expression. Without an existing line
    // nothing is added; that is left to AddSmoothedSource.
    const int line = m_smoothingScope->FindExpressionByEUID(euid);
    if (line < 0)
        return;
    expression->Check(m_scopes.get(), true, nullptr);
    int index = -1;
    // Ownership passes to the scope only on 0; after a refusal the new expression is destroyed
    // here.
    if (m_smoothingScope->AssignExpression(line, expression.get(), false, euid, nullptr, index) == 0)
        expression.release();
}

bool ZCalcManager::RemoveSmoothedSource(ZData::ICalculationMeasurement* source)
{
    if (!source || !m_smoothingScope)
        return false;
    const int line = m_smoothingScope->FindExpressionByEUID(source->GetEUID());
    return line >= 0 && m_smoothingScope->RemoveExpression(line, false, nullptr);
}

/*
 * Parses a typed formula into a tree, numbers the names in it as fit parameters and computes the
 * formula for a given x. SetExpression lends the private scope to the parser, takes over the
 * accepted tree, then runs CollectParameters and PublishEvaluationCopy. Choosing or renaming the
 * independent variable changes the symbols behind the tree and publishes again, because
 * EvaluateExpression reads only the published copy. The raw pointers in m_parameters and
 * m_independent point into the scope's table, so both are dropped before that table is cleared.
 */
#include "Calculator/Expressions/ZUserCurveFitExpression.h"

#include "Calculator/Evaluation/CalcFitParameters.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <QDebug>
#include <QMutexLocker>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace {

constexpr int kPrivateScope = 3;
constexpr int kGlobalScope = 2;
// Masks bits 28 to 31 of a value's flags: 0x10000000 leads to a rejected result, 0x08000000 does
// not.
constexpr quint32 kRejectedAttributes = 0xF0000000u;

// EvaluateExpression hands the evaluator the address of the first record as the address of the
// first value, which holds only while value sits at offset 0.
static_assert(offsetof(ZData::CurveFit::Params, value) == 0, "the value leads each parameter record");

} // namespace

// The private scope: its own symbols, and while a formula is parsed the
// global constants of the parser's scopes behind them. Data sources and the
// document's names stay out of reach, so a formula can never turn a column's
// symbol into one of its parameters.
class ZUserCurveFitExpression::Scope : public ICalcNameScopes
{
public:
    CalcSymbolTable table;
    ICalcNameScopes* globals = nullptr; // only while parsing

    // A name asked for in scope 3 is looked up among the formula's own symbols first and then
    // among the globals, so an own symbol hides a global one of the same name. Scopes other than 3
    // and 2 find nothing.
    CalcSymbol* FindSymbol(const QByteArray& name, int scope) override
    {
        if (scope == kPrivateScope) {
            if (CalcSymbol* own = table.Find(name))
                return own;
            scope = kGlobalScope;
        }
        return scope == kGlobalScope && globals ? globals->FindSymbolInScope(name, kGlobalScope) : nullptr;
    }
    // Unlike FindSymbol, this does not fall back from scope 3 to the globals.
    CalcSymbol* FindSymbolInScope(const QByteArray& name, int scope) override
    {
        if (scope == kPrivateScope)
            return table.Find(name);
        return scope == kGlobalScope && globals ? globals->FindSymbolInScope(name, kGlobalScope) : nullptr;
    }
    // New names can arise only in the private scope, so parsing a formula never adds a symbol to
    // the global one. A symbol that already exists is returned with its kind and value unchanged.
    CalcSymbol* FindOrCreateSymbol(const QByteArray& name, int scope) override
    {
        if (scope != kPrivateScope)
            return nullptr;
        bool created = false;
        CalcSymbol* symbol = table.Lookup(name, true, &created);
        if (symbol && created) {
            symbol->scope = kPrivateScope;
            symbol->kind = CalcSymbolKind::Undefined;
        }
        return symbol;
    }
    CalcSymbol* FindDataSourceSymbol(const QByteArray&) override { return nullptr; }
    CalcSymbol* FindConstantSymbol(const QByteArray&) override { return nullptr; }
    CalcSymbol* FindColumnSymbol(const QByteArray&) override { return nullptr; }
    CalcSymbol* FindSourceSymbolByEuid(const QUuid&) override { return nullptr; }
    qint32 GetDefaultUnit(const CalcSymbol*) override { return -1; }
    qint32 FindUnitCode(const CalcSymbol*, const QByteArray&) override { return -1; }
    QUuid FindDataSetIdentity(const CalcSymbol*, const QByteArray&) override { return QUuid(); }
    bool FindColumn(const QUuid&, const QUuid&, qint32&, qint32&) override { return false; }
};

// What an evaluation works on: a copy of the formula's tree whose references
// point at copies of the formula's symbols, and an evaluator of its own.
struct ZUserCurveFitExpression::EvaluationCopy
{
    // The destructor body runs before the members are destroyed, so the tree is freed while the
    // symbols it points at still exist.
    ~EvaluationCopy() { FreeCalcNodeTree(root); }

    CalcNode* root = nullptr;
    std::vector<std::unique_ptr<CalcSymbol>> symbols;
    CalcSymbol* independent = nullptr;
    ZCalcEvaluator evaluator;
};

ZUserCurveFitExpression::ZUserCurveFitExpression(ZCalcParser& parser, ICalcTextEnvironment* environment)
    : m_parser(&parser), m_environment(environment)
{
}

ZUserCurveFitExpression::~ZUserCurveFitExpression()
{
    {
        // Taking the lock waits for an evaluation that is still running on the worker thread.
        QMutexLocker lock(&m_evaluationLock);
        m_evaluation.reset();
    }
    // The formula lets its symbols go before the scope releases them.
    m_formula.reset();
    m_scope.reset();
}

int ZUserCurveFitExpression::GetParameterCount(bool includeIndependent) const
{
    int count = int(m_parameters.size());
    // The independent variable is one of the listed parameters, so it is subtracted only if it is
    // in the list: A, x and B with x chosen count as 3 with it and 2 without.
    if (!includeIndependent && m_independent && PositionOf(m_independent) >= 0)
        --count;
    return count;
}

bool ZUserCurveFitExpression::EvaluateExpression(double x, const QVector<ZData::CurveFit::Params>& parameters,
                                                 double& result)
{
    double value = 0.0;
    {
        QMutexLocker lock(&m_evaluationLock);
        if (!m_evaluation)
            return false;
        // Null when no independent variable is chosen or the tree does not refer to it; x then
        // still reaches the evaluator as the argument below.
        if (m_evaluation->independent)
            m_evaluation->independent->value = x;
        CalcFitParameters fit;
        fit.data = parameters.constData();
        fit.count = parameters.size();
        // The evaluator gets the caller's records without a copy; the stride takes it from the
        // value of one record to the value of the next.
        fit.stride = sizeof(ZData::CurveFit::Params);
        const ZCalcEvalResult outcome =
            m_evaluation->evaluator.EvaluateWithParameters(m_evaluation->root, ZDataValue(x), fit);
        if (outcome.status != 0)
            return false;
        const ZDataValue& y = outcome.y;
        if (y.IsEmpty() || y.IsImaginary() || (y.GetFlags() & kRejectedAttributes) != 0 ||
            std::isnan(y.GetRawValue()))
            return false;
        value = y.GetRawValue();
    }
    // Written only after every test has passed, so the caller's result stays unchanged when false
    // is returned. The logging below also runs after the lock is released and does not hold up an
    // edit.
    result = value;
    if (m_diagnostics) {
        qDebug().noquote() << QStringLiteral("EvaluateExpression(%1) -> %2")
                                  .arg(QString::number(x, 'g', 6), QString::number(value, 'g', 6));
    }
    return true;
}

void ZUserCurveFitExpression::SetExpression(const QString& formula)
{
    {
        // The published copy goes first: until the new one is published, evaluations return false
        // instead of computing the former formula.
        QMutexLocker lock(&m_evaluationLock);
        m_evaluation.reset();
    }
    if (!m_scope) {
        m_scope = std::make_unique<Scope>();
    } else {
        // The pointers into the table and the formula that refers to its symbols must go before
        // the table is cleared, or they would dangle.
        m_independent = nullptr;
        m_parameters.clear();
        m_formula.reset();
        m_scope->table.Clear();
    }

    if (m_parser == nullptr) {
        // Between two parsers (the manager resets): parsed by the next one.
        m_pendingFormula = formula;
        m_pendingIndependent.clear();
        CollectParameters();
        return;
    }
    m_pendingFormula.clear();
    // The parser is borrowed, so its scope, name scopes and fourth option are saved here and put
    // back after the parse. An early return between the two would leave it resolving names in this
    // object's private scope.
    const int savedScope = m_parser->GetCurrentScope();
    const bool savedFourth = m_parser->GetFourthOption();
    ICalcNameScopes* savedScopes = m_parser->GetNameScopes();
    m_scope->globals = savedScopes;
    m_parser->SetNameScopes(m_scope.get());
    m_parser->SetCurrentScope(kPrivateScope);
    m_parser->SetFourthOption(false);

    m_parser->Reset();
    m_parser->Parse(formula, false);
    const ZCalcExpression* parsed = m_parser->GetCurrentExpression();
    // A rejected formula leaves m_formula null. The symbols the parse put into the scope remain,
    // and CollectParameters then lists those instead.
    if (parsed && parsed->HasTree() && CalcCheckResult::IsStatusAcceptable(parsed->GetCheckResult().status))
        m_formula.reset(m_parser->TakeCurrentExpression());
    m_parser->Reset();

    m_parser->SetCurrentScope(savedScope);
    m_parser->SetNameScopes(savedScopes);
    m_parser->SetFourthOption(savedFourth);
    // The borrowed global scopes are valid only during the parse. The formula keeps the private
    // scope for later lookups, which from here on reach nothing but its own symbols.
    m_scope->globals = nullptr;
    if (m_formula)
        m_formula->SetNameScopes(m_scope.get());

    // Every private symbol starts as a constant 0, and CollectParameters then turns the listed
    // ones into fit parameters. A name that was created during the parse but is not in the
    // accepted tree therefore stays a harmless constant.
    for (CalcSymbol* symbol = m_scope->table.Next(nullptr); symbol; symbol = m_scope->table.Next(symbol)) {
        symbol->kind = CalcSymbolKind::Constant;
        symbol->value = 0.0;
    }
    CollectParameters();
    PublishEvaluationCopy();
}

void ZUserCurveFitExpression::ReleaseParser()
{
    // A second call must stop here: the formula is already gone, and going on would replace the
    // kept text with an empty one.
    if (m_parser == nullptr)
        return;
    // The formula's tree reads the parser's constants, which go with it: the
    // formula is kept as its text. The evaluation copy holds copies of every
    // symbol it reads, so evaluations go on meanwhile.
    m_pendingFormula = FormulaText(false);
    m_pendingIndependent = m_independent ? QString::fromUtf8(m_independent->name) : QString();
    m_independent = nullptr;
    m_parameters.clear();
    m_formula.reset();
    if (m_scope)
        m_scope->table.Clear();
    m_parser = nullptr;
}

void ZUserCurveFitExpression::SetParser(ZCalcParser& parser)
{
    m_parser = &parser;
    // Local copies are needed because SetExpression takes its argument by reference and clears
    // m_pendingFormula before it parses.
    const QString formula = m_pendingFormula;
    const QString independent = m_pendingIndependent;
    m_pendingFormula.clear();
    m_pendingIndependent.clear();
    if (formula.isEmpty())
        return;
    SetExpression(formula);
    // This has to follow SetExpression, which forgets the chosen variable and builds new symbols.
    if (!independent.isEmpty())
        SetIndependentVariable(independent);
}

QString ZUserCurveFitExpression::FormulaText(bool rich) const
{
    if (!m_formula || !m_formula->GetRoot())
        return QString();
    CalcExpressionOptions options = m_formula->GetOptions();
    ZCalcExpressionFormatter formatter(options, m_formula->GetRoot(), m_formula->GetCheckResult(), QUuid(),
                                       rich, false, false, false, false, m_environment);
    QString text;
    formatter.GetDisplayText(text);
    return text;
}

QString ZUserCurveFitExpression::GetExpressionText(bool rich)
{
    return FormulaText(rich);
}

QString ZUserCurveFitExpression::GetExpressionTemplate()
{
    if (!m_independent || !m_formula)
        return QString();
    const QByteArray name = m_independent->name;
    // The symbol is renamed for the duration of one formatting run, so each place where the
    // variable occurs prints as %1; with x chosen, A*x+B gives a text with %1 where x stood. The
    // evaluation copy has its own symbols and does not see the temporary name.
    m_independent->name = QByteArrayLiteral("%1");
    const QString text = FormulaText(false);
    m_independent->name = name;
    return text;
}

int ZUserCurveFitExpression::GetExpressionStatus(short& statusChar)
{
    if (!m_formula)
        return CalcStatus::SyntaxError;
    const CalcCheckResult& check = m_formula->GetCheckResult();
    // statusChar is left alone when the check has no text, so the caller has to initialise it.
    if (!check.text.isEmpty())
        statusChar = short(check.text.at(0).unicode());
    return check.status;
}

// Names are appended to the list without clearing it. The return value tells whether there are
// parameters at all, so it is true even when the only one is the independent variable and was left
// out.
bool ZUserCurveFitExpression::GetParameterNames(bool includeIndependent, QStringList& names) const
{
    for (const CalcSymbol* symbol : m_parameters) {
        if (symbol && (includeIndependent || symbol != m_independent))
            names << QString::fromUtf8(symbol->name);
    }
    return !m_parameters.empty();
}

int ZUserCurveFitExpression::SetIndependentVariable(const QString& name)
{
    if (!m_scope)
        return -1;
    const CalcSymbol* symbol = m_scope->table.Find(name.toUtf8());
    if (symbol == nullptr)
        return -1;
    // A name can exist in the scope without being a parameter, such as the old name after a
    // rename. Its position is then -1, which the call rejects.
    return SetIndependentVariableIndex(PositionOf(symbol));
}

int ZUserCurveFitExpression::SetIndependentVariableIndex(int position)
{
    if (position < 0 || position >= int(m_parameters.size()) ||
        m_parameters[std::size_t(position)] == nullptr)
        return -1;
    CalcSymbol* chosen = m_parameters[std::size_t(position)];
    // The former variable gets its own list position back as its number, and the other parameters
    // keep theirs. With A, x, B numbered 0, 1, 2, moving the choice from x to B gives x the number
    // 1 again.
    if (m_independent && m_independent != chosen) {
        m_independent->kind = CalcSymbolKind::FitParameter;
        m_independent->value = PositionOf(m_independent);
    }
    chosen->kind = CalcSymbolKind::Variable;
    m_independent = chosen;
    PublishEvaluationCopy();
    return position;
}

int ZUserCurveFitExpression::RenameIndependentVariable(const QString& oldName, const QString& newName)
{
    if (!m_scope || newName.isEmpty())
        return -1;
    const QByteArray newBytes = newName.toUtf8();
    CalcSymbol* replacement = m_scope->table.Find(newBytes);
    // A chosen independent variable takes precedence, and oldName matters only when none is
    // chosen. In that case the renamed parameter becomes the independent variable.
    CalcSymbol* current = m_independent ? m_independent : m_scope->table.Find(oldName.toUtf8());
    if (current == nullptr)
        return -1;
    const int position = PositionOf(current);
    if (position < 0)
        return -1;
    if (replacement == current)
        return position;
    // Two parameters would become one: the new name belongs to another one.
    if (replacement && PositionOf(replacement) >= 0)
        return -1;
    // A symbol that exists but is not in the list is reused. After renaming x to t, x remains in
    // the table as a constant, so renaming t back to x finds it and swaps it in again.
    if (replacement == nullptr)
        replacement = m_scope->FindOrCreateSymbol(newBytes, kPrivateScope);
    if (replacement == nullptr)
        return -1;
    replacement->kind = CalcSymbolKind::Variable;
    replacement->value = current->value;
    if (m_formula)
        m_formula->ReplaceSymbol(current, replacement, false);
    // The old name stays in the scope as an unused constant.
    current->kind = CalcSymbolKind::Constant;
    current->value = 0.0;
    m_independent = replacement;
    // The replacement takes the same slot, so the numbers of the other parameters still match
    // their positions.
    m_parameters[std::size_t(position)] = replacement;
    PublishEvaluationCopy();
    return position;
}

// Lists the private symbols the tree refers to, or every symbol of the scope when there is no
// tree, and makes each a fit parameter whose value is its position. Global constants in the
// formula fail the scope test and keep their kind and value. If the walk yields A, x, B, they get
// 0, 1, 2, the independent variable included. The kind is overwritten for all of them, so a
// variable has to be chosen afterwards.
void ZUserCurveFitExpression::CollectParameters()
{
    m_parameters.clear();
    if (m_formula && m_formula->GetRoot()) {
        CalcPointerList<CalcSymbol> referenced;
        CollectReferencedSymbols(m_formula->GetRoot(), referenced);
        for (CalcSymbol* symbol : referenced) {
            if (symbol->scope == kPrivateScope)
                m_parameters.push_back(symbol);
        }
    } else if (m_scope) {
        for (CalcSymbol* symbol = m_scope->table.Next(nullptr); symbol; symbol = m_scope->table.Next(symbol))
            m_parameters.push_back(symbol);
    }
    for (std::size_t i = 0; i < m_parameters.size(); ++i) {
        m_parameters[i]->kind = CalcSymbolKind::FitParameter;
        m_parameters[i]->value = double(i);
    }
}

int ZUserCurveFitExpression::PositionOf(const CalcSymbol* symbol) const
{
    for (std::size_t i = 0; i < m_parameters.size(); ++i) {
        if (m_parameters[i] == symbol)
            return int(i);
    }
    return -1;
}

// Builds the whole copy before taking the lock, so the worker waits only for two pointer moves.
// Without a formula, or if copying the tree fails, a null copy is published and evaluations return
// false.
void ZUserCurveFitExpression::PublishEvaluationCopy()
{
    std::unique_ptr<EvaluationCopy> copy;
    if (m_formula && m_formula->GetRoot()) {
        copy = std::make_unique<EvaluationCopy>();
        copy->root = CopyCalcNode(m_formula->GetRoot());
        if (copy->root == nullptr)
            copy.reset();
    }
    if (copy) {
        copy->evaluator.SetAngleMode(m_formula->GetOptions().usesDeg);
        std::unordered_map<const CalcSymbol*, CalcSymbol*> copies;
        const auto copyOf = [&copy, &copies, this](CalcSymbol* symbol) -> CalcSymbol* {
            if (symbol == nullptr)
                return nullptr;
            // One symbol gets one twin however often it occurs. In A*x^2+B*x both places of x
            // share a twin, so setting its value once in EvaluateExpression reaches both.
            const auto found = copies.find(symbol);
            if (found != copies.end())
                return found->second;
            copy->symbols.push_back(std::make_unique<CalcSymbol>(symbol->name));
            CalcSymbol* twin = copy->symbols.back().get();
            twin->kind = symbol->kind;
            twin->scope = symbol->scope;
            twin->value = symbol->value;
            twin->quoted = symbol->quoted;
            twin->functionId = symbol->functionId;
            twin->argumentCount = symbol->argumentCount;
            copies.emplace(symbol, twin);
            if (symbol == m_independent)
                copy->independent = twin;
            return twin;
        };
        // Every reference and assignment target points at a copy; function
        // symbols are only read and stay shared.
        std::vector<CalcNode*> pending{copy->root};
        // An explicit stack replaces recursion, so a deeply nested formula does not use up the
        // call stack here.
        while (!pending.empty()) {
            CalcNode* node = pending.back();
            pending.pop_back();
            if (node->type == CalcNodeType::Reference) {
                node->left.symbol = copyOf(node->left.symbol);
                // In a reference the left side is a symbol and not a child node, so the walk must
                // not descend into it.
                continue;
            }
            if (node->type == CalcNodeType::Assignment || node->type == CalcNodeType::BadAssignment)
                node->left.symbol = copyOf(node->left.symbol);
            if (TypeHasLeftChild(node->type) && node->left.node)
                pending.push_back(node->left.node);
            if (TypeHasRightChild(node->type) && node->right.node && node->type != CalcNodeType::Reference)
                pending.push_back(node->right.node);
        }
    }
    // Declared outside the locked block so that the former copy is destroyed after the lock is
    // released.
    std::unique_ptr<EvaluationCopy> old;
    {
        QMutexLocker lock(&m_evaluationLock);
        old = std::move(m_evaluation);
        m_evaluation = std::move(copy);
    }
}

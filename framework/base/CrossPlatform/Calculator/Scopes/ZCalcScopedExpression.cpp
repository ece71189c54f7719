/*
 * Wraps one expression as a line of a calculator scope, answering questions about its check
 * result, tree, bindings and values. The line owns the expression but may have none, in which case
 * the methods fall back to fixed defaults instead of failing. Formatted texts are cached, so code
 * that alters the tree or status has to call DropCaches or a method that does. Changes leave the
 * line in three ways: events to its handlers, marks in the container, and calls to the calculated
 * source that shows its result. Replacing or removing the expression also keeps the definition
 * pointer of the assigned symbol in step.
 */
#include "Calculator/Scopes/ZCalcScopedExpression.h"

#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "Calculator/Scopes/ZCalcArgumentRepairs.h"
#include "Calculator/Scopes/ZCalcLineElement.h"
#include "Calculator/Scopes/ZCalcResultForm.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Texts/ICalcExpressionFormatter.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QDomElement>

namespace {

// One formatter serves all lines and is not owned here. While it is null, the text and MathML
// methods return empty strings.
ICalcExpressionFormatter* g_formatter = nullptr;

bool IsAssignment(const CalcNode* root)
{
    return root && root->type == CalcNodeType::Assignment;
}

// Also accepts a bad assignment, whose left side still names a symbol although it does not define
// it.
bool IsAssignmentOrPending(const CalcNode* root)
{
    return root && (root->type == CalcNodeType::Assignment || root->type == CalcNodeType::BadAssignment);
}

} // namespace

// Takes ownership of the expression, which may be null.
ZCalcScopedExpression::ZCalcScopedExpression(ZCalcScopeContainer* container, ZCalcExpression* expression)
    : m_container(container), m_expression(expression), m_tag(-1000000)
{
}

// Builds the expression from a bare tree and starts it with a syntax error status, which stands
// until a check writes another.
ZCalcScopedExpression::ZCalcScopedExpression(ZCalcScopeContainer* container,
                                             const CalcExpressionOptions& options, CalcNode* root)
    : m_container(container),
      m_expression(std::make_unique<ZCalcExpression>(options, root, CalcStatus::SyntaxError)), m_tag(-1)
{
}

ZCalcScopedExpression::~ZCalcScopedExpression()
{
    // The result source lets the line go before the line is gone.
    if (m_expression)
        CalcSourceRefreshExpression(m_expression->GetResultSource(), nullptr);
}

void ZCalcScopedExpression::SetFormatter(ICalcExpressionFormatter* formatter)
{
    g_formatter = formatter;
}

ICalcExpressionFormatter* ZCalcScopedExpression::GetFormatter()
{
    return g_formatter;
}

// ---- the view of the calculated sources ----

bool ZCalcScopedExpression::IsValid(bool) const
{
    // Reads the status of the last check and ignores its argument, so a caller that changed the
    // tree must recheck first.
    return m_expression && CalcCheckResult::IsStatusAcceptable(m_expression->GetCheckResult().status);
}

bool ZCalcScopedExpression::HasCheckFlag4() const
{
    return m_expression && (m_expression->GetCheckResult().flags & CalcCheckFlags::ReferenceRoot);
}

bool ZCalcScopedExpression::GetConstantResult(bool& valid, ZDataValue& value) const
{
    return ZCalcResultForm(m_expression.get()).GetConstantResult(valid, value);
}

bool ZCalcScopedExpression::GetCheckFlags(bool& f10, bool& f20) const
{
    return ZCalcResultForm(m_expression.get()).GetCheckFlags(f10, f20);
}

bool ZCalcScopedExpression::GetSeriesFlags(bool& f10, bool& f20) const
{
    return ZCalcResultForm(m_expression.get()).GetSeriesFlags(f10, f20);
}

bool ZCalcScopedExpression::IsDefined() const
{
    return ZCalcResultForm(m_expression.get()).IsDefined();
}

bool ZCalcScopedExpression::HasTree() const
{
    return m_expression && m_expression->HasTree();
}

bool ZCalcScopedExpression::GetCheckValue(int& window) const
{
    return ZCalcResultForm(m_expression.get()).GetCheckValue(window);
}

bool ZCalcScopedExpression::HasFlag200000() const
{
    return m_expression && (m_expression->GetCheckResult().flags & CalcCheckFlags::DataGroupSelected);
}

bool ZCalcScopedExpression::HasFlag400000() const
{
    return m_expression && (m_expression->GetCheckResult().flags & CalcCheckFlags::AllDataGroupsSelected);
}

bool ZCalcScopedExpression::HasTypeFlag20000() const
{
    return m_expression && (m_expression->GetCheckResult().sourceFlags & 0x20000);
}

bool ZCalcScopedExpression::GetIndexRange(bool& single, int& first, int& second) const
{
    return ZCalcResultForm(m_expression.get()).GetIndexRange(single, first, second);
}

bool ZCalcScopedExpression::GetIndexFlags(bool& f4000, bool& f2000) const
{
    return ZCalcResultForm(m_expression.get()).GetIndexFlags(f4000, f2000);
}

bool ZCalcScopedExpression::QueryTransform(const QUuid& run, int row, int& restartRow)
{
    // The mask keeps four bits, of which 0x2000000 must be set and 0x10000, 0x20000 and 0x40000
    // must be clear. Flags of 0x2010000, for example, fail because 0x10000 survives the mask.
    if (!m_expression || (m_expression->GetCheckResult().flags & 0x2070000) != 0x2000000)
        return false;
    return m_expression->QueryTransform(run, row, restartRow);
}

bool ZCalcScopedExpression::UsesTM() const
{
    return m_expression && m_expression->GetOptions().usesTM;
}

bool ZCalcScopedExpression::GetModelRange(bool& byStep, double& start, double& end, double& step,
                                          int& count) const
{
    return ZCalcResultForm(m_expression.get()).GetModelRange(byStep, start, end, step, count);
}

bool ZCalcScopedExpression::GetNumberFormat(ZNumberFormatter& format) const
{
    return ZCalcResultForm(m_expression.get()).GetNumberFormat(format);
}

QUuid ZCalcScopedExpression::GetEUID() const
{
    return m_expression ? m_expression->GetResultEuid() : QUuid();
}

int ZCalcScopedExpression::GetResultCategory() const
{
    return m_expression ? m_expression->ResultCategory() : 10;
}

void ZCalcScopedExpression::SetBindings(const CalcBindingList& bindings)
{
    if (m_expression)
        m_expression->SetBindings(bindings);
}

void ZCalcScopedExpression::GetBindings(ZCalculationSupport::CalcInputBindingList& bindings) const
{
    // The list is emptied before the test, so a line without an expression gives an empty list and
    // not the caller's old entries.
    bindings.clear();
    if (!m_expression)
        return;
    for (const CalcBinding& binding : m_expression->GetBindings())
        bindings.append(ZCalculationSupport::CalcInputBinding::FromBinding(binding));
}

void ZCalcScopedExpression::AddBinding(int index, const QUuid& euid, int column)
{
    if (m_expression)
        m_expression->AddBinding(index, euid, column);
}

void ZCalcScopedExpression::RemoveBinding(int index, const QUuid& euid, int column)
{
    if (m_expression)
        m_expression->RemoveBinding(index, euid, column);
}

void ZCalcScopedExpression::ReplaceBindingSource(int index, const QUuid& euid, const QUuid& oldRun,
                                                 const QUuid& newRun)
{
    if (m_expression)
        m_expression->ReplaceBindingSource(index, euid, oldRun, newRun);
}

void ZCalcScopedExpression::CopyBindingMarks(const CalcBindingList& bindings)
{
    if (m_expression)
        m_expression->CopyBindingMarks(bindings);
}

void ZCalcScopedExpression::CopyBindingMarks(const ZCalculationSupport::CalcInputBindingList& bindings)
{
    CalcBindingList marks;
    for (const ZCalculationSupport::CalcInputBinding& binding : bindings)
        marks.push_back(binding.ToBinding());
    CopyBindingMarks(marks);
}

// Brackets a block of source changes: the first call opens the batch, the closing call ends it.
// The change notice follows the end even if no batch was open for this euid.
void ZCalcScopedExpression::NotifyContainer(const QUuid& euid, bool first)
{
    if (m_container == nullptr)
        return;
    if (first) {
        m_container->BeginSourceBatch(euid);
    } else {
        m_container->EndSourceBatch(euid);
        m_container->RaiseChanged();
    }
}

// Moves one binding from the old unit to the new one, then recalculates the result if the other
// unit differs from the old one. With oldUnit 2, newUnit 3 and other 2, the binding is rewritten
// but nothing is recalculated.
void ZCalcScopedExpression::ChangeBindingUnit(int index, const QUuid& euid, int other, int oldUnit,
                                              int newUnit)
{
    if (!m_expression)
        return;
    CalcBinding entry;
    // The entry must still hold the expected source and old unit; otherwise the notice does not
    // fit this binding and is dropped.
    if (!m_expression->GetBinding(index, entry) || entry.source != euid || entry.unit != oldUnit)
        return;
    entry.unit = newUnit;
    if (m_expression->ReplaceBinding(index, entry) && m_container) {
        int scope = 0;
        const int line = GetIndex(scope);
        if (line >= 0)
            m_container->MarkChanged(line, true);
    }
    const QUuid result = m_expression->GetResultEuid();
    // Inside an open batch the result is only marked, and EndSourceBatch tells the line later.
    // Outside one, or for a result the batch does not know, the source is recalculated at once.
    if (other != oldUnit && !(m_container && m_container->IsInSourceBatch(result, true)))
        CalcSourceRecalculate(result);
}

// This is no dry run: the recheck stores its outcome, so the line keeps the new status after the
// question is answered.
bool ZCalcScopedExpression::StatusChangesWith(bool option)
{
    const int before = GetStatus();
    return Recheck(option) != before;
}

int ZCalcScopedExpression::EvaluateValue(const ZDataValue& value, ZDataValue& result)
{
    // Code 2 is what the evaluation methods answer when the line has no expression; the result is
    // then left untouched.
    return m_expression ? m_expression->EvaluateValue(value, result) : 2;
}

int ZCalcScopedExpression::EvaluateWith(const ZDataValue& value, const CalcFitParameters& parameters,
                                        ZDataValue& result)
{
    return m_expression ? m_expression->EvaluateWith(value, parameters, result) : 2;
}

int ZCalcScopedExpression::EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows,
                                      bool useRowNumber, CalcPoint& point)
{
    return m_expression ? m_expression->EvaluateAt(run, row, rows, useRowNumber, point) : 2;
}

// Without an expression only the first code is written and 1 is returned, whatever the count: for
// 500 rows, codes[0] becomes 2 and no point is set. A count of zero or less returns 0 before
// either array is touched.
int ZCalcScopedExpression::EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                                        bool useRowNumber, int* codes, CalcPoint* points)
{
    if (count <= 0)
        return 0;
    if (!m_expression) {
        codes[0] = 2;
        return 1;
    }
    return m_expression->EvaluateRows(run, firstRow, count, rows, useRowNumber, codes, points);
}

// Follows the same rules as EvaluateRows, with the code going to the status array of the values.
int ZCalcScopedExpression::EvaluateRowValues(const QUuid& run, int firstRow, int count,
                                             const ICalcRowSource* rows, bool useRowNumber,
                                             const CalcRowValues& values)
{
    if (count <= 0)
        return 0;
    if (!m_expression) {
        values.status[0] = 2;
        return 1;
    }
    return m_expression->EvaluateRowValues(run, firstRow, count, rows, useRowNumber, values);
}

void ZCalcScopedExpression::AddEvaluationJobs(ICalcEvaluationJobs* jobs)
{
    if (m_expression)
        m_expression->AddEvaluationJobs(jobs);
}

void ZCalcScopedExpression::RemoveEvaluationJobs(ICalcEvaluationJobs* jobs)
{
    if (m_expression)
        m_expression->RemoveEvaluationJobs(jobs);
}

// ---- the calculator's own view ----

int ZCalcScopedExpression::GetIndex(int& scope) const
{
    // Without a container the scope argument is not written, so callers set it beforehand and test
    // the index for being negative.
    if (m_container == nullptr)
        return -1;
    scope = m_container->GetScope();
    return m_container->IndexOf(this);
}

// An assignment, even a bad one, is named by its left symbol. Other lines have no name of their
// own, so their whole text stands in for it.
QString ZCalcScopedExpression::GetName(bool quoted)
{
    const CalcNode* root = GetRoot();
    if (root == nullptr)
        return QString();
    if (IsAssignmentOrPending(root)) {
        const CalcSymbol* symbol = root->left.symbol;
        if (symbol == nullptr)
            return QString();
        const QString name = QString::fromUtf8(symbol->name);
        // Quotes are added only if the caller asks for them and the symbol itself is marked as
        // quoted.
        if (quoted && symbol->quoted != 0)
            return QLatin1Char('"') + name + QLatin1Char('"');
        return name;
    }
    return GetText(0);
}

// Only two forms are cached: rich text with bits 0x4 and 0x8, and plain text with 0x8 alone, both
// without 0x2. Other combinations are formatted on each call.
QString ZCalcScopedExpression::GetText(int flags)
{
    if (!m_expression || !m_expression->GetRoot() || g_formatter == nullptr)
        return QString();
    const bool rich = flags & 0x1;
    const bool a = flags & 0x2;
    const bool b = flags & 0x4;
    const bool c = flags & 0x8;
    if (rich && b && c && !a) {
        // An empty cache means not yet formatted, so a text that comes out empty is formatted
        // again at the next call.
        if (m_richTextCache.isEmpty())
            m_richTextCache = g_formatter->FormatText(*m_expression, 0x1 | 0x4 | 0x8 | (flags & 0x30));
        return m_richTextCache;
    }
    if (!rich && c && !a && !b) {
        if (m_textCache.isEmpty())
            m_textCache = g_formatter->FormatText(*m_expression, 0x8 | (flags & 0x30));
        return m_textCache;
    }
    return g_formatter->FormatText(*m_expression, flags);
}

QString ZCalcScopedExpression::GetTextOptions(bool a, bool b, bool c, bool d)
{
    // The four switches become the bits 0x1, 0x2, 0x4 and 0x8 in order. True, false, true, true
    // gives 0xD, which is the cached rich form.
    return GetText((a ? 0x1 : 0) | (b ? 0x2 : 0) | (c ? 0x4 : 0) | (d ? 0x8 : 0));
}

QString ZCalcScopedExpression::GetMathML(int flags)
{
    if (!m_expression || !m_expression->GetRoot() || g_formatter == nullptr)
        return QString();
    // The document root form bypasses the cache, so it neither reads nor overwrites the MathML
    // kept for the other forms.
    if (flags & 0x4000)
        return g_formatter->FormatMathML(*m_expression, flags);
    if (m_mathMLCache.isEmpty())
        m_mathMLCache = g_formatter->FormatMathML(*m_expression, flags);
    return m_mathMLCache;
}

QString ZCalcScopedExpression::GetMathMLOptions(bool tableRow, bool withValue, bool documentRoot)
{
    return GetMathML((tableRow ? 0x1000 : 0) | (withValue ? 0x2000 : 0) | (documentRoot ? 0x4000 : 0));
}

CalcSymbol* ZCalcScopedExpression::GetAssignedSymbol() const
{
    return GetResultSymbol(true);
}

const CalcExpressionOptions* ZCalcScopedExpression::GetFlags() const
{
    // Points into the expression, so it must not be kept beyond a replace, remove or load.
    return m_expression ? &m_expression->GetOptions() : nullptr;
}

int ZCalcScopedExpression::GetKind() const
{
    return m_expression ? m_expression->GetCheckResult().resultKind : 0;
}

int ZCalcScopedExpression::GetStatus() const
{
    return m_expression ? m_expression->GetCheckResult().status : CalcStatus::SyntaxError;
}

double ZCalcScopedExpression::GetValue() const
{
    return m_expression ? m_expression->GetCheckResult().value : 0.0;
}

QChar ZCalcScopedExpression::GetStatusChar() const
{
    const QString text = GetStatusText();
    return text.isEmpty() ? QChar() : text.at(0);
}

QString ZCalcScopedExpression::GetStatusText() const
{
    return m_expression ? m_expression->GetCheckResult().text : QString();
}

// Only statuses 5 to 15 carry a character code; for others the code is left unwritten. Status 5
// with a text starting with x gives 120, and an empty text gives 0.
bool ZCalcScopedExpression::GetStatusCharCode(int& code) const
{
    const int status = GetStatus();
    if (status < 5 || status > 15)
        return false;
    code = GetStatusChar().unicode();
    return true;
}

bool ZCalcScopedExpression::NormalizeSmoothWindows()
{
    return ZCalcArgumentRepairs(*this).NormalizeSmoothWindows();
}

bool ZCalcScopedExpression::AddMissingIndependentArguments(QStringList& oldNames, QStringList& newNames)
{
    return ZCalcArgumentRepairs(*this).AddMissingIndependentArguments(oldNames, newNames);
}

// ---- line upkeep ----

const CalcCheckResult* ZCalcScopedExpression::GetCheckResult() const
{
    return m_expression ? &m_expression->GetCheckResult() : nullptr;
}

CalcNode* ZCalcScopedExpression::GetRoot() const
{
    return m_expression ? m_expression->GetRoot() : nullptr;
}

// Only assignments have a result symbol. Callers that also want the target of a bad assignment
// pass true; the default path treats such a line as defining nothing.
CalcSymbol* ZCalcScopedExpression::GetResultSymbol(bool includeBad) const
{
    const CalcNode* root = GetRoot();
    if (root == nullptr)
        return nullptr;
    if (root->type == CalcNodeType::Assignment || (includeBad && root->type == CalcNodeType::BadAssignment))
        return root->left.symbol;
    return nullptr;
}

bool ZCalcScopedExpression::DependsOn(const CalcSymbol* symbol) const
{
    if (!m_expression || symbol == nullptr)
        return false;
    // An assignment is answered from the dependency chain of its symbol, other lines from the list
    // held by the expression. The leading colons are needed because this member hides the free
    // function of the same name.
    if (const CalcSymbol* target = GetResultSymbol(false))
        return ::DependsOn(target, symbol, true);
    const CalcPointerList<CalcSymbol>* list = m_expression->GetDependencyList();
    return list && list->Contains(symbol);
}

bool ZCalcScopedExpression::IsUnnamedWithDependencies() const
{
    const CalcNode* root = GetRoot();
    // A bad assignment counts as unnamed here. A non-null root already proves that the expression
    // exists.
    return root && root->type != CalcNodeType::Assignment && m_expression->GetDependencyList() != nullptr;
}

bool ZCalcScopedExpression::IsBadAssignmentOf(const CalcSymbol* symbol) const
{
    const CalcNode* root = GetRoot();
    return root && root->type == CalcNodeType::BadAssignment && root->left.symbol == symbol;
}

bool ZCalcScopedExpression::GetBadAssignmentStatus(int& status) const
{
    const CalcNode* root = GetRoot();
    if (root == nullptr || root->type != CalcNodeType::BadAssignment)
        return false;
    status = GetStatus();
    return true;
}

bool ZCalcScopedExpression::SetStatus(int status)
{
    if (!m_expression)
        return false;
    // Writes the status alone: no event is raised and no cached text is dropped.
    m_expression->GetCheckResult().status = status;
    return true;
}

bool ZCalcScopedExpression::SetStatusAndText(int status, const QString& text)
{
    if (!m_expression)
        return false;
    m_expression->GetCheckResult().status = status;
    m_expression->GetCheckResult().text = text;
    return true;
}

// Takes ownership of the new expression, which may be null to empty the line. Returns the symbol
// that the old expression validly assigned, or null, so the caller can deal with what is no longer
// defined.
CalcSymbol* ZCalcScopedExpression::ReplaceExpression(ZCalcExpression* expression, bool userAction)
{
    CalcSymbol* defined = nullptr;
    if (m_expression && IsAssignment(m_expression->GetRoot()) &&
        CalcCheckResult::IsStatusAcceptable(m_expression->GetCheckResult().status)) {
        defined = m_expression->GetRoot()->left.symbol;
        // The definition is cleared only if it is this very tree, because the symbol may by now be
        // defined by another one.
        if (defined && defined->definition == m_expression->GetRoot())
            defined->definition = nullptr;
    }
    // The old expression is kept alive until the handlers have run, while the line already shows
    // the new one.
    std::unique_ptr<ZCalcExpression> old = std::move(m_expression);
    m_expression.reset(expression);
    if (old && expression) {
        // A newcomer that reads the same symbols keeps the definition it made.
        if (CalcSymbol* target = expression->AssignedSymbol())
            target->definition = expression->GetRoot();
    }
    RaiseChanged(ZExpressionChangedEventArgs::Replaced, false, userAction);
    old.reset();
    // The old tree's release may have cleared the definition the new tree holds.
    if (m_expression)
        if (CalcSymbol* target = m_expression->AssignedSymbol())
            if (target->definition == nullptr && IsAssignment(m_expression->GetRoot()))
                target->definition = m_expression->GetRoot();
    // Dropped last, since handlers may have asked for texts during the event and filled the caches
    // again.
    DropCaches();
    return defined;
}

// Detach decides when the source lets go of the line: with it, before the event, and the
// expression forgets the source; without it, only after the handlers have run.
void ZCalcScopedExpression::Remove(bool detach, bool userAction)
{
    // The euid is read first because it comes from the expression, which is gone from the line by
    // the time the event needs it.
    const QUuid euid = GetEUID();
    if (m_expression && detach) {
        CalcSourceRefreshExpression(m_expression->GetResultSource(), nullptr);
        m_expression->ForgetResultSource();
    }
    if (m_expression && IsAssignment(m_expression->GetRoot()) &&
        CalcCheckResult::IsStatusAcceptable(m_expression->GetCheckResult().status)) {
        CalcSymbol* target = m_expression->GetRoot()->left.symbol;
        if (target && target->definition == m_expression->GetRoot())
            target->definition = nullptr;
    }
    // Handlers see a line that is already empty, but the old expression lives until they are done.
    std::unique_ptr<ZCalcExpression> old = std::move(m_expression);
    if (ExpressionRemoved.GetHandlerCount() > 0) {
        ZExpressionRemovedEventArgs args(euid, m_container ? m_container->GetScope() : -1, userAction);
        ExpressionRemoved.Raise(*this, args);
    }
    if (old && !detach) {
        // The source keeps no pointer at a line that went.
        CalcSourceRefreshExpression(old->GetResultSource(), nullptr);
    }
    old.reset();
    DropCaches();
}

void ZCalcScopedExpression::Clear(bool forgetSource)
{
    if (m_expression)
        m_expression->Clear(forgetSource);
    DropCaches();
}

// Marks the symbol in the tree as deleted, with or without keeping its links. The optional check
// comes before the event, so handlers see the new status.
void ZCalcScopedExpression::MarkSymbolReferences(CalcSymbol* symbol, bool keepLinks, bool userAction,
                                                 bool recheck)
{
    if (!m_expression)
        return;
    m_expression->MarkDeleted(symbol, keepLinks);
    DropCaches();
    if (recheck)
        Check(false);
    RaiseChanged(ZExpressionChangedEventArgs::SymbolMarked, false, userAction);
}

bool ZCalcScopedExpression::SetOptionFlags(const CalcExpressionOptions& flags, bool userAction,
                                           bool& valueChanged)
{
    if (!m_expression)
        return false;
    bool changed = false;
    valueChanged = false;
    // A refusal by the expression ends here, with caches kept and no event. The output argument is
    // meaningful only after true is returned.
    if (!m_expression->SetOptions(flags, userAction, changed, valueChanged))
        return false;
    DropCaches();
    RaiseChanged(ZExpressionChangedEventArgs::OptionsChanged, valueChanged, userAction);
    return true;
}

void ZCalcScopedExpression::NotifyChanged(bool userAction)
{
    RaiseChanged(ZExpressionChangedEventArgs::ScopeNotice, false, userAction);
}

// Drops the texts and tells the handlers, whereas DropCaches alone is silent.
void ZCalcScopedExpression::Refresh()
{
    DropCaches();
    RaiseChanged(ZExpressionChangedEventArgs::TextsDropped, false, false);
}

void ZCalcScopedExpression::DropCaches()
{
    m_textCache.clear();
    m_richTextCache.clear();
    m_mathMLCache.clear();
}

QString ZCalcScopedExpression::GetTextUncached(int flags)
{
    if (!m_expression || !m_expression->GetRoot() || g_formatter == nullptr)
        return QString();
    // Bit 0x8 is always added, so flags of 0x4 are formatted as 0xC. The caches are neither read
    // nor filled.
    return g_formatter->FormatText(*m_expression, flags | 0x8);
}

// Returns the status after a full check with evaluation. Unlike Check, it marks the line in the
// container, but only if the status differs from the earlier one.
int ZCalcScopedExpression::Recheck(bool option)
{
    if (!m_expression)
        return GetStatus();
    const int before = m_expression->GetCheckResult().status;
    CalcSemanticCheck checker(m_expression->GetNameScopes());
    checker.SetStoreClasses(option);
    m_expression->Check(checker, nullptr, nullptr, true);
    const int after = m_expression->GetCheckResult().status;
    if (after != before && m_container) {
        int scope = 0;
        const int line = GetIndex(scope);
        // A line that the container does not list has no index and is not marked.
        if (line >= 0)
            m_container->MarkChanged(line, true);
    }
    return after;
}

int ZCalcScopedExpression::Check(bool evaluate)
{
    return CheckAndCollect(nullptr, nullptr, evaluate);
}

// Both lists are optional. The referenced symbols are read from the tree after the check, so they
// reflect whatever the check did to it.
int ZCalcScopedExpression::CheckAndCollect(CalcPointerList<CalcSymbol>* unresolved,
                                           CalcPointerList<CalcSymbol>* referenced, bool evaluate)
{
    if (!m_expression)
        return GetStatus();
    CalcSemanticCheck checker(m_expression->GetNameScopes());
    m_expression->Check(checker, unresolved, nullptr, evaluate);
    if (referenced)
        CollectReferencedSymbols(m_expression->GetRoot(), *referenced);
    return m_expression->GetCheckResult().status;
}

bool ZCalcScopedExpression::Bind(bool evaluate)
{
    if (!m_expression)
        return false;
    return m_expression->Rebind(nullptr, evaluate, this);
}

bool ZCalcScopedExpression::CreateResultSource()
{
    if (!m_expression || !m_expression->GetRoot())
        return false;
    m_expression->CreateResultSource(false);
    // Success is judged by the euid, so a line whose expression ends up without one reports false.
    return !m_expression->GetResultEuid().isNull();
}

// Handles two cases: new source data goes on to the calculated source, while a changed immediate
// value is computed again here and raised as an event. The return value is false on each path and
// says nothing about success.
bool ZCalcScopedExpression::ValueChanged(bool sourceData)
{
    if (!m_expression)
        return false;
    const QUuid euid = m_expression->GetResultEuid();
    if (sourceData) {
        if (!euid.isNull()) {
            const int kind = m_expression->ResultKindFor(false);
            // Result kinds 3 and 6 get a range notice instead of a plain recalculation. A line
            // without a result euid has no source to tell.
            if (kind == 3 || kind == 6)
                CalcSourceModelRangeChanged(euid, this);
            else
                CalcSourceRecalculate(euid);
        }
        return false;
    }
    // The old value must be read before the update overwrites it. The event is raised with both
    // values even when they are equal.
    const double before = m_expression->GetCheckResult().value;
    m_expression->UpdateValue();
    const double after = m_expression->GetCheckResult().value;
    if (ImmediateCalculationValueChanged.GetHandlerCount() > 0) {
        ZImmediateCalculationValueChangedEventArgs args{ZDataValue(before), ZDataValue(after)};
        ImmediateCalculationValueChanged.Raise(*this, args);
    }
    return false;
}

void ZCalcScopedExpression::RebuildDependencies()
{
    if (m_expression)
        m_expression->UpdateDependencies();
}

void ZCalcScopedExpression::CopyDependencies(CalcPointerList<CalcSymbol>& list) const
{
    if (m_expression)
        m_expression->CollectDependencies(list);
}

// To be called after a new check result is in place; the earlier one is passed in so that the
// expression can compare the two. The source is refreshed last, when status and texts are up to
// date.
void ZCalcScopedExpression::ApplyCheckResult(const CalcCheckResult& oldCheck)
{
    if (!m_expression)
        return;
    m_expression->StatusChanged(oldCheck);
    DropCaches();
    m_expression->RefreshResultSource(this);
}

void ZCalcScopedExpression::RaiseMorphed(const QUuid& oldEuid, int code)
{
    if (ExpressionMorphed.GetHandlerCount() == 0)
        return;
    // Only code 3 sets the first argument of the event; other codes all look alike to the
    // handlers.
    ZExpressionMorphedEventArgs args(code == 3, oldEuid, GetEUID());
    ExpressionMorphed.Raise(*this, args);
}

bool ZCalcScopedExpression::SetCalculationOption(int option)
{
    return m_expression && m_expression->SetCalculationOption(option);
}

// Numbers start at 2 and the first free name is created in the container: for a symbol a with a2
// taken, the result is a3. Returns null for a null or unnamed symbol or a line without a
// container.
CalcSymbol* ZCalcScopedExpression::NewNumberedSymbol(const CalcSymbol* symbol)
{
    if (symbol == nullptr || symbol->name.isEmpty() || m_container == nullptr)
        return nullptr;
    for (int n = 2;; ++n) {
        const QByteArray name = symbol->name + QByteArray::number(n);
        if (m_container->FindSymbol(name) == nullptr)
            return m_container->FindOrCreateSymbol(name);
    }
}

void ZCalcScopedExpression::RaiseChanged(int kind, bool flag, bool userAction)
{
    // Without handlers the arguments are not even built, which keeps changes to unobserved lines
    // cheap.
    if (ExpressionChanged.GetHandlerCount() == 0)
        return;
    ZExpressionChangedEventArgs args(kind, flag, userAction);
    ExpressionChanged.Raise(*this, args);
}

// ---- persistence ----

void ZCalcScopedExpression::Save(QDomElement& element)
{
    // The save helper comes from the container and is null for a line outside one.
    ZCalcLineElement(*this, m_container ? m_container->GetSaveHelper() : nullptr).Save(element);
}

// Replaces the expression without raising an event or touching symbol definitions, unlike
// ReplaceExpression; a caller that needs either has to see to it.
void ZCalcScopedExpression::Load(QDomElement& element)
{
    std::unique_ptr<ZCalcExpression> loaded =
        ZCalcLineElement(*this, m_container ? m_container->GetSaveHelper() : nullptr).Read(element);
    // An element that yields no expression leaves the line with the one it had.
    if (!loaded)
        return;
    // The new expression is in place before the old one is released, so the line is not empty
    // while the old one is destroyed.
    std::unique_ptr<ZCalcExpression> old = std::move(m_expression);
    m_expression = std::move(loaded);
    old.reset();
    DropCaches();
}

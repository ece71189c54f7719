/*
 * Holds one parsed calculator line: its tree, the result of its last semantic check, the data
 * source that shows its result and the bindings to the columns it reads. A check fills the result
 * and the lists of measurements and undefined names; the bindings are built from these, and a
 * second check then completes the result with the bound column functions. Dependencies are
 * recorded last, on the assigned symbol for an assignment and in a list of its own otherwise.
 * Nearly every change to the tree or the lists runs under a JobStop, because evaluation jobs read
 * the same state. The tree belongs to the expression until TakeRoot hands it over.
 */
#include "Calculator/Expressions/ZCalcExpression.h"

#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/IDataSource.h"

#include <cmath>
#include <limits>

namespace {

using namespace CalcNodeType;

constexpr quint32 kModelRangeFlag = CalcCheckFlags::ModelRange;
constexpr quint32 kTransformFlag = CalcCheckFlags::TransformCall;

// Two constant results are the same value (NaN equals NaN: nothing changed).
bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Both root types keep the assigned symbol in left.symbol, so a rejected assignment still has a
// name and a target.
bool IsAssignmentOrPendingRoot(const CalcNode* root)
{
    return root && (root->type == Assignment || root->type == BadAssignment);
}

// Every Reference of the tree, references in unit selectors excepted.
void CollectReferences(CalcNode* root, CalcPointerList<CalcNode>& references)
{
    CollectNodesOfType(root, Reference, -1, references);
}

} // namespace

ZCalcExpression::ZCalcExpression() : m_columnFunctions(*this)
{
    m_check.status = CalcStatus::NoTree;
}

ZCalcExpression::ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root, qint32 status)
    : m_options(options), m_columnFunctions(*this)
{
    m_root = root;
    // A missing tree overrides the status passed in, so that an acceptable status does not start
    // out without a root.
    m_check.status = root ? status : qint32(CalcStatus::NoTree);
}

ZCalcExpression::ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root,
                                 const CalcCheckResult& check)
    : m_options(options), m_check(check), m_columnFunctions(*this)
{
    m_root = root;
    if (root == nullptr)
        m_check.status = CalcStatus::NoTree;
}

ZCalcExpression::ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root,
                                 const CalcCheckResult& check, const QUuid& resultEuid)
    : ZCalcExpression(options, root, check)
{
    // An EUID without a source is not adopted: m_resultEuid stays null, and the destructor then
    // has nothing to delete.
    if (CalcSourceFind(resultEuid))
        m_resultEuid = resultEuid;
    EnsureEvaluator(m_options.usesDeg);
}

ZCalcExpression::~ZCalcExpression()
{
    // The jobs go first, before the hidden expressions, the tree and the evaluator are freed.
    DetachJobs();
    ReleaseInternalExpressions();
    ReleaseRoot();
    m_dependencies.reset();
    m_evaluator.reset();
    m_measurements.Clear();
    m_bindings.clear();
    m_newSource.reset();
    // The result source ends with its expression. Where it has to outlive it, ForgetResultSource
    // must run first, which leaves the EUID null here.
    if (!m_resultEuid.isNull())
        CalcSourceDelete(m_resultEuid, true);
}

bool ZCalcExpression::HasModelRange() const
{
    return m_root && (m_check.flags & kModelRangeFlag);
}

// Takes ownership of the new tree and frees the old one. The check result, bindings and
// dependencies still describe the old tree, so a check and a rebinding have to follow.
void ZCalcExpression::SetRoot(CalcNode* root)
{
    // Without this test, passing the current root would free it and then store the dangling
    // pointer.
    if (root == m_root)
        return;
    JobStop stop(*this);
    ReleaseInternalExpressions();
    ReleaseRoot();
    m_root = root;
}

// Hands the tree to the caller unfreed, after cutting what ties it to this expression: hidden
// expressions, the symbol's definition and the lists that point at its nodes. The check result
// stays as it was.
CalcNode* ZCalcExpression::TakeRoot()
{
    JobStop stop(*this);
    ReleaseInternalExpressions();
    if (CalcSymbol* target = AssignedSymbol()) {
        // The symbol may meanwhile be defined by another tree; that definition must stay.
        if (target->definition == m_root)
            target->definition = nullptr;
    }
    CalcNode* root = m_root;
    m_root = nullptr;
    m_columnFunctions.ForgetSingle();
    m_measurements.Clear();
    return root;
}

// Null for a function definition, although its left.symbol is set too; Name is therefore empty for
// functions.
CalcSymbol* ZCalcExpression::AssignedSymbol() const
{
    return IsAssignmentOrPendingRoot(m_root) ? m_root->left.symbol : nullptr;
}

QString ZCalcExpression::Name() const
{
    if (const CalcSymbol* target = AssignedSymbol())
        return QString::fromUtf8(target->name);
    return QString();
}

void ZCalcExpression::ReleaseRoot()
{
    if (m_root == nullptr)
        return;
    if (m_root->type == Assignment || m_root->type == BadAssignment) {
        CalcSymbol* target = m_root->left.symbol;
        // The dependency chain goes with the definition, so it is freed just when this tree still
        // is the definition. Otherwise the chain describes another tree and is left alone.
        if (target && target->definition == m_root) {
            target->definition = nullptr;
            FreeChain(target->dependencies);
            target->dependencies = nullptr;
        }
    } else if (m_root->type == FunctionDefinition) {
        CalcSymbol* function = m_root->left.symbol;
        // A function symbol points at the body, the right child, whereas an assigned symbol points
        // at the assignment root itself.
        if (function && function->definition == m_root->right.node)
            function->definition = nullptr;
    }
    // Both hold pointers to nodes of the tree, so they are emptied before it is freed.
    m_columnFunctions.ForgetSingle();
    m_measurements.Clear();
    FreeCalcNodeTree(m_root, true);
    m_root = nullptr;
}

void ZCalcExpression::StopJobs()
{
    ZCalcBaseExpression::StopJobs();
    m_columnFunctions.StopJobs();
}

// Reverse order of StopJobs: the column functions resume before the expression's own jobs.
void ZCalcExpression::ResumeJobs()
{
    m_columnFunctions.ResumeJobs();
    ZCalcBaseExpression::ResumeJobs();
}

void ZCalcExpression::ReleaseInternalExpressions()
{
    // Spares the jobs a stop when there is nothing to release.
    if (m_columnFunctions.GetHiddenCount() == 0)
        return;
    JobStop stop(*this);
    m_columnFunctions.ReleaseHidden();
}

ZCalcInternalExpression* ZCalcExpression::GetInternalExpression(int index) const
{
    return m_columnFunctions.GetHidden(index);
}

ZCalcFunctionBaseTransform* ZCalcExpression::GetTransform() const
{
    return m_columnFunctions.GetTransform();
}

// ---- checks ----

qint32 ZCalcExpression::Check(ICalcNameScopes* sources, bool allowMeasurements, CalcSymbol* cycleTarget)
{
    JobStop stop(*this);
    CalcSemanticCheck check(sources);
    check.SetAllowMeasurements(allowMeasurements);
    check.SetCycleTarget(cycleTarget);
    Check(check, nullptr, nullptr, false);
    // The inner check returns before these two steps when it is not asked to evaluate, so they are
    // made up for here. Unlike there, transform nodes that came with a loaded tree are not
    // counted.
    if (CalcCheckResult::IsStatusAcceptable(m_check.status)) {
        BindTransforms(m_root);
        m_columnFunctions.Count(m_root, false);
    }
    return m_check.status;
}

// Runs the checker over the tree and copies out its result and lists. The return value does not
// tell whether the check passed, which is what m_check.status is for: it is true just when
// evaluation was asked for and gave a point.
bool ZCalcExpression::Check(CalcSemanticCheck& checker, CalcPointerList<CalcSymbol>* undefined,
                            CalcPointerList<CalcSymbol>* dependencySink, bool evaluate)
{
    JobStop stop(*this);
    // The checker's lists are appended below, so leftovers of the last check would mix with the
    // new ones.
    m_measurements.Clear();
    m_undefined.Clear();
    m_columnFunctions.Forget();
    if (m_root)
        m_root->valueState = CalcValueState::Ordinary;
    checker.Check(m_root);
    checker.CopyResult(m_check);
    m_measurements.AppendAll(checker.GetMeasurements());
    m_undefined.AppendAll(checker.GetUndefined());
    if (undefined)
        undefined->AppendAll(checker.GetUndefined());
    if (dependencySink) {
        // The measurements can hold other nodes than references, so the type is tested before
        // left.symbol is read as a symbol.
        for (const CalcNode* reference : m_measurements) {
            if (reference->type == Reference && reference->left.symbol)
                dependencySink->Append(reference->left.symbol);
        }
    }
    if (!evaluate || m_root == nullptr || !CalcCheckResult::IsStatusAcceptable(m_check.status))
        return false;

    EnsureEvaluator(m_options.usesDeg);
    BindTransforms(m_root);
    // Transform nodes a loaded tree brought count as well.
    m_columnFunctions.Count(m_root, true);
    // An acceptable status other than Valid gets its evaluator and bound transforms, but no value
    // is computed.
    if (m_check.status != CalcStatus::Valid)
        return false;
    const ZCalcEvalResult result = m_evaluator->EvaluateTree(m_root);
    // The value is stored even when the evaluation gave no point; the return value tells the two
    // apart.
    m_check.value = RealOrNaN(result.y);
    return result.status == CalcEvalStatus::Point;
}

// Checks again from scratch. Hidden expressions, column functions, bindings and transform bindings
// are dropped first, so that nothing of the earlier check is reused; then come check, bindings and
// dependencies, in that order, as the bindings need the status and measurements of the new check.
void ZCalcExpression::Recheck(ZCalculationSupport::ICalculationExpression* scoped)
{
    JobStop stop(*this);
    m_check.status = CalcStatus::ValidWithUndefinedNames;
    m_check.resultKind = 0;
    ReleaseInternalExpressions();
    m_columnFunctions.Forget();
    m_independentColumn = -1;
    m_bindings.clear();
    if (m_root)
        UnbindTransforms(m_root);
    m_check.text.clear();
    CalcSemanticCheck checker(m_scopes);
    Check(checker, nullptr, nullptr, true);
    BuildBindings();
    UpdateDependencies();
    // Without a line's expression to hand over, the source keeps the one it has.
    if (scoped && CalcCheckResult::IsStatusAcceptable(m_check.status))
        CalcSourceRefreshExpression(GetResultSource(), scoped);
}

// Without a checker the last check result is used as it stands. The result tells whether the
// result source exists, not whether the binding worked: a circular reference shows in the status
// alone.
bool ZCalcExpression::Rebind(CalcSemanticCheck* checker, bool evaluate,
                             ZCalculationSupport::ICalculationExpression* scoped)
{
    JobStop stop(*this);
    if (checker)
        Check(*checker, nullptr, nullptr, evaluate);
    if (m_root && !m_resultEuid.isNull()) {
        // Internal expressions of an earlier binding go first: their hidden
        // sources would be left behind otherwise.
        ReleaseInternalExpressions();
        BuildBindings();
        UpdateDependencies();
        CalcSourceAttachExpression(m_resultEuid, scoped, evaluate);
    } else {
        UpdateDependencies();
    }
    return CalcSourceFind(m_resultEuid) != nullptr;
}

// ---- internal expressions and bindings ----

QUuid ZCalcExpression::OwnSourceEuid() const
{
    // A source created but not yet registered comes first, since m_resultEuid does not name it
    // yet.
    return m_newSource ? m_newSource->GetEUID() : m_resultEuid;
}

// Finds a reference through which the expression would read its own result. It matches by the EUID
// of the result source, or by the twin: in a line that assigns x, a column symbol whose twin is x
// counts even while the line has no source.
CalcSymbol* ZCalcExpression::FindOwnResultReference() const
{
    const QUuid own = OwnSourceEuid();
    CalcSymbol* target = AssignedSymbol();
    for (const CalcNode* reference : m_measurements) {
        CalcSymbol* symbol = reference->type == Reference ? reference->left.symbol : nullptr;
        if (symbol == nullptr)
            continue;
        // The null test matters: without it, a symbol with a null EUID would match an expression
        // that has no source.
        if ((!own.isNull() && symbol->euid == own) || (target && symbol->twin == target))
            return symbol;
    }
    return nullptr;
}

// Expects the measurements and status of a finished check. The old bindings are cleared in any
// case, so they stay empty when the status is not acceptable or the expression reads itself; the
// latter also turns the status into CircularReference, with the column's name as text.
void ZCalcExpression::BuildBindings()
{
    m_bindings.clear();
    if (m_root == nullptr || !CalcCheckResult::IsStatusAcceptable(m_check.status))
        return;
    // A column the expression shows itself cannot be read by it, neither
    // directly nor through a hidden column made for one of its functions.
    if (CalcSymbol* own = FindOwnResultReference()) {
        m_check.status = CalcStatus::CircularReference;
        m_check.text = QString::fromUtf8(own->name);
        return;
    }
    CalcPointerList<CalcNode> bound;
    m_columnFunctions.ChooseBoundNodes(m_root, m_measurements, Name(), bound);
    CalcSourceCollectBindings(bound, m_bindings);
    // Has to follow the choice of bound nodes, because it collects the transforms bound there.
    RepeatCheck();
}

// Checks the tree a second time without storing classes and takes over the new flags and kind. No
// evaluation follows, so the value of the first check is put back over the copied result; its text
// returns only if the new one is empty. Measurements and undefined names stay those of the first
// check.
void ZCalcExpression::RepeatCheck()
{
    CalcSemanticCheck checker(m_scopes);
    checker.SetStoreClasses(false);
    checker.SetCollectBoundTransforms(true);
    checker.Check(m_root);
    const double value = m_check.value;
    const QString text = m_check.text;
    checker.CopyResult(m_check);
    m_check.value = value;
    if (m_check.text.isEmpty())
        m_check.text = text;
}

// True means that a source now waits in m_newSource for RegisterResultSource. A source registered
// at once gives false, as a failure does.
bool ZCalcExpression::CreateResultSource(bool registerSource)
{
    if (m_root == nullptr)
        return false;
    JobStop stop(*this);
    std::unique_ptr<ZData::IDataSource> source =
        CalcSourceCreate(Name(), m_root, m_check.flags, m_check.sourceFlags);
    if (!source)
        return false;
    // Comes after the source was made, so a failed creation leaves the hidden expressions and
    // bindings as they were.
    ReleaseInternalExpressions();
    // The source will ask for rows.
    EnsureEvaluator(m_options.usesDeg);
    if (registerSource) {
        m_newSource.reset();
        CalcSourceRegister(m_resultEuid, std::move(source), m_root);
    } else {
        m_newSource = std::move(source);
    }
    // The search for self references compares with the EUID of a waiting source, so that source
    // must be in place by now.
    BuildBindings();
    return !registerSource;
}

bool ZCalcExpression::RegisterResultSource()
{
    if (m_root == nullptr)
        return false;
    if (m_newSource) {
        CalcSourceRegister(m_resultEuid, std::move(m_newSource), m_root);
        return true;
    }
    return GetResultSource() != nullptr;
}

// Makes the source of that EUID the result source and binds the tree anew. A waiting source is
// dropped, but the source of the former EUID is not deleted; that is up to the caller.
void ZCalcExpression::SetResultEuid(const QUuid& euid, bool restore)
{
    const bool acceptable = CalcCheckResult::IsStatusAcceptable(m_check.status);
    // With an acceptable status but no tree not even the EUID is taken over.
    if (acceptable && m_root == nullptr)
        return;
    JobStop stop(*this);
    m_newSource.reset();
    m_resultEuid = euid;
    if (CalcSourceFind(euid) == nullptr && restore)
        CalcSourceRestore(euid);
    // An assigned symbol gets the EUID in both branches; evaluator and bindings are made for an
    // acceptable status alone.
    if (acceptable) {
        EnsureEvaluator(m_options.usesDeg);
        ReleaseInternalExpressions();
        BuildBindings();
        if (m_root->type == Assignment && m_root->left.symbol)
            m_root->left.symbol->euid = euid;
    } else if (m_root && m_root->type == BadAssignment && m_root->left.symbol) {
        m_root->left.symbol->euid = euid;
    }
}

void ZCalcExpression::StatusChanged(const CalcCheckResult& oldCheck)
{
    const bool nowValid =
        oldCheck.status == CalcStatus::ValidWithUndefinedNames && m_check.status == CalcStatus::Valid;
    const bool kindMoved = oldCheck.status == m_check.status && oldCheck.resultKind != m_check.resultKind &&
                           CheckIsTyped(oldCheck.sourceFlags) != CheckIsTyped(m_check.sourceFlags);
    // Setting the same EUID again serves to rebuild the bindings. This is due when undefined names
    // became known, or when under an unchanged status the result moved between typed and untyped.
    if (nowValid || kindMoved)
        SetResultEuid(m_resultEuid, false);
}

void ZCalcExpression::DropResultSource(bool keep)
{
    m_newSource.reset();
    if (!m_resultEuid.isNull())
        CalcSourceDelete(m_resultEuid, keep);
    m_resultEuid = QUuid();
}

// Lets go of the registered source without deleting it, unlike DropResultSource. A source still
// waiting for registration is destroyed by both.
void ZCalcExpression::ForgetResultSource()
{
    m_newSource.reset();
    m_resultEuid = QUuid();
}

void ZCalcExpression::RefreshResultSource(ZCalculationSupport::ICalculationExpression* scoped)
{
    CalcSourceRefreshExpression(GetResultSource(), scoped);
}

bool ZCalcExpression::RenameResultSource()
{
    return CalcSourceRename(m_resultEuid, Name());
}

bool ZCalcExpression::CopySourceSettings(const QUuid& euid)
{
    return CalcSourceCopySettings(euid, GetResultSource());
}

bool ZCalcExpression::SetCalculationOption(int option)
{
    CalcSourceSetCalculationOption(option, m_resultEuid);
    return true;
}

void ZCalcExpression::TransferResultSource(const QUuid& oldEuid, int oldKind, bool deleteOld, bool keepName)
{
    if (oldEuid.isNull())
        return;
    // A rejected assignment passes an empty name here, although Name would return one.
    const QString name = m_root && m_root->type == Assignment ? Name() : QString();
    CalcSourceTransfer(oldEuid, m_resultEuid, name, oldKind == CalcResultKind::ModelRange ? 1 : 0, keepName);
    // The old source goes last, since the transfer still works with it.
    if (deleteOld)
        DeleteSourceOfKind(oldEuid, oldKind);
}

void ZCalcExpression::DeleteSourceOfKind(const QUuid& euid, int kind)
{
    if (euid.isNull())
        return;
    // Immediate results and calculations differ in the second argument of the deletion; other
    // kinds delete nothing.
    if (kind == CalcResultKind::Immediate)
        CalcSourceDelete(euid, false);
    else if (kind == CalcResultKind::Calculation || kind == CalcResultKind::ModelRange)
        CalcSourceDelete(euid, true);
}

// ---- kinds and categories ----

int ZCalcExpression::ResultCategory() const
{
    const quint32 f = m_check.flags;
    const quint32 t = m_check.sourceFlags;
    if (!CheckIsTyped(t))
        return 4;
    if (f & kModelRangeFlag)
        return 7;
    // Low byte 9 with bits 19 and 20 reading 1: 0x080009 gives 3, while 0x180009 reads 3 in these
    // bits and goes on.
    if ((t & 0xFF) == 9 && ((t >> 19) & 0x3) == 1)
        return 3;
    if (f & CalcCheckFlags::CurrentRun)
        return 1;
    if (!(t & 0x800000))
        return (t & 0x40000) ? 7 : 10;
    // Bit 0x800000 is known to be set here, so the mask asks whether one of bits 17 to 19 is set
    // too: 0x820000 gives 10, 0x800000 falls through to 2.
    if ((f & CalcCheckFlags::AllDataGroupsSelected) && (t & 0x8E0000) != 0x800000)
        return 10;
    return 2;
}

// The kind found by the check has precedence. Only when it is 0 and askSource is set is the kind
// derived from the result source, with the offset added for assignments; 0 means that there is no
// source either.
int ZCalcExpression::ResultKindFor(bool askSource) const
{
    if (m_check.resultKind != 0 || !askSource)
        return m_check.resultKind;
    const ZData::IDataSource* source = GetResultSource();
    if (source == nullptr)
        return 0;
    const int offset = m_root && m_root->type == Assignment ? int(CalcResultKind::AssignmentOffset) : 0;
    bool modelRange = false;
    if (!CalcSourceIsModelRange(source, modelRange))
        return CalcResultKind::Immediate + offset;
    return (modelRange ? CalcResultKind::ModelRange : CalcResultKind::Calculation) + offset;
}

// The return value says whether the result is a constant at all; valid is written only in that
// case.
bool ZCalcExpression::GetConstantResult(bool& valid) const
{
    if (m_root == nullptr || CheckIsTyped(m_check.sourceFlags) ||
        (m_check.flags & (kTransformFlag | kModelRangeFlag)))
        return false;
    valid = CalcCheckResult::IsStatusAcceptable(m_check.status);
    return true;
}

bool ZCalcExpression::QueryTransform(const QUuid& run, int row, int& restartRow)
{
    return m_columnFunctions.QueryTransform(run, row, restartRow);
}

void ZCalcExpression::AddCheckFlags(quint32 flags, quint32 sourceFlags)
{
    m_check.flags |= flags;
    m_check.sourceFlags |= sourceFlags;
}

// ---- symbols ----

void ZCalcExpression::MarkDeleted(CalcSymbol* symbol, bool keepBound)
{
    JobStop stop(*this);
    // The status falls for a null symbol and for one the tree does not use as well, unlike in
    // DetachSymbol.
    m_check.status = CalcStatus::ValidWithUndefinedNames;
    m_check.resultKind = 0;
    if (symbol == nullptr)
        return;
    const bool source = symbol->scope == 4;
    // With keepBound the references and lists go on pointing at the source symbol, so it must stay
    // alive.
    const bool unbind = source && !keepBound;
    if (source)
        m_check.status = CalcStatus::UnresolvedName;
    MarkSymbol(m_root, symbol, source, unbind);
    m_columnFunctions.MarkSymbol(symbol, source, unbind);
    if (unbind) {
        // Nothing keeps pointing at a symbol the references let go.
        if (m_dependencies)
            m_dependencies->Remove(symbol);
        if (CalcSymbol* target = AssignedSymbol())
            RemoveDependency(target, symbol);
        m_undefined.Remove(symbol);
    }
}

// Cuts every kind of reference regardless of the symbol's scope. The status changes only if the
// tree itself referred to the symbol; a hit in the column functions alone does not count.
void ZCalcExpression::DetachSymbol(CalcSymbol* symbol)
{
    if (symbol == nullptr)
        return;
    JobStop stop(*this);
    const bool referred = MarkSymbol(m_root, symbol, true, true);
    m_columnFunctions.MarkSymbol(symbol, true, true);
    if (m_dependencies)
        m_dependencies->Remove(symbol);
    if (CalcSymbol* target = AssignedSymbol())
        RemoveDependency(target, symbol);
    m_undefined.Remove(symbol);
    if (referred) {
        m_check.status = CalcStatus::UnresolvedName;
        m_check.resultKind = 0;
    }
}

// Does for a whole set what DetachSymbol does for one symbol, with a single stop of the jobs.
void ZCalcExpression::DetachSymbols(const QSet<const CalcSymbol*>& symbols)
{
    if (symbols.isEmpty())
        return;
    JobStop stop(*this);
    const bool referred = MarkSymbols(m_root, symbols, true, true);
    m_columnFunctions.MarkSymbols(symbols, true, true);
    if (m_dependencies)
        m_dependencies->RemoveAll(symbols);
    if (CalcSymbol* target = AssignedSymbol())
        RemoveDependencies(target, symbols);
    m_undefined.RemoveAll(symbols);
    if (referred) {
        m_check.status = CalcStatus::UnresolvedName;
        m_check.resultKind = 0;
    }
}

// Redirects pointers and leaves the check result alone; the return value covers the tree and the
// column functions, not the dependency and undefined lists.
bool ZCalcExpression::ReplaceSymbol(CalcSymbol* old, CalcSymbol* replacement, bool rightSideOnly)
{
    if (old == nullptr || old == replacement || m_root == nullptr)
        return false;
    JobStop stop(*this);
    bool changed = false;
    CalcPointerList<CalcNode> references;
    CollectReferences(m_root, references);
    for (CalcNode* reference : references) {
        if (reference->left.symbol == old) {
            reference->left.symbol = replacement;
            changed = true;
        }
    }
    if (!rightSideOnly && IsAssignmentOrPendingRoot(m_root) && m_root->left.symbol == old) {
        m_root->left.symbol = replacement;
        changed = true;
    }
    // The call stands before the || so that it also runs when the tree has already changed.
    changed = m_columnFunctions.ReplaceSymbol(old, replacement) || changed;
    if (m_dependencies && m_dependencies->Contains(old))
        m_dependencies->Replace(old, replacement);
    if (CalcSymbol* target = AssignedSymbol()) {
        for (CalcSymbolCell* cell = target->dependencies; cell; cell = cell->next) {
            if (cell->symbol == old)
                cell->symbol = replacement;
        }
    }
    if (m_undefined.Contains(old))
        m_undefined.Replace(old, replacement);
    return changed;
}

// An assignment keeps its dependencies as a chain on the assigned symbol; other trees, rejected
// assignments included, keep them in m_dependencies.
void ZCalcExpression::UpdateDependencies()
{
    if (m_root && m_root->type == Assignment) {
        m_dependencies.reset();
        CalcSymbol* target = m_root->left.symbol;
        if (target == nullptr)
            return;
        CalcPointerList<CalcSymbol> used;
        CollectReferencedSymbols(m_root->right.node, used);
        // A line such as a = a + 1 does not list itself as a dependency.
        used.Remove(target);
        // An equal chain is left untouched. For a new list a, b the loop adds b and then a in
        // front of it, which gives a, b again.
        if (!ChainEqualsList(target->dependencies, used)) {
            FreeChain(target->dependencies);
            target->dependencies = nullptr;
            // AddDependency puts each new symbol in front: add in reverse to
            // keep the tree's order.
            for (int i = used.Count() - 1; i >= 0; --i)
                AddDependency(target, used.At(i));
        }
        // ReleaseRoot and TakeRoot recognise by this pointer that the symbol still belongs to this
        // tree.
        target->definition = m_root;
        return;
    }
    auto list = std::make_unique<CalcPointerList<CalcSymbol>>();
    CollectReferencedSymbols(m_root, *list);
    // An empty list is stored as null, which lets HasDependencies test the pointer alone.
    m_dependencies = list->IsEmpty() ? nullptr : std::move(list);
}

bool ZCalcExpression::HasDependencies() const
{
    if (m_root && m_root->type == Assignment)
        return m_root->left.symbol && m_root->left.symbol->dependencies;
    return m_dependencies != nullptr;
}

void ZCalcExpression::CollectDependencies(CalcPointerList<CalcSymbol>& list) const
{
    if (m_root && m_root->type == Assignment) {
        if (m_root->left.symbol) {
            for (const CalcSymbolCell* cell = m_root->left.symbol->dependencies; cell; cell = cell->next)
                list.Append(cell->symbol);
        }
        return;
    }
    if (m_dependencies)
        list.AppendAll(*m_dependencies);
}

// ---- options and values ----

bool ZCalcExpression::SetOptions(const CalcExpressionOptions& options, bool userAction, bool& changed,
                                 bool& valueChanged)
{
    // changed and valueChanged are set to true here but not reset, so the caller initialises them.
    // The return value covers the options of this expression; changed is also handed to the column
    // functions.
    JobStop stop(*this);
    bool reported = false;
    if (options.usesDeg != m_options.usesDeg) {
        m_options.usesDeg = options.usesDeg;
        if (m_evaluator) {
            // Values kept in the nodes were computed in the old angle mode and would be reused
            // otherwise.
            if (m_check.flags & CalcCheckFlags::AngleDependent)
                ZCalcEvaluator::ClearNodeValues(m_root);
            m_evaluator->SetAngleMode(options.usesDeg);
        }
        if (m_check.flags & CalcCheckFlags::AngleDependent) {
            changed = true;
            reported = true;
            // Only a constant result has a single value to compare. For sin(90) a switch from
            // degrees to radians moves it from 1 to about 0.894, so valueChanged is set.
            if (m_evaluator && m_root && !CheckIsTyped(m_check.sourceFlags) &&
                !(m_check.flags & (kTransformFlag | kModelRangeFlag))) {
                const double value = RealOrNaN(m_evaluator->EvaluateTree(m_root).y);
                if (!SameValue(value, m_check.value)) {
                    m_check.value = value;
                    valueChanged = true;
                }
            }
        }
    }
    if (options.usesTM != m_options.usesTM) {
        m_options.usesTM = options.usesTM;
        changed = true;
        reported = true;
    }
    m_columnFunctions.SetAngleMode(m_options.usesDeg, changed, userAction);
    return reported;
}

void ZCalcExpression::UpdateValue()
{
    if (!m_evaluator || m_root == nullptr)
        return;
    JobStop stop(*this);
    const double value = RealOrNaN(m_evaluator->EvaluateTree(m_root).y);
    // An unchanged value, NaN after NaN included, leaves the assigned symbol unwritten as well.
    if (SameValue(value, m_check.value))
        return;
    m_check.value = value;
    if (m_root->type == Assignment && m_root->left.symbol)
        m_root->left.symbol->value = value;
}

// value is input and output: it is written into a column symbol the expression depends on, then
// replaced by the result. For [A] * 2 an input of 3 comes back as 6. Without evaluator or tree it
// stays untouched.
void ZCalcExpression::EvaluateImmediate(ZDataValue& value)
{
    if (!m_evaluator || m_root == nullptr)
        return;
    JobStop stop(*this);
    CalcSymbol* input = nullptr;
    if (const CalcSymbol* target = AssignedSymbol())
        input = FindDependencyOfKind(target, CalcSymbolKind::ColumnReference);
    // Assignments have their dependencies on the symbol, other trees in the list, so both places
    // are searched.
    if (input == nullptr && m_dependencies)
        input = FindSymbolOfKind(*m_dependencies, CalcSymbolKind::ColumnReference);
    if (input)
        input->value = RealOrNaN(value);
    value = m_evaluator->EvaluateTree(m_root).y;
}

// Writes into each bound reference the index of its binding: with bindings for A and B, a
// reference to B gets 1. The indexes hold until m_bindings is rebuilt. A reference without binding
// makes the result false, but the others are still marked.
bool ZCalcExpression::MarkBoundReferences()
{
    JobStop stop(*this);
    bool all = true;
    for (CalcNode* reference : m_measurements) {
        if (reference->type != Reference || reference->left.symbol == nullptr)
            continue;
        const QUuid euid = reference->left.symbol->euid;
        int position = -1;
        for (std::size_t i = 0; i < m_bindings.size(); ++i) {
            if (m_bindings[i].source == euid) {
                position = int(i);
                break;
            }
        }
        if (position < 0) {
            all = false;
            continue;
        }
        reference->valueState = CalcValueState::Bound;
        reference->storedValue = position;
    }
    return all;
}

// Empties the expression for reuse; the options stay. Without forgetSource the result EUID and a
// waiting source stay too, so the next tree can take over the same source.
void ZCalcExpression::Clear(bool forgetSource)
{
    JobStop stop(*this);
    ReleaseInternalExpressions();
    ReleaseRoot();
    m_dependencies.reset();
    m_evaluator.reset();
    m_columnFunctions.Forget();
    m_measurements.Clear();
    m_undefined.Clear();
    m_bindings.clear();
    m_independentColumn = -1;
    m_check.Reset();
    if (forgetSource)
        ForgetResultSource();
}

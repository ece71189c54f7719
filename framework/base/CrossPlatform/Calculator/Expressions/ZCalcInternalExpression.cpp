/*
 * Computes one column function of a line's expression as a hidden calculated column. Construction
 * copies the owner's node, checks and binds the copy and records the outcome; Attach, which comes
 * second, makes the hidden source, hands it this expression and registers it. Afterwards the
 * source's questions are answered from three places: the flags and offsets recorded for the copy,
 * the owner's options and check result read at the moment of the call, and fixed negative answers
 * where a hidden column has nothing to offer. Changes to symbols or angle mode stop the evaluation
 * jobs before touching the copy.
 */
#include "Calculator/Expressions/ZCalcInternalExpression.h"

#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/IDataSource.h"

namespace {

using namespace CalcNodeType;

// GetIndexRange tests this bit before the 0x30000 bits, so it wins when both are set.
constexpr quint32 kWholeColumn = 0x40000;

} // namespace

ZCalcInternalExpression::ZCalcInternalExpression(ZCalcExpression* owner, CalcNode* transform)
    : m_owner(owner), m_ownerNode(transform)
{
    // The scopes must be in place before the check below, which is constructed with them.
    if (owner)
        m_scopes = owner->GetNameScopes();
    // The copy turns the Transform back into the call it was made from; it is
    // checked as a call and bound again.
    m_root = CopyCalcNode(transform);
    // Without a copy the flags, window and offsets keep their zeros, and Attach later refuses to
    // make a source.
    if (m_root == nullptr)
        return;
    // The checker lives only as long as this constructor, so everything needed later is copied out
    // of it. The measurements are nodes of the copy and stay usable as long as m_root does.
    CalcSemanticCheck check(m_scopes);
    check.SetCollectBoundTransforms(true);
    check.Check(m_root);
    m_flags = check.GetFlags();
    m_sourceFlags = check.GetSourceFlags();
    m_window = check.GetMaxWindow();
    m_lookBack = check.GetLookBack();
    m_lookAhead = check.GetLookAhead();
    m_measurements.AppendAll(check.GetMeasurements());
    BindTransforms(m_root);
    // This test has to follow BindTransforms: until then the root is still the plain call and has
    // no transform to take the source flags.
    if (m_root->type == Transform && m_root->left.transform)
        m_root->left.transform->SetSourceFlags(m_sourceFlags);
}

ZCalcInternalExpression::~ZCalcInternalExpression()
{
    // The hidden column lets the expression go (stopping its jobs) before
    // its source goes; jobs registered still are stopped for good.
    if (!m_resultEuid.isNull())
        CalcSourceDelete(m_resultEuid, false);
    m_newSource.reset();
    // Jobs go before the evaluator and the tree, because a job still registered could evaluate
    // with both.
    DetachJobs();
    m_evaluator.reset();
    FreeCalcNodeTree(m_root, true);
    // The base class destructor runs after this body and must not find the released tree.
    m_root = nullptr;
}

// The object's address keeps the names of two living expressions apart even when owner name and
// function are the same. For owner A, function f and an object at 0x1f40 the result is
// internal_A_f_1f40. The arguments are filled in by one call, so a "%2" inside the owner name is
// not taken for a placeholder.
QString ZCalcInternalExpression::Name(const QString& ownerName) const
{
    const QString address = QString::number(quintptr(this), 16);
    if (m_root && m_root->type == Transform && m_root->left.transform &&
        m_root->left.transform->GetFunctionSymbol())
        return QStringLiteral("internal_%1_%2_%3")
            .arg(ownerName, QString::fromUtf8(m_root->left.transform->GetFunctionName()), address);
    return QStringLiteral("internal_%1_%2").arg(ownerName, address);
}

bool ZCalcInternalExpression::Attach(const QString& ownerName)
{
    if (m_root == nullptr)
        return false;
    std::unique_ptr<ZData::IDataSource> source = CalcSourceCreate(Name(ownerName), m_root, 0, 1);
    if (!source)
        return false;
    source->SetVisible(false);
    source->SetHidden(true);
    CalcSourceCollectBindings(m_measurements, m_bindings);
    // The angle mode is taken from the owner's options here; later changes have to come through
    // SetAngleMode.
    if (m_owner)
        EnsureEvaluator(m_owner->GetOptions().usesDeg);
    // Bindings and evaluator are ready before the source gets to know this expression. The call
    // also has to precede the registration, which moves the pointer away and leaves `source` null.
    CalcSourceRefreshExpression(source.get(), this);
    CalcSourceRegister(m_resultEuid, std::move(source), m_root);
    // The column looked for its runs before the repository held it: once
    // there, it finds its inputs' runs and computes them.
    CalcSourceRecalculate(m_resultEuid);
    // A null EUID after registering is the sign of failure.
    return !m_resultEuid.isNull();
}

bool ZCalcInternalExpression::ReplaceSymbol(CalcSymbol* old, CalcSymbol* replacement)
{
    CalcPointerList<CalcNode> references;
    CollectNodesOfType(m_root, Reference, -1, references);
    bool changed = false;
    // Held until the return, so no evaluation sees the tree with only some of its references
    // replaced.
    JobStop stop(*this);
    for (CalcNode* reference : references) {
        if (reference->left.symbol == old) {
            reference->left.symbol = replacement;
            changed = true;
        }
    }
    return changed;
}

void ZCalcInternalExpression::MarkSymbol(const CalcSymbol* symbol, bool deleted, bool unbind)
{
    // The leading :: below selects the free function that walks the tree; inside the class the
    // member of the same name hides it.
    JobStop stop(*this);
    ::MarkSymbol(m_root, symbol, deleted, unbind);
}

void ZCalcInternalExpression::MarkSymbols(const QSet<const CalcSymbol*>& symbols, bool deleted, bool unbind)
{
    JobStop stop(*this);
    ::MarkSymbols(m_root, symbols, deleted, unbind);
}

void ZCalcInternalExpression::SetAngleMode(bool degrees)
{
    // An unchanged mode returns before the jobs are stopped, and without an evaluator nothing is
    // stored.
    if (!m_evaluator || m_evaluator->GetAngleMode() == degrees)
        return;
    JobStop stop(*this);
    // Values kept in the nodes were computed in the old mode and would otherwise be reused in the
    // new one.
    ZCalcEvaluator::ClearNodeValues(m_root);
    m_evaluator->SetAngleMode(degrees);
}

ZCalcFunctionBaseTransform* ZCalcInternalExpression::GetTransform() const
{
    // The type is tested before left.transform is read, since other nodes use left differently: a
    // Reference holds a symbol there.
    if (m_root && m_root->type == Transform && m_root->left.transform)
        return m_root->left.transform->GetTransform();
    return nullptr;
}

// ---- ZCalculationSupport::ICalculationExpression ----

bool ZCalcInternalExpression::IsValid(bool allowUnchecked) const
{
    Q_UNUSED(allowUnchecked);
    // Validity follows the owner's status; the status of the copy's own check is not kept.
    return CalcCheckResult::IsStatusAcceptable(GetStatus());
}

bool ZCalcInternalExpression::HasCheckFlag4() const
{
    return m_flags & CalcCheckFlags::ReferenceRoot;
}

bool ZCalcInternalExpression::GetConstantResult(bool& valid, ZDataValue& value) const
{
    // Both outputs stay unwritten, so a caller may read them only after a true result.
    Q_UNUSED(valid);
    Q_UNUSED(value);
    return false;
}

bool ZCalcInternalExpression::GetCheckFlags(bool& f10, bool& f20) const
{
    Q_UNUSED(f10);
    Q_UNUSED(f20);
    return false;
}

bool ZCalcInternalExpression::GetSeriesFlags(bool& f10, bool& f20) const
{
    Q_UNUSED(f10);
    Q_UNUSED(f20);
    return false;
}

bool ZCalcInternalExpression::IsDefined() const
{
    return false;
}

bool ZCalcInternalExpression::HasTree() const
{
    // False even while m_root holds the copy, so the answer says nothing about m_root.
    return false;
}

bool ZCalcInternalExpression::GetCheckValue(int& window) const
{
    // Zero means no window was found; `window` then keeps the caller's value.
    if (m_window == 0)
        return false;
    window = m_window;
    return true;
}

bool ZCalcInternalExpression::HasFlag200000() const
{
    return m_flags & CalcCheckFlags::DataGroupSelected;
}

bool ZCalcInternalExpression::HasFlag400000() const
{
    return m_flags & CalcCheckFlags::AllDataGroupsSelected;
}

bool ZCalcInternalExpression::HasTypeFlag20000() const
{
    return m_sourceFlags & 0x20000;
}

bool ZCalcInternalExpression::GetIndexRange(bool& single, int& first, int& second) const
{
    // The offsets are written even when the result is false, `single` only when it is true. With
    // look-back 2, look-ahead 3 and flags 0x10000 the answer is 2, 3, single false; flags 0x50000
    // give the same offsets with single true.
    first = m_lookBack;
    second = m_lookAhead;
    if (m_flags & kWholeColumn) {
        single = true;
        return true;
    }
    if (m_flags & 0x30000) {
        single = false;
        return true;
    }
    return false;
}

bool ZCalcInternalExpression::GetIndexFlags(bool& f4000, bool& f2000) const
{
    // Both outputs are written whatever the result. Flags 0x5000 give f4000 true and return true;
    // 0x4000 alone also sets f4000 but returns false.
    f4000 = m_flags & 0x4000;
    f2000 = m_flags & 0x2000;
    return (m_flags & kWholeColumn) || (m_flags & 0x1000);
}

bool ZCalcInternalExpression::QueryTransform(const QUuid& run, int row, int& restartRow)
{
    // An equality, not a test for one bit: the mask also covers kWholeColumn and the 0x30000 bits,
    // and any of them set beyond what Statistics contains makes the answer false.
    if ((m_flags & 0x2070000) != CalcCheckFlags::Statistics || m_root == nullptr ||
        m_root->type != Transform || m_root->left.transform == nullptr)
        return false;
    return m_root->left.transform->GetRestartRow(run, row, restartRow);
}

bool ZCalcInternalExpression::UsesTM() const
{
    return m_owner && m_owner->GetOptions().usesTM;
}

bool ZCalcInternalExpression::GetModelRange(bool& byStep, double& start, double& end, double& step,
                                            int& count) const
{
    Q_UNUSED(byStep);
    Q_UNUSED(start);
    Q_UNUSED(end);
    Q_UNUSED(step);
    Q_UNUSED(count);
    return false;
}

bool ZCalcInternalExpression::GetNumberFormat(ZNumberFormatter& format) const
{
    Q_UNUSED(format);
    return false;
}

int ZCalcInternalExpression::GetResultCategory() const
{
    // The category of the owner's whole result, not of this one function.
    return m_owner ? m_owner->ResultCategory() : 10;
}

void ZCalcInternalExpression::GetBindings(ZCalculationSupport::CalcInputBindingList& bindings) const
{
    bindings.clear();
    // The qualified call picks the base's list; the overload here only converts it, entry by entry
    // and in the same order.
    const CalcBindingList& own = ZCalcBaseExpression::GetBindings();
    bindings.reserve(int(own.size()));
    for (const CalcBinding& binding : own)
        bindings.append(ZCalculationSupport::CalcInputBinding::FromBinding(binding));
}

void ZCalcInternalExpression::CopyBindingMarks(const ZCalculationSupport::CalcInputBindingList& bindings)
{
    CalcBindingList marks;
    marks.reserve(std::size_t(bindings.size()));
    for (const ZCalculationSupport::CalcInputBinding& binding : bindings)
        marks.push_back(binding.ToBinding());
    ZCalcBaseExpression::CopyBindingMarks(marks);
}

void ZCalcInternalExpression::NotifyContainer(const QUuid& euid, bool first)
{
    Q_UNUSED(euid);
    Q_UNUSED(first);
}

void ZCalcInternalExpression::ChangeBindingUnit(int index, const QUuid& euid, int other, int oldUnit,
                                                int newUnit)
{
    Q_UNUSED(index);
    Q_UNUSED(euid);
    Q_UNUSED(other);
    Q_UNUSED(oldUnit);
    Q_UNUSED(newUnit);
}

bool ZCalcInternalExpression::StatusChangesWith(bool option)
{
    Q_UNUSED(option);
    return false;
}

// ---- ZCalcParserLib::ICalculationExpressionAccess ----

int ZCalcInternalExpression::GetIndex(int& scope) const
{
    // The hidden expression has no place in a scope, so index and scope are both -1.
    scope = -1;
    return -1;
}

QString ZCalcInternalExpression::GetName(bool quoted)
{
    Q_UNUSED(quoted);
    // Deliberately not the generated name, which Name builds for the hidden source.
    return QString();
}

QString ZCalcInternalExpression::GetText(int flags)
{
    Q_UNUSED(flags);
    return QString();
}

QString ZCalcInternalExpression::GetTextOptions(bool a, bool b, bool c, bool d)
{
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
    Q_UNUSED(d);
    return QString();
}

QString ZCalcInternalExpression::GetMathML(int flags)
{
    Q_UNUSED(flags);
    return QString();
}

QString ZCalcInternalExpression::GetMathMLOptions(bool tableRow, bool withValue, bool documentRoot)
{
    Q_UNUSED(tableRow);
    Q_UNUSED(withValue);
    Q_UNUSED(documentRoot);
    return QString();
}

int ZCalcInternalExpression::GetKind() const
{
    return m_owner ? m_owner->GetCheckResult().resultKind : 0;
}

int ZCalcInternalExpression::GetStatus() const
{
    // Read from the owner at each call, so a new check result there shows here at once; without an
    // owner the status is a syntax error.
    return m_owner ? m_owner->GetCheckResult().status : qint32(CalcStatus::SyntaxError);
}

double ZCalcInternalExpression::GetValue() const
{
    return m_owner ? m_owner->GetCheckResult().value : 0.0;
}

QChar ZCalcInternalExpression::GetStatusChar() const
{
    const QString text = GetStatusText();
    return text.isEmpty() ? QChar() : text.at(0);
}

QString ZCalcInternalExpression::GetStatusText() const
{
    return m_owner ? m_owner->GetCheckResult().text : QString();
}

bool ZCalcInternalExpression::GetStatusCharCode(int& code) const
{
    const int status = GetStatus();
    const QString text = GetStatusText();
    // Only statuses 5 to 15 carry a character. Status 7 with the text "(" gives code 40; status 4
    // returns false and leaves `code` alone.
    if (status < 5 || status > 15 || text.isEmpty())
        return false;
    code = text.at(0).unicode();
    return true;
}

bool ZCalcInternalExpression::AddMissingIndependentArguments(QStringList& oldNames, QStringList& newNames)
{
    Q_UNUSED(oldNames);
    Q_UNUSED(newNames);
    // Nothing is added to either list.
    return false;
}

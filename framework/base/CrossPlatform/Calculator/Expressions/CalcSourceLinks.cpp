/*
 * Ties expressions to the data sources kept in the repository: finding, creating, registering,
 * renaming, recalculating and deleting them by EUID. No state is held here; a source is looked up
 * by its EUID when a call needs it, and its type number decides which interface it is cast to. A
 * new source is first created unregistered and then handed over to the repository, after which an
 * expression can be attached by EUID. Separately, the binding pass numbers the columns an
 * expression reads and writes those numbers into its nodes, and the flag tests at the end read
 * bits of the flag words.
 */
#include "Calculator/Expressions/CalcSourceLinks.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICalculationMeasurement.h"
#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

namespace {

// Numbers that GetDataSourceType answers. 101, 1007 and 1005 count as calculated below; 1001 does
// not and matters only in CalcSourceIsOfKind.
constexpr int kImmediateCalculation = 101;
constexpr int kCalculation = 1007;
constexpr int kModelRange = 1005;
constexpr int kUserEntered = 1001;
// The calculation measurement property the calculator asks for.
constexpr int kCalculatorProperty = 13;

// The instance may be null, so test the result before using it.
ZDataRepository* Repository()
{
    return ZDataRepository::Instance();
}

bool IsCalculatedType(int type)
{
    return type == kImmediateCalculation || type == kCalculation || type == kModelRange;
}

// Null for a null source, for a type that is not calculated and for a failed cast, so callers need
// one null check to cover all three.
ZData::ICommonCalculationSource* CommonSide(ZData::IDataSource* source)
{
    return source && IsCalculatedType(source->GetDataSourceType())
               ? dynamic_cast<ZData::ICommonCalculationSource*>(source)
               : nullptr;
}

// Narrower than CommonSide: a source of type 101 or 1005 gives null here although it is
// calculated.
ZData::ICalculationMeasurement* CalculationOf(const QUuid& euid)
{
    ZData::IDataSource* source = CalcSourceFind(euid);
    return source && source->GetDataSourceType() == kCalculation
               ? dynamic_cast<ZData::ICalculationMeasurement*>(source)
               : nullptr;
}

} // namespace

ZData::IDataSource* CalcSourceFind(const QUuid& euid)
{
    ZDataRepository* repository = Repository();
    return repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
}

// The undelete has to come first, because the lookup afterwards fetches the pointer to return.
ZData::IDataSource* CalcSourceRestore(const QUuid& euid)
{
    return CalcSourceCanRestore(euid) ? CalcSourceFind(euid) : nullptr;
}

// The answer is the result of UndeleteDataSource itself, so this is an operation on the repository
// and not a plain query; call it only when the source is meant to come back.
bool CalcSourceCanRestore(const QUuid& euid)
{
    ZDataRepository* repository = Repository();
    return repository && !euid.isNull() && repository->UndeleteDataSource(euid);
}

// On false, type keeps whatever the caller put in it.
bool CalcSourceTypeOf(const QUuid& euid, int& type)
{
    const ZData::IDataSource* source = CalcSourceFind(euid);
    if (source == nullptr)
        return false;
    type = source->GetDataSourceType();
    return true;
}

int CalcSourceResultKind(const QUuid& euid, bool assignment)
{
    int type = 0;
    if (!CalcSourceTypeOf(euid, type))
        return CalcResultKind::None;
    int kind = CalcResultKind::None;
    if (type == kImmediateCalculation)
        kind = CalcResultKind::Immediate;
    else if (type == kCalculation)
        kind = CalcResultKind::Calculation;
    else if (type == kModelRange)
        kind = CalcResultKind::ModelRange;
    // The offset goes only onto a real kind, so None stays None for an assignment too and callers
    // can still test for it.
    if (kind != CalcResultKind::None && assignment)
        kind += CalcResultKind::AssignmentOffset;
    return kind;
}

bool CalcSourceIsOfKind(const QUuid& euid, qint8 options, quint32 flags)
{
    int type = 0;
    if (!CalcSourceTypeOf(euid, type))
        return false;
    // Options count only when the low byte of flags is zero and options is not negative. With
    // flags 0x100 and options 3, bit 0x2 is set and type 1001 is wanted; with options 1 it is 101.
    // With flags 0x01, or options -1, only 1007 matches.
    if ((flags & 0xFF) == 0 && options >= 0)
        return (options & 0x2) ? type == kUserEntered : type == kImmediateCalculation;
    return type == kCalculation;
}

// False means that the source is null or no measurement type, and modelRange is then left unset;
// the yes or no is in modelRange only when the result is true.
bool CalcSourceIsModelRange(const ZData::IDataSource* source, bool& modelRange)
{
    if (source == nullptr || !ZData::IsMeasurementType(source->GetDataSourceType()))
        return false;
    modelRange = source->GetDataSourceType() == kModelRange;
    return true;
}

// The two results cover different types: flag is read from any calculated source, the returned
// property only from type 1007. A source of type 101 or 1005 can therefore set flag and still
// return 0.
int CalcSourceQuery(const QUuid& euid, bool& flag)
{
    flag = false;
    ZData::IDataSource* source = CalcSourceFind(euid);
    if (source == nullptr)
        return 0;
    if (const ZData::ICommonCalculationSource* common = CommonSide(source))
        flag = common->GetCalculationFlag();
    if (const ZData::ICalculationMeasurement* calculation = CalculationOf(euid))
        return calculation->QueryProperty(kCalculatorProperty);
    return 0;
}

std::unique_ptr<ZData::IDataSource> CalcSourceCreate(const QString& name, const CalcNode* root, quint32 flags,
                                                     quint32 sourceFlags)
{
    ZDataRepository* repository = Repository();
    if (repository == nullptr)
        return nullptr;
    // This test comes before the one for 0x2 and wins over it: flags 0x82 create a calculation,
    // not a model range.
    if (CheckIsTyped(sourceFlags) || (flags & 0x80))
        return repository->CreateCalculation(name);
    if (flags & 0x2)
        return repository->CreateModelRangeMeasurement(name, 0.0, 0.0, 0);
    std::unique_ptr<ZData::IDataSource> source = repository->CreateImmediateCalculation(name);
    // A constant root already carries its result in storedValue, so the new source receives it at
    // once; for any other root the value stays as created.
    if (source && root && root->valueState == CalcValueState::Constant) {
        if (auto* single = dynamic_cast<ZData::ISingleValueDataSource*>(source.get()))
            single->SetValue(ZDataValue(root->storedValue));
    }
    return source;
}

// Takes the source over whatever the outcome; the caller's pointer is empty afterwards. The euid
// is cleared first, so it is null after every failure and set only once the source was found in
// the repository.
ZData::IDataSource* CalcSourceRegister(QUuid& euid, std::unique_ptr<ZData::IDataSource> source,
                                       CalcNode* root)
{
    euid = QUuid();
    ZDataRepository* repository = Repository();
    if (!source || repository == nullptr)
        return nullptr;
    // Read before the move, which leaves source empty.
    const QUuid id = source->GetEUID();
    repository->AddDataSource(std::move(source));
    // The repository refuses (and destroys) a source whose EUID a live one has.
    ZData::IDataSource* added = CalcSourceFind(id);
    if (added == nullptr)
        return nullptr;
    euid = id;
    // The type is tested before left.symbol is read, since the node type tells which member of the
    // slot applies. The symbol then carries the new EUID, through which CalcSourceMatchAssignment
    // finds its own source.
    if (root && (root->type == CalcNodeType::Assignment || root->type == CalcNodeType::BadAssignment) &&
        root->left.symbol)
        root->left.symbol->euid = id;
    return added;
}

// Only type 1007 acts on recalculate, and it gets false as the second SetExpression argument where
// the other calculated types get true. Null means that nothing was attached.
ZData::IDataSource* CalcSourceAttachExpression(const QUuid& euid,
                                               ZCalculationSupport::ICalculationExpression* expression,
                                               bool recalculate)
{
    ZData::IDataSource* source = CalcSourceFind(euid);
    ZData::ICommonCalculationSource* common = CommonSide(source);
    if (common == nullptr)
        return nullptr;
    if (source->GetDataSourceType() == kCalculation) {
        common->SetExpression(expression, false, true);
        if (recalculate) {
            if (ZData::ICalculationMeasurement* calculation = CalculationOf(euid))
                calculation->Recalculate(true);
        }
    } else {
        common->SetExpression(expression, true, true);
    }
    return source;
}

void CalcSourceRefreshExpression(ZData::IDataSource* source,
                                 ZCalculationSupport::ICalculationExpression* expression)
{
    ZData::ICommonCalculationSource* common = CommonSide(source);
    if (common == nullptr)
        return;
    common->SetExpression(expression, true, false);
    // An expression without a tree cannot back the old result, so the result is marked invalid
    // after the expression is set. A null expression skips this step.
    if (expression && !expression->HasTree())
        common->SetResultValid(false);
}

// Compares the symbol's name exactly with the long names: 1 when the source of euid has it, 2 when
// only the symbol's own source does, 0 otherwise. If both have it, the answer is 1. An empty name
// never matches, not even a source without a name.
int CalcSourceMatchAssignment(const QUuid& euid, const CalcSymbol* symbol)
{
    if (symbol == nullptr || symbol->name.isEmpty())
        return 0;
    const QString name = QString::fromUtf8(symbol->name);
    if (const ZData::IDataSource* source = CalcSourceFind(euid)) {
        if (source->GetLongName() == name)
            return 1;
    }
    if (const ZData::IDataSource* own = CalcSourceFind(symbol->euid)) {
        if (own->GetLongName() == name)
            return 2;
    }
    return 0;
}

bool CalcSourceRecalculate(const QUuid& euid)
{
    ZData::ICalculationMeasurement* calculation = CalculationOf(euid);
    if (calculation == nullptr)
        return false;
    calculation->Recalculate(false);
    return true;
}

// Handles type 1005 only and passes the expression on; CalcSourceCalculationChanged is the
// counterpart for 1007 and passes null.
bool CalcSourceModelRangeChanged(const QUuid& euid, ZCalculationSupport::ICalculationExpression* expression)
{
    ZData::IDataSource* source = CalcSourceFind(euid);
    if (source == nullptr || source->GetDataSourceType() != kModelRange)
        return false;
    ZData::ICommonCalculationSource* common = CommonSide(source);
    if (common == nullptr)
        return false;
    common->NotifyExpressionChanged(expression);
    return true;
}

bool CalcSourceCalculationChanged(const QUuid& euid)
{
    ZData::ICalculationMeasurement* calculation = CalculationOf(euid);
    if (calculation == nullptr)
        return false;
    calculation->NotifyExpressionChanged(nullptr);
    return true;
}

// A source that is not calculated has no expression to release and goes straight to the
// repository's delete.
bool CalcSourceDelete(const QUuid& euid, bool keep)
{
    ZDataRepository* repository = Repository();
    if (euid.isNull() || repository == nullptr)
        return false;
    // The source lets its expression go (its jobs stop) before it goes.
    if (ZData::ICommonCalculationSource* common = CommonSide(CalcSourceFind(euid)))
        common->SetExpression(nullptr, true, false);
    return repository->DeleteDataSource(euid, keep);
}

// Both conditions must hold: a measurement that tracks runs but has no ordinary data set yet
// answers false.
bool CalcSourceHasRuns(const QUuid& euid)
{
    ZDataRepository* repository = Repository();
    ZData::IDataSource* source = repository && !euid.isNull() ? repository->FindMeasurement(euid) : nullptr;
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    return measurement && measurement->GetDataSetsTrackRuns() &&
           measurement->CountDataSets(ZData::IDataMeasurement::OrdinaryDataSets) > 0;
}

bool CalcSourceRename(const QUuid& euid, const QString& name)
{
    ZData::IDataSource* source = CalcSourceFind(euid);
    if (source == nullptr)
        return false;
    source->SetLongName(name);
    return true;
}

// The result is transferred while the expression is still set, and only then is the expression
// released. True tells that the old source was a calculated one; a newEuid that is not found
// merely skips the renaming.
bool CalcSourceTransfer(const QUuid& oldEuid, const QUuid& newEuid, const QString& name, int option,
                        bool keepName)
{
    ZData::ICommonCalculationSource* common = CommonSide(CalcSourceFind(oldEuid));
    if (common == nullptr)
        return false;
    common->TransferResult(newEuid, option);
    common->SetExpression(nullptr, true, false);
    if (!name.isEmpty() && !keepName) {
        if (ZData::IDataSource* target = CalcSourceFind(newEuid))
            target->SetLongName(name);
    }
    return true;
}

// Serves all three calculated types through RequestRecalculation, whereas CalcSourceRecalculate
// reaches only 1007.
bool CalcSourceCommonRecalculate(const QUuid& euid)
{
    ZData::IDataSource* source = CalcSourceFind(euid);
    // The calculated kinds as the calculator counts them: 101, 1005 and 1007.
    if (source == nullptr || !ZData::IsExpressionSourceType(source->GetDataSourceType()))
        return false;
    ZData::ICommonCalculationSource* common = CommonSide(source);
    if (common == nullptr)
        return false;
    common->RequestRecalculation();
    return true;
}

// True tells that both sources exist, not that something was copied: a target that cannot take
// both a type and a unit is left as it is.
bool CalcSourceCopySettings(const QUuid& euid, ZData::IDataSource* target)
{
    const ZData::IDataSource* source = CalcSourceFind(euid);
    if (source == nullptr || target == nullptr)
        return false;
    if (target->CanSetGenericType() && target->CanSetUnit()) {
        // The kind of quantity, its unit and the unit's text.
        const int kind = source->GetGenericType();
        const ZData::UnitType unit = source->GetDefaultUnit();
        const QString text = source->GetUnitName();
        // Kind 1000, and kind 0 with a special unit, go the custom way, which passes the unit's
        // text. Kind 0 with an ordinary unit takes the other branch, where the unit value is
        // passed and the text is not used.
        if (kind == 1000 || (kind == 0 && ZUnitRegistry::IsSpecialUnit(unit)))
            target->SetCustomGenericTypeAndUnit(kind, text, 0);
        else
            target->ChangeGenericTypeAndUnit(kind, unit, true, 0);
    }
    return true;
}

bool CalcSourceFormatValue(const QUuid& euid, double value, QString& text)
{
    const ZData::IDataSource* source = CalcSourceFind(euid);
    if (source == nullptr)
        return false;
    // A local formatter does the formatting, and text is written only when the source exists.
    ZNumberFormatter formatter = source->GetNumberFormatter();
    text = formatter.GetText(value);
    return true;
}

bool CalcSourceGetNumberFormat(const QUuid& euid, ZNumberFormatter& format)
{
    const ZData::IDataSource* source = CalcSourceFind(euid);
    if (source == nullptr)
        return false;
    format.CopyFormat(source->GetNumberFormatter());
    return true;
}

bool CalcSourceSetCalculationOption(int option, const QUuid& euid)
{
    ZData::ICalculationMeasurement* calculation = CalculationOf(euid);
    if (calculation == nullptr)
        return false;
    calculation->SetCalculationOption(option);
    return true;
}

// Builds the list of distinct columns in order of first appearance and turns each node it binds
// into an index into that list. For references to columns A, B, A without units, the list becomes
// A, B and the nodes store 0, 1, 0. The indices fit only the list filled by the same call, since
// every call clears it and counts from 0 again.
void CalcSourceCollectBindings(const CalcPointerList<CalcNode>& nodes, CalcBindingList& bindings)
{
    bindings.clear();
    ZDataRepository* repository = Repository();
    for (CalcNode* node : nodes) {
        CalcBinding entry;
        const CalcNode* unit = nullptr;
        if (node->type == CalcNodeType::Transform) {
            if (node->left.transform == nullptr)
                continue;
            entry.source = node->left.transform->GetSourceEuid();
        } else if (node->type == CalcNodeType::Reference && node->left.symbol) {
            entry.source = node->left.symbol->euid;
            unit = node->right.node;
        } else {
            continue;
        }
        // A skipped node keeps its valueState and storedValue, so it is not marked as bound.
        if (entry.source.isNull())
            continue;
        // The selectors hang in a chain: the reference's right node holds the unit, and that
        // node's right may hold the two integers that identify a run. The run is resolved only if
        // the repository finds a measurement for the source; otherwise entry.run keeps its initial
        // value.
        if (unit && unit->type == CalcNodeType::UnitSelector) {
            entry.unit = unit->left.integer;
            const CalcNode* group = unit->right.node;
            if (group && group->type == CalcNodeType::DataGroupSelector && repository &&
                repository->FindMeasurement(entry.source))
                entry.run =
                    repository->GetDataSetIdOfRun(entry.source, group->left.integer, group->right.integer);
        }
        // The search runs after unit and run are filled in, so that SameColumn compares the
        // complete entry. Entries are only appended, which keeps the positions already stored in
        // earlier nodes valid.
        std::size_t position = 0;
        while (position < bindings.size() && !bindings[position].SameColumn(entry))
            ++position;
        if (position == bindings.size())
            bindings.push_back(entry);
        node->valueState = CalcValueState::Bound;
        node->storedValue = double(position);
    }
}

// Looks at bits 0 to 7 only: 0x10 passes, 0x100 does not.
bool CheckIsTyped(quint32 t)
{
    return (t & 0xFF) != 0;
}

// Tests bits 16 to 23: 0x10000 passes, 0xFF00 does not.
bool CheckHasSecondByte(quint32 w)
{
    return (w & 0xFF0000) != 0;
}

// Bit 0x10 rules the word out even beside other low bits: 0x01 passes, 0x11 does not.
bool CheckIsTypedNotFlag10(quint32 w)
{
    return (w & 0xFF) != 0 && !(w & 0x10);
}

// Covers bits 9 to 11; the neighbours 0x100 and 0x1000 do not count.
bool CheckHasE00(quint32 w)
{
    return (w & 0xE00) != 0;
}

// Reads two different words: f for bits 9 to 12, one more than CheckHasE00, and t for 0x10 alone.
// The order of the arguments therefore matters.
bool CheckHas1E00Or10(quint32 f, quint32 t)
{
    return (f & 0x1E00) != 0 || (t & 0x10) != 0;
}

// Taken together, f counts through 0x1E01 and t through its whole low byte. With f 0x100 and t
// 0x100 the answer is false; t 0x02 alone makes it true.
bool CheckNeedsSource(quint32 f, quint32 t)
{
    return CheckHas1E00Or10(f, t) || (f & 0x1) != 0 || CheckIsTyped(t);
}

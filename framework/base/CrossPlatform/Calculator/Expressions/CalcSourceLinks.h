#pragma once

// The links between expressions and the data sources that show their
// results: calculated columns (1007) for expressions over data columns,
// immediate calculations (101) for single values, model ranges (1005) for
// generated ranges. These functions are the only place where the calculator
// calls the repository's source operations and the calculated sources'
// expression interface; they create, find, rename, re-bind and delete those
// sources and hand expressions to them. Beside them, the small predicates on
// a check result that several parts of the calculator share.
//
// Every operation answers false, 0 or null when the repository is missing or
// has no source for the EUID (or one of another kind); no query creates
// anything. GUI thread.

#include "Calculator/Tree/CalcPointerList.h"
#include "DataStore/Contracts/CalcBinding.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <memory>

struct CalcNode;
struct CalcSymbol;
class ZNumberFormatter;

namespace ZData {
class IDataSource;
}
namespace ZCalculationSupport {
class ICalculationExpression;
}

// Result kinds of CalcSourceResultKind.
namespace CalcResultKind {
enum Value : int
{
    None = 0,
    Immediate = 1,
    Calculation = 2,
    ModelRange = 3,
    AssignmentOffset = 3 // 4, 5, 6: the same for an assignment
};
} // namespace CalcResultKind

ZData::IDataSource* CalcSourceFind(const QUuid& euid);
// Restores a deleted source of the EUID; the source, or null.
ZData::IDataSource* CalcSourceRestore(const QUuid& euid);
bool CalcSourceCanRestore(const QUuid& euid);
// type := the source's type code; false without source.
bool CalcSourceTypeOf(const QUuid& euid, int& type);
// 1 immediate calculation, 2 calculation, 3 model range (+3 for an
// assignment); 0 for no source or another type.
int CalcSourceResultKind(const QUuid& euid, bool assignment);
// Whether the source is of the kind a check result asks for: with an untyped
// result (low byte of the flags 0) and a non-negative options byte, a
// user-entered column (option 0x2) or an immediate calculation; otherwise a
// calculation.
bool CalcSourceIsOfKind(const QUuid& euid, qint8 options, quint32 flags);
// False for no source or one that is not a measurement; else whether it is a
// model range.
bool CalcSourceIsModelRange(const ZData::IDataSource* source, bool& modelRange);
// flag := the source's calculation flag; the calculation measurement's
// property 13. 0 and false without source.
int CalcSourceQuery(const QUuid& euid, bool& flag);

// A new result source, not yet in the repository: a calculation for a typed
// result or one that defines an empty name (0x80), a model range (0x2), else
// an immediate calculation holding the root's cached constant. Null when the
// repository makes none.
std::unique_ptr<ZData::IDataSource> CalcSourceCreate(const QString& name, const CalcNode* root, quint32 flags,
                                                     quint32 sourceFlags);
// Hands a new source to the repository; euid := its EUID (null without
// source), which an assignment root's symbol takes too. The source as the
// repository holds it.
ZData::IDataSource* CalcSourceRegister(QUuid& euid, std::unique_ptr<ZData::IDataSource> source,
                                       CalcNode* root);
// Hands the expression to the source of the EUID (a calculation recalculates
// when asked); the source, or null for another type or no source.
ZData::IDataSource* CalcSourceAttachExpression(const QUuid& euid,
                                               ZCalculationSupport::ICalculationExpression* expression,
                                               bool recalculate);
// The source uses the expression (null: lets its expression go); a source
// given an expression without tree has no valid result.
void CalcSourceRefreshExpression(ZData::IDataSource* source,
                                 ZCalculationSupport::ICalculationExpression* expression);
// 1 when the source of the EUID has the symbol's name, 2 when the source of
// the symbol's own EUID has it, else 0.
int CalcSourceMatchAssignment(const QUuid& euid, const CalcSymbol* symbol);
bool CalcSourceRecalculate(const QUuid& euid);
bool CalcSourceModelRangeChanged(const QUuid& euid, ZCalculationSupport::ICalculationExpression* expression);
bool CalcSourceCalculationChanged(const QUuid& euid);
// Lets a calculated source's expression go, then deletes the source (keep:
// the repository keeps it for undo) with the sources that depend on it; the
// repository's answer, false for a null EUID.
bool CalcSourceDelete(const QUuid& euid, bool keep);
bool CalcSourceHasRuns(const QUuid& euid);
bool CalcSourceRename(const QUuid& euid, const QString& name);
// The calculated source of oldEuid hands its result to newEuid and lets its
// expression go; the new source takes the name unless keepName.
bool CalcSourceTransfer(const QUuid& oldEuid, const QUuid& newEuid, const QString& name, int option,
                        bool keepName);
bool CalcSourceCommonRecalculate(const QUuid& euid);
// The kind and unit settings of the source of the EUID go to the target.
bool CalcSourceCopySettings(const QUuid& euid, ZData::IDataSource* target);
bool CalcSourceFormatValue(const QUuid& euid, double value, QString& text);
bool CalcSourceGetNumberFormat(const QUuid& euid, ZNumberFormatter& format);
bool CalcSourceSetCalculationOption(int option, const QUuid& euid);
// The bindings of the references and transforms, in order: one entry per
// column, unit and run; each node is marked bound at its entry's position.
void CalcSourceCollectBindings(const CalcPointerList<CalcNode>& nodes, CalcBindingList& bindings);

// Check-result predicates (t: sourceFlags, f: flags, w: either).
bool CheckIsTyped(quint32 t);
bool CheckHasSecondByte(quint32 w);
bool CheckIsTypedNotFlag10(quint32 w);
bool CheckHasE00(quint32 w);
bool CheckHas1E00Or10(quint32 f, quint32 t);
bool CheckNeedsSource(quint32 f, quint32 t);

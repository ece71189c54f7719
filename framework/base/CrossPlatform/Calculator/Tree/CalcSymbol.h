#pragma once

// A name an expression can mention (variable, constant, data column, function,
// fit parameter, function parameter), its normalisation, and the chain of
// symbols its definition depends on.
//
// Ownership: a symbol owns its name, its dependency chain (the cells, never the
// symbols in them) and, for kinds 1-4 (unless it stands for a data source) and
// 13, its definition tree. Symbols live in tables (CalcSymbolTable) or are
// owned singly; they are not copied.

#include <QByteArray>
#include <QSet>
#include <QUuid>
#include <QtGlobal>

struct CalcNode;
struct CalcSymbol;
class CalcSymbolTable;
template <typename T> class CalcPointerList;

// Symbol kinds.
namespace CalcSymbolKind {
enum Value : qint32
{
    Undefined = 0,
    Parameter = 1,
    Constant = 2,
    Variable = 3,
    FitParameter = 4,
    ColumnReference = 5, // 5-11: data column references of the measurement kinds
    ModelRangeColumn = 6,
    SensorColumn = 7,
    TimeColumn = 8,
    CalculatedColumn = 9,
    UserEnteredColumn = 10,
    OtherColumn = 11,
    BuiltinFunction = 12,
    UserFunction = 13,
    TemporaryMark = 14
};
inline bool IsMeasurement(qint32 kind)
{
    return kind >= ColumnReference && kind <= OtherColumn;
}
} // namespace CalcSymbolKind

// One cell of a dependency chain or of a function's parameter list.
struct CalcSymbolCell
{
    CalcSymbol* symbol = nullptr;
    CalcSymbolCell* next = nullptr;
};

struct CalcSymbol
{
    explicit CalcSymbol(const QByteArray& symbolName) : name(symbolName) {}
    ~CalcSymbol(); // releases what the kind owns and the twin's back pointer
    CalcSymbol(const CalcSymbol&) = delete;
    CalcSymbol& operator=(const CalcSymbol&) = delete;

    qint32 kind = CalcSymbolKind::Undefined;
    qint32 scope = -1;
    // Quoting class of the name (ClassifyName): 0 plain, 1 or 2 shown in quotes.
    qint32 quoted = 0;
    QByteArray name;
    quint16 languageId = 0;
    // Non-zero for a symbol that stands for a data source (named with its
    // brackets); such a symbol does not own its definition.
    quint8 dataSourceName = 0;
    CalcSymbol* twin = nullptr;
    // Value of a constant or variable; the index of a fit parameter.
    double value = 0.0;
    // Definition tree of kinds 1-4 and 13.
    CalcNode* definition = nullptr;
    // Function id and argument count of a built-in function (kind 12).
    qint32 functionId = 0;
    // The function id of smooth().
    static constexpr qint32 kSmoothFunctionId = 49;
    qint32 argumentCount = 0;
    // Symbols this one's definition uses; the parameters of a user function.
    CalcSymbolCell* dependencies = nullptr;
    QUuid euid;
};

// A new symbol; null when memory runs out.
CalcSymbol* NewCalcSymbol(const QByteArray& name);
// Puts a symbol record back into the state of a new one with the name (its
// owned parts are released first).
void InitCalcSymbol(CalcSymbol* symbol, const QByteArray& name);
// Releases the symbol and everything its kind owns.
void ReleaseCalcSymbol(CalcSymbol* symbol);

// The name a text stands for: a double-quoted text without "_" loses its quotes
// (needsQuotes becomes the ClassifyName class of the inner text); a text with
// exactly one "_" followed only by ASCII digits turns those digits into
// subscript digits (x_12 -> x₁₂). False (and no name) when the text stays as it
// is; needsQuotes is then 1 for a text with a blank after its first character.
// `functions` (may be null) is the function table ClassifyName consults.
bool NormaliseName(const QByteArray& text, QByteArray& name, int& needsQuotes,
                   const CalcSymbolTable* functions = nullptr);

// Dependency chains.
bool AddDependency(CalcSymbol* symbol, CalcSymbol* other);
bool RemoveDependency(CalcSymbol* symbol, CalcSymbol* other);
// RemoveDependency for every symbol of the set (never the symbol itself).
void RemoveDependencies(CalcSymbol* symbol, const QSet<const CalcSymbol*>& others);
// With direct: whether other is in the symbol's own chain; otherwise whether it
// is reached through the chains (each symbol visited once, cycles end).
bool DependsOn(const CalcSymbol* symbol, const CalcSymbol* other, bool direct);
bool AnyDependsOn(const CalcPointerList<CalcSymbol>& list, const CalcSymbol* other, bool directOnly);
// The first dependency of the kind; for kind 5 the first of kinds 5-11.
CalcSymbol* FindDependencyOfKind(const CalcSymbol* symbol, qint32 kind);
// A new chain with the same symbols in the same order; null for an empty chain
// or when memory runs out.
CalcSymbolCell* CopyDependencies(const CalcSymbolCell* chain);
bool ChainEqualsList(const CalcSymbolCell* chain, const CalcPointerList<CalcSymbol>& list);
int ChainLength(const CalcSymbolCell* chain);
// Releases the cells, not the symbols.
void FreeChain(CalcSymbolCell* chain);

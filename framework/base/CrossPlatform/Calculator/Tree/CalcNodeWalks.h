#pragma once

// Walks over expression trees: rewriting calls of "neg", collecting nodes and
// symbols, counting call arguments, marking references to a changed or deleted
// symbol, the identities of bound nodes, and the display precision the literals
// of a tree ask for. All walks are depth-first, left before right, over the
// children a node owns; they never descend into the unit of a reference, and
// they are iterative, so trees of any depth are safe.

#include "Calculator/Tree/CalcPointerList.h"

#include <QUuid>
#include <QVector>
#include <QtGlobal>
#include <functional>

struct CalcNode;
struct CalcSymbol;
class ZNumberFormatter;

// Every BuiltinCall of "neg" becomes a UnaryMinus of its argument; under an
// ImplicitMultiply it is put in a new Parentheses first. Throws std::bad_alloc
// when that node cannot be made. Whether anything was rewritten.
bool RewriteNegCalls(CalcNode* root);

// Every node of the type, not below nodes of stopType (-1: none); whether any was found.
bool CollectNodesOfType(CalcNode* root, qint32 type, qint32 stopType, CalcPointerList<CalcNode>& nodes);
// The symbol of every Reference that has one, each once.
void CollectReferencedSymbols(const CalcNode* root, CalcPointerList<CalcSymbol>& symbols);
// References to data columns (symbol kinds 5-11) and Transform nodes that read a
// data set (all but the time-of transform); nothing below a collected node.
void CollectMeasurementsAndTransforms(CalcNode* root, CalcPointerList<CalcNode>& nodes);
// The arguments of a BuiltinCall or Transform (0 for other nodes and empty
// calls); the argument nodes in order when a list is given.
int CountCallArguments(const CalcNode* call, CalcPointerList<CalcNode>* arguments = nullptr);

// Every Reference to the symbol gets state 4 (deleted) or 2 (changed); with
// unbind its unit subtree is released and it keeps the symbol's name as text
// instead of the symbol. The nodes above a marked reference get state 0.
// Whether any reference was marked.
bool MarkSymbol(CalcNode* root, const CalcSymbol* symbol, bool deleted, bool unbind);
// MarkSymbol for every symbol of the set in one walk.
bool MarkSymbols(CalcNode* root, const QSet<const CalcSymbol*>& symbols, bool deleted, bool unbind);

// The identity each collected node refers to (the data set of a Transform,
// skipped when null; the EUID of a reference's symbol), each once; whether any.
bool CollectNodeIdentities(const CalcPointerList<CalcNode>& nodes, QVector<QUuid>& identities);
// Marks each node bound (state 3) with the binding index at the position of its
// identity; false when the vectors differ in length or an identity is missing.
bool MarkBoundNodes(const CalcPointerList<CalcNode>& nodes, const QVector<QUuid>& identities,
                    const QVector<int>& bindingIndexes);

// Every BuiltinCall of a column function for which a transform can be made
// becomes a Transform node with its call record (nested calls too); the number
// of calls turned.
int BindTransforms(CalcNode* root);
// Every Transform node becomes the BuiltinCall of its function again; its
// record and transform are released.
void UnbindTransforms(CalcNode* root);

// Raises the formatter's decimals to what the literals of the tree need, and
// to at least 3 fixed decimals when the tree computes (a division, a call, a
// power) a value that is not a stored whole number. `readSourceFormat` reads
// the number format of the data source behind a constant, variable or fit
// parameter (false when it has none). False when nothing could be measured.
bool CountSignificantDigits(
    const CalcNode* root, ZNumberFormatter& formatter,
    const std::function<bool(const CalcSymbol*, ZNumberFormatter&)>& readSourceFormat = {});

#pragma once

// Diagnostic views of expression trees: the calculator's debug print, an
// indented dump of a tree, and a walk that emits a tree into a tree-shaped sink
// (the parser's test view). Everything goes to the log at debug level.

#include <QByteArray>
#include <QString>

struct CalcNode;

// One line of the calculator's debug output; a positive level is an error and
// is prefixed with "<line>: error: ".
void CalcDebugPrint(int level, const QString& text, int lineNumber);

// The tree, one node per line, indented two spaces per level, with "L " or "R "
// before a child.
void DumpCalcNode(const CalcNode* root);
// The lines DumpCalcNode writes.
QString CalcNodeDumpText(const CalcNode* root);

// A tree-shaped receiver of CalcNodeToText.
class ICalcTreeSink
{
public:
    // Item kinds.
    enum Kind
    {
        Literal = 0,
        PrefixGroup = 1,
        Name = 2,
        Function = 3,
        Operator = 4,
        Structure = 5,
        DegreesLiteral = 6,
        AssignmentItem = 7
    };
    // Item states.
    enum State
    {
        InvalidState = 7,
        ConstantState = 8,
        UnboundState = 9
    };

    virtual ~ICalcTreeSink() = default;
    // A new item below the parent (null for the top); returns its handle.
    virtual void* AddItem(int depth, int kind, const QString& text, void* parent) = 0;
    virtual void SetState(void* item, int state) = 0;
};

// Emits the tree into the sink, each node as an item below its parent.
void CalcNodeToText(const CalcNode* root, ICalcTreeSink& sink);

// A UTF-8 copy of the text with the Latin-1 character in front.
QByteArray PrependChar(const QByteArray& text, char ch);

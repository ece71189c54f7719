#pragma once

// The outcome of parsing and checking one expression: its status code (0 and 1
// are acceptable), result kind, construct flags and the figures the evaluation
// needs, a constant value, and a short status text (the rejected character of a
// failed parse, or the name or function a status points at).

#include <QString>
#include <QtGlobal>

namespace CalcStatus {
enum Value : qint32
{
    Valid = 0,
    ValidWithUndefinedNames = 1,
    EmptyRightSide = 2,
    SyntaxError = 3,
    NoTree = 4,
    FunctionWithoutParenthesis = 5,
    CallOfNonFunction = 6,
    SeveralAssignments = 18,
    MisplacedAssignSign = 21,
    RangeWithOtherText = 29,
    UnterminatedQuotedName = 30,
    UnterminatedColumnName = 31,
    BadCharacter = 32,
    UnresolvedName = 33,
    UnclosedParenthesis = 34,
    UnopenedParenthesis = 35,
    UnclosedBracket = 36,
    UnopenedBracket = 37,
    UnclosedBrace = 38,
    UnopenedBrace = 39,
    OperatorWithoutLeftOperand = 40,
    OperatorsInARow = 41
};
} // namespace CalcStatus

// Construct flags the front end itself sets.
namespace CalcCheckFlags {
constexpr quint32 AssignedInOtherScope = 0x1000000; // the target moved into the current scope
constexpr quint32 EmptyNameDefined = 0x80;
} // namespace CalcCheckFlags

struct CalcCheckResult
{
    quint32 flags = 0;
    quint32 sourceFlags = 0;
    qint32 maxWindow = 0;
    qint32 lookBack = 0;
    qint32 lookAhead = 0;
    qint32 status = CalcStatus::NoTree;
    qint32 resultKind = 0;
    double value = 0.0;
    QString text;

    // Everything back to zero or empty, the status to the given code; the
    // look-back and look-ahead are kept.
    void Reset(qint32 newStatus = CalcStatus::SyntaxError)
    {
        flags = 0;
        sourceFlags = 0;
        maxWindow = 0;
        resultKind = 0;
        value = 0.0;
        status = newStatus;
        text.clear();
    }
    static bool IsStatusAcceptable(qint32 code) { return code == 0 || code == 1; }
};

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
    // Codes of the semantic checks.
    WrongArgumentCount = 7,
    BadArgument = 8,
    ArgumentNotNumber = 9,
    ArgumentNotMeasurement = 10,
    ArgumentNotNumberLiteral = 11,
    ArgumentNotIntegerAtLeast1 = 12,
    ArgumentNotIntegerAtLeast2 = 13,
    ArgumentNotOddIntegerAtLeast5 = 14,
    ArgumentNotMeasurementReference = 15,
    LiteralWithoutDigits = 16,
    LiteralSeparators = 17,
    SeveralAssignments = 18, // also an assignment inside an expression
    AssignmentToExperimentalConstant = 19,
    CircularReference = 20,
    MisplacedAssignSign = 21, // also a BadAssignment node
    RangeCountNotPositiveInteger = 22,
    RangeCountAgainstBounds = 23,
    RangeCountAgainstBoundsDown = 24,
    RangeMalformed = 25,
    RangeBoundWithoutValue = 26,
    RangeCountWithoutValue = 27,
    RangeDegreesMixed = 28,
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
    OperatorsInARow = 41,
    SeveralRunColumnsMixed = 42,
    MeasurementNotAllowed = 43,
    OutputSwitchCall = 44,
    OutputVoltageCall = 45,
    OutputStateCall = 46
};
} // namespace CalcStatus

// Construct flags of a check result.
namespace CalcCheckFlags {
constexpr quint32 AssignmentRoot = 0x1;
constexpr quint32 ModelRange = 0x2;
constexpr quint32 ReferenceRoot = 0x4;
constexpr quint32 AngleDependent = 0x8; // trigonometry on values that are not degree literals
constexpr quint32 ContinuousRange = 0x10;
constexpr quint32 UnboundedRange = 0x20;
constexpr quint32 CurrentRun = 0x40;
constexpr quint32 EmptyNameDefined = 0x80;
constexpr quint32 TransformCall = 0x100;
constexpr quint32 StatisticsOrPeaks = 0x200; // groups 3 and 6
constexpr quint32 History = 0x400 | 0x1000;  // groups 4 and 7
constexpr quint32 Smoothing = 0x800;
constexpr quint32 TwoPointWindow = 0x2000;
constexpr quint32 LookBack = 0x8000 | 0x10000; // previous and diff
constexpr quint32 OddDerivative = 0x30000;
constexpr quint32 EvenDerivative = 0x32000;
constexpr quint32 Filters = 0x40000; // groups 5, 6 and 7
constexpr quint32 UnitSelected = 0x100000;
constexpr quint32 DataGroupSelected = 0x200000;
constexpr quint32 AllDataGroupsSelected = 0x400000;
constexpr quint32 AssignedInOtherScope = 0x1000000; // the target moved into the current scope
constexpr quint32 Statistics = 0x2000000;           // group 3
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

#pragma once

// The built-in operators and functions of the expression language: one constant
// record per function id (0-64; 27 does not exist) with its name, arguments,
// family, result class and MathML entity, and the Greek letters identifiers
// may spell out. The tables never change.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Kinds of argument the semantic check expects.
namespace CalcArgumentKind {
enum Value : qint32
{
    None = 0,
    Number = 1,
    Measurement = 2,
    NumberOrMeasurement = 3,
    NumberLiteral = 4,
    IntegerAtLeast1 = 5,
    IntegerAtLeast2 = 6,
    OddIntegerAtLeast5 = 7, // smoothing windows: odd and at least 5
    MeasurementReference = 8
};
} // namespace CalcArgumentKind

struct CalcFunctionRecord
{
    qint32 id;
    qint32 group;
    qint32 argumentCount;
    qint32 argumentKinds[4];
    qint32 category;
    const char* name;
    const char* mathml; // empty when the name is written
};

class ZCalcFunctionTable
{
public:
    ZCalcFunctionTable() = delete;

    static constexpr int kFunctionCount = 64;
    static constexpr int kGreekLetterCount = 24;
    // The function id of "neg", which the calculation manager hides.
    static constexpr qint32 kNegId = 63;

    // By table index (0-63); the fixed answer outside the table in brackets.
    static const CalcFunctionRecord* RecordAt(int index);  // (null)
    static qint32 IdAt(int index);                         // (65)
    static qint32 GroupAt(int index);                      // (0)
    static bool IsTransformAt(int index);                  // group 2-8 (false)
    static qint32 ArgumentCountAt(int index);              // (0)
    static qint32 ArgumentKindAt(int index, int argument); // (0, also past the count)
    static qint32 CategoryAt(int index);                   // (0)

    // By function id.
    static int IndexOf(qint32 id); // 64 when absent
    static const CalcFunctionRecord* Find(qint32 id);
    static qint32 ArgumentCount(qint32 id);
    static bool IsTransform(qint32 id);
    // The table name; null when absent.
    static const char* Name(qint32 id);
    // The MathML entity, or the table name when it has none; null when absent.
    static const char* MathmlEntity(qint32 id);
    // The table entry whose name equals the text ignoring ASCII case; null when none.
    static const CalcFunctionRecord* FindByName(const QByteArray& name);

    // The message text of an argument kind as the semantic check reports it
    // ("number\n", "odd integer literal >= 5\n", ...); empty for an unknown kind.
    static QByteArray ArgumentKindText(qint32 kind);

    // The Greek letter an identifier spells out: the English name in its own case
    // gives the small letter, in any other case the capital; empty otherwise.
    static QByteArray GreekLetter(const QByteArray& name);
    static QByteArray GreekLetterName(int letter);
};

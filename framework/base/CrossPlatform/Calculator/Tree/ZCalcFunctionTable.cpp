/*
 * Answers lookups about the built-in functions from one constant array, and turns spelled-out
 * Greek names into letters. A lookup by function id first becomes a table index in IndexOf and
 * then uses the index accessors, which all fetch their record through the bounds check in
 * RecordAt. A lookup by name scans the records in order. Nothing here changes at run time, so the
 * returned record pointers stay valid. A new record needs kFunctionCount raised with it, and it
 * should keep the ascending id order that the fast path of IndexOf expects.
 */
#include "Calculator/Tree/ZCalcFunctionTable.h"

#include "Calculator/Parsing/CalcCharacters.h"

namespace {

// Id, group, argument count, argument kinds, category, name, MathML entity.
const CalcFunctionRecord kFunctions[ZCalcFunctionTable::kFunctionCount] = {
    {0, 1, 2, {3, 3, 0, 0}, 3, "+", ""},
    {1, 1, 2, {3, 3, 0, 0}, 3, "-", ""},
    {2, 1, 2, {3, 3, 0, 0}, 3, "*", ""},
    {3, 1, 2, {3, 3, 0, 0}, 3, "/", ""},
    {4, 1, 2, {3, 3, 0, 0}, 3, "<", "&lt;"},
    {5, 1, 2, {3, 3, 0, 0}, 3, ">", "&gt;"},
    {6, 1, 2, {3, 3, 0, 0}, 3, "<=", "&le;"},
    {7, 1, 2, {3, 3, 0, 0}, 3, ">=", "&GreaterEqual;"},
    {8, 1, 2, {3, 3, 0, 0}, 3, "==", "&equiv;"},
    {9, 1, 2, {3, 3, 0, 0}, 3, "<>", "&NotEqual;"},
    {10, 1, 2, {3, 3, 0, 0}, 3, "^", ""},
    {11, 1, 1, {3, 0, 0, 0}, 3, "sin", ""},
    {12, 1, 1, {3, 0, 0, 0}, 3, "cos", ""},
    {13, 1, 1, {3, 0, 0, 0}, 3, "tan", ""},
    {14, 1, 1, {3, 0, 0, 0}, 3, "arcsin", ""},
    {15, 1, 1, {3, 0, 0, 0}, 3, "arccos", ""},
    {16, 1, 1, {3, 0, 0, 0}, 3, "arctan", ""},
    {17, 1, 1, {3, 0, 0, 0}, 3, "exp", ""},
    {18, 1, 1, {3, 0, 0, 0}, 3, "10^", ""},
    {19, 1, 2, {3, 3, 0, 0}, 3, "pow", ""},
    {20, 1, 1, {3, 0, 0, 0}, 3, "^(-1)", ""},
    {21, 1, 1, {3, 0, 0, 0}, 3, "abs", ""},
    {22, 1, 1, {3, 0, 0, 0}, 3, "^2", ""},
    {23, 1, 1, {3, 0, 0, 0}, 3, "ln", ""},
    {24, 1, 1, {3, 0, 0, 0}, 3, "log", ""},
    {25, 1, 1, {3, 0, 0, 0}, 3, "sqrt", "&Sqrt;"},
    {26, 1, 1, {3, 0, 0, 0}, 3, "factorial", ""},
    {28, 1, 1, {3, 0, 0, 0}, 3, "not", "&not;"},
    {29, 1, 2, {3, 3, 0, 0}, 3, "and", "&and;"},
    {30, 1, 2, {3, 3, 0, 0}, 3, "or", "&or;"},
    {31, 1, 2, {3, 3, 0, 0}, 3, "xor", ""},
    {32, 1, 2, {3, 3, 0, 0}, 3, "nand", ""},
    {33, 1, 2, {3, 3, 0, 0}, 3, "nor", ""},
    {34, 3, 1, {2, 0, 0, 0}, 2, "min", ""},
    {35, 3, 1, {2, 0, 0, 0}, 2, "max", ""},
    {36, 3, 1, {2, 0, 0, 0}, 2, "avg", ""},
    {37, 3, 1, {2, 0, 0, 0}, 2, "stddev", ""},
    {38, 3, 1, {2, 0, 0, 0}, 2, "count", ""},
    {39, 3, 1, {2, 0, 0, 0}, 2, "sum", ""},
    {40, 4, 2, {2, 8, 0, 0}, 2, "integral", "&int;"},
    {41, 4, 3, {6, 2, 8, 0}, 2, "derivative", "&dd;"},
    {42, 3, 1, {2, 0, 0, 0}, 2, "first", ""},
    {43, 4, 2, {5, 2, 0, 0}, 2, "previous", ""},
    {44, 7, 4, {4, 4, 4, 2}, 1, "period", ""},
    {45, 7, 4, {4, 4, 4, 2}, 1, "amplitude", ""},
    {46, 6, 2, {4, 2, 0, 0}, 2, "peakamp", ""},
    {47, 2, 3, {4, 4, 2, 0}, 2, "limit", ""},
    {48, 5, 3, {4, 4, 2, 0}, 2, "filter", ""},
    {49, 8, 2, {7, 2, 0, 0}, 2, "smooth", ""},
    {50, 7, 2, {6, 2, 0, 0}, 2, "avgfilter", ""},
    {51, 6, 2, {4, 2, 0, 0}, 2, "chgfilter", ""},
    {52, 5, 2, {4, 2, 0, 0}, 2, "timefilter", ""},
    {53, 1, 0, {0, 0, 0, 0}, 1, "random", ""},
    {54, 1, 2, {3, 3, 0, 0}, 3, "mod", ""},
    {55, 2, 3, {4, 4, 2, 0}, 2, "inrange", ""},
    {56, 2, 1, {2, 0, 0, 0}, 2, "timeof", ""},
    {57, 5, 2, {5, 2, 0, 0}, 2, "valueAt", ""},
    {58, 5, 2, {5, 2, 0, 0}, 2, "timeAt", ""},
    {59, 5, 2, {2, 4, 0, 0}, 2, "timeAtValue", ""},
    {60, 0, 1, {3, 0, 0, 0}, 3, "outputswitch", ""},
    {61, 0, 1, {3, 0, 0, 0}, 3, "outputvoltage", ""},
    {62, 0, 3, {1, 1, 3, 0}, 3, "outputstate", ""},
    {63, 0, 1, {3, 0, 0, 0}, 3, "neg", ""},
    {64, 4, 2, {5, 2, 0, 0}, 2, "diff", ""},
};

// The order is that of the alphabet, because GreekOffset turns the position into a distance from
// alpha. The names must stay in lower case: an exact match is what selects the small letter in
// GreekLetter.
const char* const kGreekNames[ZCalcFunctionTable::kGreekLetterCount] = {
    "alpha", "beta",  "gamma",  "delta",   "epsilon", "zeta", "eta",     "theta",
    "iota",  "kappa", "lambda", "mu",      "nu",      "xi",   "omicron", "pi",
    "rho",   "sigma", "tau",    "upsilon", "phi",     "chi",  "psi",     "omega"};

// Letter number to its offset from alpha: final sigma (and the unused capital
// U+03A2) are skipped from sigma on.
char32_t GreekOffset(int letter)
{
    // Positions 0 to 16, alpha to rho, are used unchanged. Sigma at 17 becomes 18, so U+03B1 + 18
    // gives U+03C3, and omega at 23 becomes 24, which gives U+03C9.
    return char32_t(letter < 17 ? letter : letter + 1);
}

bool EqualsIgnoringAsciiCase(const QByteArray& a, const char* b)
{
    // The size test is needed because qstricmp stops at a zero byte: a name holding "sin", a zero
    // byte and more text would otherwise equal "sin".
    return qstricmp(a.constData(), b) == 0 && a.size() == int(qstrlen(b));
}

} // namespace

const CalcFunctionRecord* ZCalcFunctionTable::RecordAt(int index)
{
    return index >= 0 && index < kFunctionCount ? &kFunctions[index] : nullptr;
}

qint32 ZCalcFunctionTable::IdAt(int index)
{
    const CalcFunctionRecord* record = RecordAt(index);
    // The highest id in the table is 64, so 65 cannot be mistaken for a function.
    return record ? record->id : 65;
}

qint32 ZCalcFunctionTable::GroupAt(int index)
{
    const CalcFunctionRecord* record = RecordAt(index);
    return record ? record->group : 0;
}

bool ZCalcFunctionTable::IsTransformAt(int index)
{
    const qint32 group = GroupAt(index);
    // Groups 0 and 1 are left out: sin in group 1 gives false, sum in group 3 gives true. An index
    // outside the table arrives as group 0 and so gives false too.
    return group >= 2 && group <= 8;
}

qint32 ZCalcFunctionTable::ArgumentCountAt(int index)
{
    const CalcFunctionRecord* record = RecordAt(index);
    return record ? record->argumentCount : 0;
}

qint32 ZCalcFunctionTable::ArgumentKindAt(int index, int argument)
{
    const CalcFunctionRecord* record = RecordAt(index);
    // The limit is the record's own count, not the four slots of the array. For sin, argument 1
    // already gives 0. No record counts more than 4 arguments, so the read below stays inside
    // argumentKinds.
    if (record == nullptr || argument < 0 || argument >= record->argumentCount)
        return 0;
    return record->argumentKinds[argument];
}

qint32 ZCalcFunctionTable::CategoryAt(int index)
{
    const CalcFunctionRecord* record = RecordAt(index);
    return record ? record->category : 0;
}

int ZCalcFunctionTable::IndexOf(qint32 id)
{
    // The table runs in ascending id order without id 27: the index is found
    // directly (the evaluator asks for every call of every row).
    const int direct = id < 27 ? id : id - 1;
    // Id 40 is found at index 39 and id 64 at index 63. Id 27 leads to index 26, which holds id
    // 26, so the comparison of ids fails and the scan below decides.
    if (direct >= 0 && direct < kFunctionCount && kFunctions[direct].id == id)
        return direct;
    // This fallback still finds a record placed out of order. An id that is not in the table costs
    // a full pass.
    for (int i = 0; i < kFunctionCount; ++i) {
        if (kFunctions[i].id == id)
            return i;
    }
    // One past the last index: RecordAt answers null for it, so the functions that take an id need
    // no test of their own for an absent one.
    return kFunctionCount;
}

const CalcFunctionRecord* ZCalcFunctionTable::Find(qint32 id)
{
    return RecordAt(IndexOf(id));
}

qint32 ZCalcFunctionTable::ArgumentCount(qint32 id)
{
    // An absent id gives 0, and so does random (id 53), which takes no arguments. Use Find to tell
    // the two apart.
    return ArgumentCountAt(IndexOf(id));
}

bool ZCalcFunctionTable::IsTransform(qint32 id)
{
    return IsTransformAt(IndexOf(id));
}

const char* ZCalcFunctionTable::Name(qint32 id)
{
    const CalcFunctionRecord* record = Find(id);
    return record ? record->name : nullptr;
}

const char* ZCalcFunctionTable::MathmlEntity(qint32 id)
{
    const CalcFunctionRecord* record = Find(id);
    if (record == nullptr)
        return nullptr;
    // The id of "<=" gives "&le;", while sin has an empty entity and gives "sin". Both are string
    // literals, so the caller must not free them.
    return record->mathml[0] != '\0' ? record->mathml : record->name;
}

const CalcFunctionRecord* ZCalcFunctionTable::FindByName(const QByteArray& name)
{
    for (const CalcFunctionRecord& record : kFunctions) {
        // The whole name has to match: "TIMEAT" finds timeAt (id 58) and is not taken for the
        // start of timeAtValue (id 59).
        if (EqualsIgnoringAsciiCase(name, record.name))
            return &record;
    }
    return nullptr;
}

QByteArray ZCalcFunctionTable::ArgumentKindText(qint32 kind)
{
    // The texts bring their own line end, and two of them also start with a space, so a caller
    // that joins them must not add another line end.
    switch (kind) {
    case CalcArgumentKind::None:
        return QByteArrayLiteral("no parameter\n");
    case CalcArgumentKind::Number:
        return QByteArrayLiteral("number\n");
    case CalcArgumentKind::Measurement:
        return QByteArrayLiteral("measurement\n");
    case CalcArgumentKind::NumberOrMeasurement:
        return QByteArrayLiteral(" both allowed\n");
    case CalcArgumentKind::NumberLiteral:
        return QByteArrayLiteral("number literal\n");
    case CalcArgumentKind::IntegerAtLeast1:
        return QByteArrayLiteral("integer literal >= 1\n");
    case CalcArgumentKind::IntegerAtLeast2:
        return QByteArrayLiteral("integer literal >= 2\n");
    case CalcArgumentKind::OddIntegerAtLeast5:
        return QByteArrayLiteral("odd integer literal >= 5\n");
    case CalcArgumentKind::MeasurementReference:
        return QByteArrayLiteral(" measurement ref only\n");
    default:
        return QByteArray();
    }
}

QByteArray ZCalcFunctionTable::GreekLetter(const QByteArray& name)
{
    for (int letter = 0; letter < kGreekLetterCount; ++letter) {
        // The exact comparison has to come first, because the second one also accepts the
        // lower-case spelling and would make it a capital. "alpha" gives U+03B1, while "Alpha" and
        // "ALPHA" both give U+0391.
        if (name == kGreekNames[letter])
            return CalcCharacters::Encode(0x03B1 + GreekOffset(letter));
        if (EqualsIgnoringAsciiCase(name, kGreekNames[letter]))
            return CalcCharacters::Encode(0x0391 + GreekOffset(letter));
    }
    return QByteArray();
}

QByteArray ZCalcFunctionTable::GreekLetterName(int letter)
{
    // Letter 0 gives "alpha" and letter 23 "omega"; any other number gives an empty array, not an
    // error.
    return letter >= 0 && letter < kGreekLetterCount ? QByteArray(kGreekNames[letter]) : QByteArray();
}

/*
 * Turns the text of MathML attributes into pixel lengths, fonts, variant bits, alignment and frame
 * kinds, and characters. A reader with an ok argument reports success or failure through it and
 * still returns a usable fallback, so callers may ignore the flag. Computed lengths end in
 * clampLength. The two font readers try one notation after another, points before pixel lengths,
 * relying on the flags of the smaller readers. Column, row and frame readers pick their word from
 * a space-separated list through listAttributeItem. Nothing is remembered between calls.
 */
#include "MmlAttributeValues.h"

#include "MmlScreenMetrics.h"

#include <QtGlobal>

#include <cmath>

namespace MmlAttributeValues {

namespace {

// Pairs a space name with its width as a fraction of an em. The factors rise in steps of one
// eighteenth, so thickmathspace is 5/18 em: with an em of 20 pixels that is 5.56, cut to 5.
struct NamedSpace
{
    const char* name;
    float factor; // in em
};

const NamedSpace kNamedSpaces[] = {
    {"veryverythinmathspace", 0.0555556f}, {"verythinmathspace", 0.111111f},
    {"thinmathspace", 0.166667f},          {"mediummathspace", 0.222222f},
    {"thickmathspace", 0.277778f},         {"verythickmathspace", 0.333333f},
    {"veryverythickmathspace", 0.388889f},
};

// Ties a variant name to the union of its Mml::MathVariant bits, so bold-italic is 0x01 | 0x02 =
// 0x03. Names are compared whole, so the order of the table does not matter.
struct MathVariantName
{
    const char* name;
    int bits;
};

const MathVariantName kMathVariants[] = {
    {"normal", Mml::NormalMV},
    {"bold", Mml::BoldMV},
    {"italic", Mml::ItalicMV},
    {"bold-italic", Mml::BoldMV | Mml::ItalicMV},
    {"double-struck", Mml::DoubleStruckMV},
    {"bold-fraktur", Mml::BoldMV | Mml::FrakturMV},
    {"script", Mml::ScriptMV},
    {"bold-script", Mml::BoldMV | Mml::ScriptMV},
    {"fraktur", Mml::FrakturMV},
    {"sans-serif", Mml::SansSerifMV},
    {"bold-sans-serif", Mml::BoldMV | Mml::SansSerifMV},
    {"sans-serif-italic", Mml::SansSerifMV | Mml::ItalicMV},
    {"sans-serif-bold-italic", Mml::SansSerifMV | Mml::BoldMV | Mml::ItalicMV},
    {"monospace", Mml::MonospaceMV},
};

// Lets callers pass a null ok when they only want the fallback value.
void setOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

QByteArray latin(const QString& text)
{
    return text.toLatin1();
}

// A non-negative single precision number, or false.
bool readNonNegative(const QString& text, float& value)
{
    bool ok = false;
    value = text.toFloat(&ok);
    // A NaN also fails this comparison, so it is refused along with negative numbers.
    return ok && value >= 0.0f;
}

// A length with a unit: the number before the unit times the unit's size,
// or a warning naming the value less its unit and failure.
int unitLength(const QString& number, double unitSize, const char* unit, bool* ok)
{
    // The unit size is already in pixels: "1.5em" with an em of 12 arrives as "1.5" and 12 and
    // gives 18. A bare unit such as "em" leaves an empty number, which does not parse and fails.
    float factor = 0.0f;
    if (!readNonNegative(number, factor)) {
        qWarning("interpretSpacing(): could not parse \"%s%s\"", latin(number).constData(), unit);
        setOk(ok, false);
        return 0;
    }
    setOk(ok, true);
    return clampLength(double(factor) * unitSize);
}

// A font size set from an attribute, kept within what a font can be made at.
int fontSize(int size)
{
    // Caps the top only. Callers check that the size is above zero first, because QFont does not
    // accept a point or pixel size of zero or less.
    return qMin(size, kMaxFontSize);
}

} // namespace

// Converts to int by dropping the fraction (2.9 becomes 2, -2.9 becomes -2) and holds the result
// within kMaxLength either way. The limits must be applied before the cast, since converting a
// double that int cannot hold is undefined.
int clampLength(double pixels)
{
    // NaN needs its own test: both comparisons below are false for it, so it would otherwise reach
    // the cast.
    if (std::isnan(pixels))
        return 0;
    if (pixels > kMaxLength)
        return kMaxLength;
    if (pixels < -kMaxLength)
        return -kMaxLength;
    return int(pixels);
}

// Tries the fixed words, then the named spaces, then a number with a unit, then a bare number
// taken as pixels. Matching is case-sensitive, and negative numbers are refused.
int interpretSpacing(const QString& value, int em, int ex, bool* ok)
{
    // The words must be tested before the units: "thin" ends in "in" and would otherwise be read
    // as inches with the number "th".
    if (value == QLatin1String("thin")) {
        setOk(ok, true);
        return 1;
    }
    if (value == QLatin1String("medium")) {
        setOk(ok, true);
        return 2;
    }
    if (value == QLatin1String("thick")) {
        setOk(ok, true);
        return 3;
    }
    for (const NamedSpace& space : kNamedSpaces) {
        if (value == QLatin1String(space.name)) {
            setOk(ok, true);
            return clampLength(double(em * space.factor));
        }
    }
    const double pixelsPerMillimetre = MmlScreenMetrics::pixelsPerMillimetre();
    // Each unit name has two characters, which the loop below counts on when it cuts the suffix
    // off. A unit added here with another length would need that changed.
    const struct
    {
        const char* unit;
        double size;
    } units[] = {
        {"em", double(em)},
        {"ex", double(ex)},
        {"cm", 10.0 * pixelsPerMillimetre},
        {"mm", pixelsPerMillimetre},
        {"in", 25.4 * pixelsPerMillimetre},
        {"px", 1.0},
    };
    // A matching suffix settles the result: if the number before it is bad, the value fails here
    // and is not retried as plain pixels.
    for (const auto& unit : units) {
        if (value.endsWith(QLatin1String(unit.unit)))
            return unitLength(value.left(value.size() - 2), unit.size, unit.unit, ok);
    }
    float pixels = 0.0f;
    if (!readNonNegative(value, pixels)) {
        qWarning("interpretSpacing(): could not parse \"%s\"", latin(value).constData());
        setOk(ok, false);
        return 0;
    }
    setOk(ok, true);
    return clampLength(pixels);
}

int interpretPercentSpacing(const QString& value, int base, bool* ok)
{
    // A missing percent sign fails without a warning, so interpretDepreciatedFontAttr can go on to
    // try the value as a length.
    if (!value.endsWith(QLatin1Char('%'))) {
        setOk(ok, false);
        return 0;
    }
    const QString number = value.left(value.size() - 1);
    float factor = 0.0f;
    if (!readNonNegative(number, factor)) {
        qWarning("interpretPercentSpacing(): could not parse \"%s%%\"", latin(number).constData());
        setOk(ok, false);
        return 0;
    }
    setOk(ok, true);
    // "150%" of a base of 12 gives 18. A negative base gives a negative result, which the caller
    // has to check for.
    return clampLength(double(base) * double(factor) / 100.0);
}

int interpretPointSize(const QString& value, bool* ok)
{
    // Other notations fail quietly here because both font readers use this as their first attempt;
    // only a value that does end in "pt" is worth a warning.
    if (!value.endsWith(QLatin1String("pt"))) {
        setOk(ok, false);
        return 0;
    }
    const QString number = value.left(value.size() - 2);
    bool read = false;
    const float size = number.toFloat(&read);
    // Fractions are dropped before the test for zero, so "10.9pt" gives 10 while "0.5pt" becomes 0
    // and is refused.
    const int points = read ? clampLength(double(size)) : 0;
    if (points <= 0) {
        qWarning("interpretPointSize(): could not parse \"%spt\"", latin(number).constData());
        setOk(ok, false);
        return 0;
    }
    setOk(ok, true);
    return points;
}

int interpretMathVariant(const QString& value, bool* ok)
{
    for (const MathVariantName& variant : kMathVariants) {
        if (value == QLatin1String(variant.name)) {
            setOk(ok, true);
            return variant.bits;
        }
    }
    qWarning("interpretMathVariant(): could not parse value: \"%s\"", latin(value).constData());
    setOk(ok, false);
    // The fallback 0 equals Mml::NormalMV, so only ok tells a failure from "normal".
    return 0;
}

// Works on its own copy of the font and returns it, unchanged where the value gives no usable
// size. A size that reads as zero, such as "0px", still counts as success.
QFont interpretMathSize(const QString& value, QFont font, int em, int ex, bool* ok)
{
    setOk(ok, true);
    if (value == QLatin1String("small") || value == QLatin1String("big")) {
        const double factor = value == QLatin1String("small") ? 0.7 : 1.5;
        // From 12 points, "small" gives 8 (8.4 cut) and "big" gives 18. A font sized in pixels
        // reports a point size of -1, which yields 0 or -1 here, so the check below leaves it as
        // it is.
        const int size = int(font.pointSize() * factor);
        if (size > 0)
            font.setPointSize(fontSize(size));
        return font;
    }
    if (value == QLatin1String("normal"))
        return font;

    bool read = false;
    const int points = interpretPointSize(value, &read);
    if (read) {
        font.setPointSize(fontSize(points));
        return font;
    }
    const int pixels = interpretSpacing(value, em, ex, &read);
    if (read) {
        if (pixels > 0)
            font.setPixelSize(fontSize(pixels));
        return font;
    }
    qWarning("interpretMathSize(): could not parse mathsize \"%s\"", latin(value).constData());
    setOk(ok, false);
    return font;
}

// Applies the font attributes independently, so one that cannot be read leaves its part of the
// font alone and the others still take effect. There is no ok argument; failures show only as
// warnings.
QFont interpretDepreciatedFontAttr(const MmlAttributeMap& attributes, QFont font, int em, int ex)
{
    const auto size = attributes.constFind(QStringLiteral("fontsize"));
    if (size != attributes.constEnd()) {
        bool read = false;
        const int points = interpretPointSize(*size, &read);
        if (read) {
            font.setPointSize(fontSize(points));
        } else {
            // The percentage is of the current point size: "150%" on a 12 point font sets 18. For
            // a font sized in pixels the base is -1, the result is not positive, and the size
            // stays.
            const int percent = interpretPercentSpacing(*size, font.pointSize(), &read);
            if (read) {
                if (percent > 0)
                    font.setPointSize(fontSize(percent));
            } else {
                // Last attempt, so a value in no known notation gets its warning from
                // interpretSpacing.
                const int pixels = interpretSpacing(*size, em, ex, &read);
                if (read && pixels > 0)
                    font.setPixelSize(fontSize(pixels));
            }
        }
    }

    const auto weight = attributes.constFind(QStringLiteral("fontweight"));
    if (weight != attributes.constEnd()) {
        if (*weight == QLatin1String("normal"))
            font.setWeight(QFont::Normal);
        else if (*weight == QLatin1String("bold"))
            font.setWeight(QFont::Bold);
        else
            qWarning("interpretDepreciatedFontAttr(): could not parse fontweight \"%s\"",
                     latin(*weight).constData());
    }

    const auto style = attributes.constFind(QStringLiteral("fontstyle"));
    if (style != attributes.constEnd()) {
        if (*style == QLatin1String("normal"))
            font.setItalic(false);
        else if (*style == QLatin1String("italic"))
            font.setItalic(true);
        else
            qWarning("interpretDepreciatedFontAttr(): could not parse fontstyle \"%s\"",
                     latin(*style).constData());
    }

    const auto family = attributes.constFind(QStringLiteral("fontfamily"));
    if (family != attributes.constEnd())
        font.setFamily(*family);
    return font;
}

Mml::FormType interpretForm(const QString& value, bool* ok)
{
    setOk(ok, true);
    if (value == QLatin1String("prefix"))
        return Mml::PrefixForm;
    if (value == QLatin1String("infix"))
        return Mml::InfixForm;
    if (value == QLatin1String("postfix"))
        return Mml::PostfixForm;
    qWarning("interpretForm(): could not parse value \"%s\"", latin(value).constData());
    setOk(ok, false);
    // Infix doubles as the fallback, so a caller that must notice a bad value has to look at ok.
    return Mml::InfixForm;
}

// Reads the entry for one column; columns past the end of the list use its last entry. An unknown
// word gives centre alignment.
Mml::ColAlign interpretColAlign(const QString& list, int index, bool* ok)
{
    const QString value = listAttributeItem(list, index);
    setOk(ok, true);
    if (value == QLatin1String("left"))
        return Mml::ColAlignLeft;
    if (value == QLatin1String("right"))
        return Mml::ColAlignRight;
    if (value == QLatin1String("center"))
        return Mml::ColAlignCenter;
    qWarning("interpretColAlign(): could not parse value \"%s\"", latin(value).constData());
    setOk(ok, false);
    return Mml::ColAlignCenter;
}

Mml::RowAlign interpretRowAlign(const QString& list, int index, bool* ok)
{
    const QString value = listAttributeItem(list, index);
    setOk(ok, true);
    if (value == QLatin1String("top"))
        return Mml::RowAlignTop;
    if (value == QLatin1String("center"))
        return Mml::RowAlignCenter;
    if (value == QLatin1String("bottom"))
        return Mml::RowAlignBottom;
    if (value == QLatin1String("baseline"))
        return Mml::RowAlignBaseline;
    if (value == QLatin1String("axis"))
        return Mml::RowAlignAxis;
    qWarning("interpretRowAlign(): could not parse value \"%s\"", latin(value).constData());
    setOk(ok, false);
    // Unlike columns, which fall back to the centre, rows fall back to the axis.
    return Mml::RowAlignAxis;
}

Mml::FrameType interpretFrameType(const QString& list, int index, bool* ok)
{
    const QString value = listAttributeItem(list, index);
    setOk(ok, true);
    if (value == QLatin1String("none"))
        return Mml::FrameNone;
    if (value == QLatin1String("solid"))
        return Mml::FrameSolid;
    if (value == QLatin1String("dashed"))
        return Mml::FrameDashed;
    qWarning("interpretFrameType(): could not parse value \"%s\"", latin(value).constData());
    setOk(ok, false);
    return Mml::FrameNone;
}

// Expects two lengths, horizontal then vertical, parted by exactly one space; a doubled space
// makes a third, empty item and the list is refused.
Mml::FrameSpacing interpretFrameSpacing(const QString& list, int em, int ex, bool* ok)
{
    const QStringList items = list.split(QLatin1Char(' '));
    if (items.size() != 2) {
        qWarning("interpretFrameSpacing: could not parse value \"%s\"", latin(list).constData());
        setOk(ok, false);
        // The fallback spacing is 0.4 em by 0.5 ex: an em of 10 and an ex of 6 give 4 by 3.
        return Mml::FrameSpacing(int(0.4 * em), int(0.5 * ex));
    }
    bool horizontalRead = false;
    bool verticalRead = false;
    const Mml::FrameSpacing spacing(interpretSpacing(items[0], em, ex, &horizontalRead),
                                    interpretSpacing(items[1], em, ex, &verticalRead));
    // If only one length reads, ok is false, but the pair still carries the good length with 0 for
    // the other.
    setOk(ok, horizontalRead && verticalRead);
    return spacing;
}

QString listAttributeItem(const QString& list, int index)
{
    const QVector<QStringRef> items = list.splitRef(QLatin1Char(' '));
    if (index < 0)
        index = 0;
    // Splitting yields at least one item even for an empty list, so the index is valid. With "left
    // right", index 5 gives "right". Doubled spaces produce empty items that count as positions.
    return items[qMin(index, items.size() - 1)].toString();
}

// Decodes a run of numeric character references and nothing else: plain text or a named entity
// anywhere makes the whole result empty, dropping characters already decoded. An empty literal
// gives an empty string as well.
QString decodeEntityValue(const QString& literal)
{
    QString result;
    QStringRef rest(&literal);
    while (!rest.isEmpty()) {
        bool good = rest.startsWith(QLatin1String("&#"));
        int end = -1;
        if (good) {
            end = rest.indexOf(QLatin1Char(';'), 2);
            // Covers both a missing semicolon (-1) and one directly after "&#" (2), which would
            // leave no digits.
            good = end > 2;
        }
        if (good) {
            const QStringRef code = rest.mid(2, end - 2);
            bool read = false;
            // Hexadecimal needs a lower-case x. For "&#x2212;" the semicolon is at 7, the code is
            // "x2212", and reading resumes at 8. Each reference must fit 16 bits, so a character
            // above 65535 can only be given as two surrogate references.
            const ushort value = code.startsWith(QLatin1Char('x')) ? code.mid(1).toUShort(&read, 16)
                                                                   : code.toUShort(&read, 10);
            good = read;
            if (good) {
                result.append(QChar(value));
                rest = rest.mid(end + 1);
            }
        }
        if (!good) {
            qWarning("%s",
                     ("decodeEntityValue(): bad entity literal: \"" + rest.toLatin1() + '"').constData());
            return QString();
        }
    }
    return result;
}

} // namespace MmlAttributeValues

/*
 * Turns the raw texts of a datasheet into the forms a datasheet set uses: a number freed of small
 * decimal noise, a tag made from a display name, and the tag of a unit. The three functions are
 * independent of each other. Numbers are read and written in the C locale, and unit texts are
 * found through an index built once from the row table.
 */
#include "Datasheets/RawDatasheetText.h"

#include <QChar>
#include <QHash>
#include <QLocale>

#include <cmath>

namespace {

// One step of the fifth decimal.
constexpr double kLastDecimal = 0.00001;

// The C locale keeps the decimal point whatever the user's language is, which the digit test and
// the parsing in RoundRawDatasheetValue depend on.
QString FormatFixed(double value, int decimals)
{
    return QLocale::c().toString(value, 'f', decimals);
}

// Blanks around the number are ignored. Text that is not a number, and infinity or NaN, give 0.
double ParseNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// One spelling of a unit and the tag it stands for. Several rows may share a tag, as
// "ft/s/s"-style variants need a row each.
struct UnitRow
{
    const char16_t* text;
    const char16_t* tag;
};

// Searched in this order; the first row whose text or tag equals the unit
// (without case) wins. The degree and micro signs arrive as themselves (a
// sensor stores them as single Latin-1 bytes); the U+FFFD rows match texts of
// older imports, which decoded those bytes as UTF-8 and so could not tell a
// degree from a micro sign.
const UnitRow kUnitRows[] = {
    {u"\u00B0", u"Deg"},
    {u"\u00B0C", u"DegC"},
    {u"\u00B0F", u"DegF"},
    {u"\u00B5C", u"uC"},
    {u"\u00B5F", u"uF"},
    {u"\u00B5S/cm", u"uSpcm"},
    {u"\u00B5W/m^2", u"uWpm2"},
    {u"\u00B5s", u"us"},
    {u"", u"Unitless"},
    {u"A", u"A"},
    {u"Beats/Min", u"BeatsPerMin"},
    {u"bpm", u"BeatsPerMin"},
    {u"Breath/Min", u"BreathPerMin"},
    {u"C", u"C"},
    {u"Counts/Sample", u"CountsPerSample"},
    {u"\uFFFD", u"Deg"},
    {u"\uFFFDC", u"DegC"},
    {u"\uFFFDF", u"DegF"},
    {u"Deg C", u"DegC"},
    {u"Deg F", u"DegF"},
    {u"F", u"F"},
    {u"Hz", u"Hz"},
    {u"J", u"J"},
    {u"J*s", u"Js"},
    {u"K", u"K"},
    {u"liters", u"L"},
    {u"liters/sec", u"Lps"},
    {u"\uFFFDC", u"MicroC"},
    {u"N", u"N"},
    {u"NTU", u"NTU"},
    {u"Nm", u"Nm"},
    {u"N/m^2", u"Nm2"},
    {u"N/m\u00B2", u"Nm\u00B2"},
    {u"% max", u"Percentmax"},
    {u"% of scale max", u"Percentofscalemax"},
    {u"V", u"V"},
    {u"Volts", u"V"},
    {u"W", u"W"},
    {u"Ws", u"Ws"},
    {u"atm", u"atm"},
    {u"cfm", u"cfm"},
    {u"cm", u"cm"},
    {u"counts", u"counts"},
    {u"dBA", u"dBA"},
    {u"dBC", u"dBC"},
    {u"days", u"days"},
    {u"deg", u"deg"},
    {u"deg/s", u"degps"},
    {u"deg/s/s", u"degps2"},
    {u"deg/s^2", u"degps2"},
    {u"drops", u"drops"},
    {u"eV", u"eV"},
    {u"eV*s", u"eVs"},
    {u"feet", u"feet"},
    {u"ft/s", u"fps"},
    {u"ft", u"ft"},
    {u"cubic feet", u"ft3"},
    {u"ft^3", u"ft3"},
    {u"gauss", u"gauss"},
    {u"g/m^3", u"gpm3"},
    {u"g", u"grav"},
    {u"hPa", u"hPa"},
    {u"hr", u"hours"},
    {u"in", u"in"},
    {u"in Hg", u"inHg"},
    {u"kPa", u"kPa"},
    {u"kWh", u"kWh"},
    {u"kg", u"kg"},
    {u"knots", u"knots"},
    {u"km/hr", u"kph"},
    {u"k/hr", u"kph"},
    {u"lb", u"lbs"},
    {u"lux", u"lux"},
    {u"m", u"m"},
    {u"mA", u"mA"},
    {u"mBar", u"mBar"},
    {u"mF", u"mF"},
    {u"mL", u"mL"},
    {u"mV", u"mV"},
    {u"mg/L", u"mgpL"},
    {u"mil", u"mil"},
    {u"mils", u"mil"},
    {u"min", u"minutes"},
    {u"mm", u"mm"},
    {u"mmHg", u"mmHg"},
    {u"mm Hg", u"mmHg"},
    {u"mph", u"mph"},
    {u"m/s", u"mps"},
    {u"ms", u"ms"},
    {u"m/s/s", u"ms2"},
    {u"m/s^2", u"ms2"},
    {u"mT", u"mtesla"},
    {u"nC", u"nC"},
    {u"nF", u"nF"},
    {u"o.d.", u"od"},
    {u"pF", u"pF"},
    {u"%", u"percent"},
    {u"pounds", u"lbs"},
    {u"ppm", u"ppm"},
    {u"ppt", u"ppt"},
    {u"psi", u"psi"},
    {u"Pulses", u"pulses"},
    {u"rad", u"rad"},
    {u"rad/s", u"radps"},
    {u"rad/s/s", u"radps2"},
    {u"rad/s^2", u"radps2"},
    {u"respirations/min", u"respirationsmin"},
    {u"s", u"s"},
    {u"T", u"tesla"},
    {u"torr", u"torr"},
    {u"\uFFFDC", u"uC"},
    {u"\uFFFDF", u"uF"},
    {u"\uFFFDS/cm", u"uSpcm"},
    {u"\uFFFDW/m^2", u"uWpm2"},
    {u"us", u"us"},
    {u"W/m^2", u"wpm2"},
};
static_assert(sizeof(kUnitRows) / sizeof(kUnitRows[0]) == 116, "the unit table has 116 rows");

// The text with each character case-folded, as a case-insensitive compare
// sees it.
QString FoldedUnitKey(const QString& text)
{
    // Table keys and searched texts must both pass through here. Folding does more than lower the
    // case: the micro sign U+00B5 becomes the Greek letter U+03BC, so a key folded on one side
    // only would not be found.
    QString folded = text;
    for (QChar& c : folded)
        c = c.toCaseFolded();
    return folded;
}

// Folded text or tag -> the tag of the first row matching it, so one lookup
// answers what the scan of the rows in order would.
const QHash<QString, QString>& UnitIndex()
{
    // Built at the first call and shared from then on; C++ makes this initialisation happen once
    // even when threads race for it.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> built;
        for (const UnitRow& row : kUnitRows) {
            const QString tag = QString::fromUtf16(row.tag);
            for (const QString& key : {FoldedUnitKey(QString::fromUtf16(row.text)), FoldedUnitKey(tag)}) {
                // The first row to claim a key keeps it, so the order of the table matters. The
                // text U+FFFD followed by "C" stands in three rows and leads to "DegC"; the later
                // rows can add no more than their own tag as a key.
                if (!built.contains(key))
                    built.insert(key, tag);
            }
        }
        return built;
    }();
    return index;
}

} // namespace

// Rounds to five decimals, then moves a value that ends in 99 or 01 by one last step to the
// neighbouring rounder number: 0.12999 becomes 0.13 and 2.50001 becomes 2.5. Other endings stay as
// rounded, so 1.234567 gives 1.23457. Text that cannot be read gives 0.
double RoundRawDatasheetValue(const QString& text)
{
    const double value = ParseNumber(text);
    QString formatted = FormatFixed(value, 5);
    const bool negative = formatted.startsWith(QLatin1Char('-'));
    double step = 0.0;
    // The step must follow the sign, as the digits show the size without it: -1.29999 needs
    // -0.00001 to reach -1.3.
    if (formatted.endsWith(QLatin1String("99")))
        step = negative ? -kLastDecimal : kLastDecimal;
    else if (formatted.endsWith(QLatin1String("01")))
        step = negative ? kLastDecimal : -kLastDecimal;
    // Formatting the sum with six decimals removes the binary error that the addition may bring
    // in.
    if (step != 0.0)
        formatted = FormatFixed(ParseNumber(formatted) + step, 6);
    return ParseNumber(formatted);
}

// Builds a tag from letters and digits, with words for a few symbols; blanks and other punctuation
// are dropped. With capitalise, "Wind speed m/s" gives "WindSpeedMPers", and without it
// "Windspeedms".
QString MakeStringTag(const QString& text, bool capitalise)
{
    // Kept as it is, since capitalising would turn it into "PH".
    if (text == QLatin1String("pH"))
        return text;
    QString tag;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // These Greek letters are spelled out. They are letters to Qt as well, so without these
        // cases they would enter the tag as themselves. Each continue goes on to the next
        // character of the text.
        switch (c.unicode()) {
        case 0x0394:
            tag += QLatin1String("deltaU");
            continue;
        case 0x03C9:
            tag += QLatin1String("omegaL");
            continue;
        case 0x03A9:
            tag += QLatin1String("omegaU");
            continue;
        case 0x03B8:
            tag += QLatin1String("thetaL");
            continue;
        case 0x03B1:
            tag += QLatin1String("alphaL");
            continue;
        case 0x03C3:
            tag += QLatin1String("sigmaL");
            continue;
        case 0x03BB:
            tag += QLatin1String("lamdaL");
            continue;
        default:
            break;
        }
        if (c == QLatin1Char('%')) {
            tag += capitalise ? QLatin1String("Percent") : QLatin1String("percent");
        } else if (c == QLatin1Char('/')) {
            // Without capitalise the slash vanishes and leaves no trace in the tag.
            if (capitalise)
                tag += QLatin1String("Per");
        } else if (c.isLetterOrNumber()) {
            // Only a blank starts a new word. A letter after a slash or another sign keeps its
            // case, as the "s" in "m/s" does.
            const bool wordStart = i == 0 || text.at(i - 1) == QLatin1Char(' ');
            tag += capitalise && wordStart ? c.toUpper() : c;
        }
    }
    return tag;
}

// Matches a unit's text or its tag, without regard to case: "DEG C" and "degc" both give "DegC".
// Blanks are not trimmed, so the caller must pass the unit without extra ones.
QString LookupUnitTag(const QString& unit)
{
    const QHash<QString, QString>& index = UnitIndex();
    const auto found = index.constFind(FoldedUnitKey(unit));
    if (found != index.constEnd())
        return *found;
    // An unknown unit comes back between question marks, so the result is not empty and still
    // shows the text that failed to match.
    return QStringLiteral("?? ") + unit + QStringLiteral(" ??");
}

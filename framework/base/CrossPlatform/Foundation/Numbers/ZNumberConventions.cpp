/*
 * Holds the shared number and date texts and rebuilds the language-dependent ones from the current
 * language record. A refresh compares the record's revision with the one last used and returns
 * when they match. Otherwise it writes the superscript signs, the decimal point, the separators
 * and then the date-time patterns, in that order, because the patterns are joined with the stored
 * separators. The revision is published last, so a thread that finds it current also sees the
 * texts written before it.
 */
#include "Foundation/Numbers/ZNumberConventions.h"

#include "Foundation/Settings/ZLocaleSettings.h"

#include <atomic>

QString ZNumberConventions::DecimalPointText = QStringLiteral(".");
QString ZNumberConventions::SuperscriptMinusText = QString(QChar(0x207B));
QString ZNumberConventions::SuperscriptPlusText = QString(QChar(0x207A));
QString ZNumberConventions::PlusText = QStringLiteral("+");
QString ZNumberConventions::MinusText = QStringLiteral("-");
QString ZNumberConventions::StarText = QStringLiteral("*");
QString ZNumberConventions::TimesText = QStringLiteral("x");
QString ZNumberConventions::CaretText = QStringLiteral("^");
QString ZNumberConventions::ExponentLetterText = QStringLiteral("E");
QString ZNumberConventions::TimesTenPatternText = QStringLiteral("%1x10%2");
QString ZNumberConventions::PositiveInfinityText = QString(QChar(0x221E));
QString ZNumberConventions::NegativeInfinityText = QStringLiteral("-") + QChar(0x221E);
QString ZNumberConventions::NotANumberText = QStringLiteral("NAN");
// A digit's value is its index, with plus at 10 and minus at 11. A table is needed because the
// superscripts 1, 2 and 3 lie outside the Unicode block of the others.
const QString ZNumberConventions::SuperscriptDigitsText =
    QString::fromUtf16(u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079\u207A\u207B");
QString ZNumberConventions::HoursMinutesSeparatorText;
QString ZNumberConventions::MinutesSecondsSeparatorText;
QString ZNumberConventions::DateSeparatorText;
QStringList ZNumberConventions::DateTimeFormats;

namespace {

const QString kFallbackDatePattern = QStringLiteral("MM/dd/yy");
const QString kFallbackDateTimePattern = QStringLiteral("MM/dd/yy hh:mm:ss a");

// Not owned: a record set here must outlive its use, until another one or null replaces it.
std::atomic<const ZLocaleSettings*> g_numberLocale{nullptr};
// The revision of the language record the texts were last refreshed from
// (0: never). Every formatter asks for a refresh when it is made or copied; the
// texts are rebuilt only when the language record changed since.
std::atomic<uint64_t> g_refreshedRevision{0};

// Texts are written only when they change, so readers on other threads never
// see a text being replaced by an equal one.
template <typename Text> void AssignIfChanged(Text& target, const Text& value)
{
    if (target != value)
        target = value;
}

// The date part of the language's patterns; false when its component order is unusable.
bool BuildDatePart(QString& pattern)
{
    // An order such as "MM_dd_yyyy" splits into three parts. On failure the caller's pattern is
    // left as it was.
    const QStringList parts =
        ZNumberConventions::GetNumberLocale().GetDateComponentOrder().split(QLatin1Char('_'));
    if (parts.size() != 3)
        return false;
    QStringList fields;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        // Only the first letter, in either case, and the length of a part count, so "mm_DD_YYYY"
        // becomes "MM", "dd" and "yyyy".
        const QChar first = part.at(0).toLower();
        const int length = part.size();
        if (first == QLatin1Char('m') && length <= 2)
            fields << QString(length, QLatin1Char('M'));
        else if (first == QLatin1Char('d') && length <= 2)
            fields << QString(length, QLatin1Char('d'));
        else if (first == QLatin1Char('y') && (length == 2 || length == 4))
            fields << QString(length, QLatin1Char('y'));
        else
            return false;
    }
    // Uses the separator as last stored, not the record's own, so the separators must be refreshed
    // before a pattern is built.
    pattern = fields.join(ZNumberConventions::DateSeparatorText);
    return true;
}

} // namespace

const ZLocaleSettings& ZNumberConventions::GetNumberLocale()
{
    // The acquire pairs with the release in SetNumberLocale, so a thread that sees the pointer
    // also sees the record as it was filled before it was set.
    const ZLocaleSettings* locale = g_numberLocale.load(std::memory_order_acquire);
    return locale ? *locale : ZLocaleSettings::GetInstance();
}

void ZNumberConventions::SetNumberLocale(const ZLocaleSettings* locale)
{
    // Storing the pointer rebuilds no texts; that waits for a later refresh.
    g_numberLocale.store(locale, std::memory_order_release);
}

void ZNumberConventions::UpdateNumberSeparators()
{
    // Read before the texts are built: if the record changes meanwhile, the older revision is
    // stored and the next call refreshes again.
    const uint64_t revision = GetNumberLocale().GetRevision();
    if (g_refreshedRevision.load(std::memory_order_acquire) == revision)
        return;
    AssignIfChanged(SuperscriptMinusText, QString(QChar(0x207B)));
    AssignIfChanged(SuperscriptPlusText, QString(QChar(0x207A)));
    // A language record without a decimal point would glue integer and fraction
    // digits together; keep the point in that case.
    const QString point = GetNumberLocale().GetDecimalPoint();
    AssignIfChanged(DecimalPointText, point.isEmpty() ? QStringLiteral(".") : point);
    UpdateDateTimeFormatsAndSeparators();
    g_refreshedRevision.store(revision, std::memory_order_release);
}

void ZNumberConventions::UpdateDateTimeFormatsAndSeparators()
{
    const ZLocaleSettings& locale = GetNumberLocale();
    AssignIfChanged(HoursMinutesSeparatorText, locale.GetHoursMinutesSeparator());
    AssignIfChanged(MinutesSecondsSeparatorText, locale.GetMinutesSecondsSeparator());
    AssignIfChanged(DateSeparatorText, locale.GetDateSeparator());

    const QString date = BuildDatePattern();
    const QString dateTime = BuildDateTimePattern();
    // The first blank divides date from time: "MM/dd/yyyy hh:mm:ss a" gives "hh:mm:ss a" for index
    // 5 and "ddd MM/dd/yyyy" for index 7.
    const int blank = dateTime.indexOf(QLatin1Char(' '));
    // The order is a contract, since formatters store an index into this list: 1, the full
    // date-time, is their default, and 0 writes nothing.
    const QStringList formats{QString(),
                              dateTime,
                              QStringLiteral("yyyy"),
                              QStringLiteral("MMM"),
                              QStringLiteral("ddd"),
                              blank < 0 ? QString() : dateTime.mid(blank + 1),
                              QStringLiteral("MMM yyyy"),
                              QStringLiteral("ddd ") + (blank < 0 ? dateTime : dateTime.left(blank)),
                              date};
    AssignIfChanged(DateTimeFormats, formats);
}

void ZNumberConventions::SetSpecialValueTexts(const QString& positiveInfinity,
                                              const QString& negativeInfinity, const QString& notANumber)
{
    // Assigned without the check for equal values, so this belongs before other threads read the
    // texts.
    PositiveInfinityText = positiveInfinity;
    NegativeInfinityText = negativeInfinity;
    NotANumberText = notANumber;
}

QString ZNumberConventions::BuildDatePattern()
{
    QString pattern;
    return BuildDatePart(pattern) ? pattern : kFallbackDatePattern;
}

QString ZNumberConventions::BuildDateTimePattern()
{
    QString pattern;
    if (!BuildDatePart(pattern))
        return kFallbackDateTimePattern;
    // The leading blank is what UpdateDateTimeFormatsAndSeparators looks for when it splits date
    // from time. The closing "a" makes the tokenizer use the twelve-hour clock; the 24-hour form
    // has no marker.
    QString time =
        GetNumberLocale().Uses24HourClock() ? QStringLiteral(" HH%1mm%2ss") : QStringLiteral(" hh%1mm%2ss a");
    time.replace(QLatin1String("%1"), HoursMinutesSeparatorText);
    time.replace(QLatin1String("%2"), MinutesSecondsSeparatorText);
    return pattern + time;
}

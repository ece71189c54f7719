#pragma once

#include <QString>
#include <QStringList>

class ZLocaleSettings;

// The process-wide texts that carry the current language's number and date
// conventions: the decimal point, the sign and notation texts, the special
// values, the date and time separators and the date-time patterns. This class
// alone writes them; the number texts, the parser and every ZNumberFormatter
// read them.
//
// The application sets the start-up texts once from its string table (they
// hold the English texts until then); UpdateNumberSeparators refreshes the
// language-dependent ones and writes only texts whose value changed, so texts
// may be read on any thread while the language stays the same.
class ZNumberConventions
{
public:
    ZNumberConventions() = delete;

    // The language whose conventions the number and date texts follow: the
    // process-wide ZLocaleSettings unless another one was set. Setting one (null
    // restores the process-wide one) is for start-up and tests, before texts are
    // formatted on other threads.
    static const ZLocaleSettings& GetNumberLocale();
    static void SetNumberLocale(const ZLocaleSettings* locale);

    // Refreshes the superscript signs and the decimal point from the current
    // language, then the date and time texts; returns at once while the
    // language record is the one the texts were last refreshed from.
    static void UpdateNumberSeparators();
    // Refreshes the three separators and the date-time pattern list from the
    // current language.
    static void UpdateDateTimeFormatsAndSeparators();
    static void SetSpecialValueTexts(const QString& positiveInfinity, const QString& negativeInfinity,
                                     const QString& notANumber);

    // The date pattern of the current language ("MM/dd/yyyy" in English), built
    // from its date component order and date separator; "MM/dd/yy" when the order
    // cannot be read.
    static QString BuildDatePattern();
    // The date pattern followed by the time ("MM/dd/yyyy hh:mm:ss a" in English,
    // "dd.MM.yyyy HH:mm:ss" in German); "MM/dd/yy hh:mm:ss a" when the order
    // cannot be read.
    static QString BuildDateTimePattern();

    // Language texts (refreshed by UpdateNumberSeparators).
    static QString DecimalPointText;
    static QString SuperscriptMinusText;
    static QString SuperscriptPlusText;
    // Texts the application sets from its string table at start-up.
    static QString PlusText;
    static QString MinusText;
    static QString StarText;
    static QString TimesText;
    static QString CaretText;
    static QString ExponentLetterText;
    static QString TimesTenPatternText;
    static QString PositiveInfinityText;
    static QString NegativeInfinityText;
    static QString NotANumberText;
    // Superscript 0 to 9, plus and minus.
    static const QString SuperscriptDigitsText;
    // Date and time texts (refreshed by UpdateDateTimeFormatsAndSeparators).
    static QString HoursMinutesSeparatorText;
    static QString MinutesSecondsSeparatorText;
    static QString DateSeparatorText;
    // The date-time patterns a formatter's date-time format index picks from.
    static QStringList DateTimeFormats;
};

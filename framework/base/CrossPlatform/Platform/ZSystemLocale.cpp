/*
 * Describes a QLocale in the terms Windows uses for a user locale. ReadUserLocale picks the
 * locale, looks its language and country up in a fixed table for the Windows id and abbreviation,
 * and takes the name, separators and digits from Qt itself. A language absent from the table
 * therefore still gets its name, separators and digits.
 */
#include "Platform/ZSystemLocale.h"

namespace {

// One row per language, or per language in one country; a row with
// QLocale::AnyCountry is the language's default.
struct LanguageMapping
{
    QLocale::Language language;
    QLocale::Country country;
    quint16 primaryId;
    // Goes into the id above the ten bits of primaryId, so it must stay below 64 for the id to fit
    // in 16 bits.
    quint16 subId;
    const char* abbreviation;
};

// Each language here has a QLocale::AnyCountry row, which serves the countries without a row of
// their own. A language added without one would find no mapping outside its listed countries.
// QLocale::C has its own row with the same ids as default English.
const LanguageMapping kMappings[] = {
    {QLocale::Arabic, QLocale::SaudiArabia, 0x01, 0x01, "ARA"},
    {QLocale::Arabic, QLocale::Iraq, 0x01, 0x02, "ARI"},
    {QLocale::Arabic, QLocale::Egypt, 0x01, 0x03, "ARE"},
    {QLocale::Arabic, QLocale::AnyCountry, 0x01, 0x01, "ARA"},
    {QLocale::Chinese, QLocale::Taiwan, 0x04, 0x01, "CHT"},
    {QLocale::Chinese, QLocale::China, 0x04, 0x02, "CHS"},
    {QLocale::Chinese, QLocale::HongKong, 0x04, 0x03, "ZHH"},
    {QLocale::Chinese, QLocale::Singapore, 0x04, 0x04, "ZHI"},
    {QLocale::Chinese, QLocale::AnyCountry, 0x04, 0x02, "CHS"},
    {QLocale::Czech, QLocale::AnyCountry, 0x05, 0x01, "CSY"},
    {QLocale::Danish, QLocale::AnyCountry, 0x06, 0x01, "DAN"},
    {QLocale::German, QLocale::Switzerland, 0x07, 0x02, "DES"},
    {QLocale::German, QLocale::Austria, 0x07, 0x03, "DEA"},
    {QLocale::German, QLocale::AnyCountry, 0x07, 0x01, "DEU"},
    {QLocale::Greek, QLocale::AnyCountry, 0x08, 0x01, "ELL"},
    {QLocale::English, QLocale::UnitedKingdom, 0x09, 0x02, "ENG"},
    {QLocale::English, QLocale::Australia, 0x09, 0x03, "ENA"},
    {QLocale::English, QLocale::Canada, 0x09, 0x04, "ENC"},
    {QLocale::English, QLocale::NewZealand, 0x09, 0x05, "ENZ"},
    {QLocale::English, QLocale::Ireland, 0x09, 0x06, "ENI"},
    {QLocale::English, QLocale::AnyCountry, 0x09, 0x01, "ENU"},
    {QLocale::C, QLocale::AnyCountry, 0x09, 0x01, "ENU"},
    {QLocale::Spanish, QLocale::Mexico, 0x0a, 0x02, "ESM"},
    {QLocale::Spanish, QLocale::Spain, 0x0a, 0x03, "ESN"},
    {QLocale::Spanish, QLocale::Colombia, 0x0a, 0x09, "ESO"},
    {QLocale::Spanish, QLocale::Argentina, 0x0a, 0x0b, "ESS"},
    {QLocale::Spanish, QLocale::Chile, 0x0a, 0x0d, "ESL"},
    {QLocale::Spanish, QLocale::UnitedStates, 0x0a, 0x15, "EST"},
    {QLocale::Spanish, QLocale::AnyCountry, 0x0a, 0x01, "ESP"},
    {QLocale::Finnish, QLocale::AnyCountry, 0x0b, 0x01, "FIN"},
    {QLocale::French, QLocale::Belgium, 0x0c, 0x02, "FRB"},
    {QLocale::French, QLocale::Canada, 0x0c, 0x03, "FRC"},
    {QLocale::French, QLocale::Switzerland, 0x0c, 0x04, "FRS"},
    {QLocale::French, QLocale::AnyCountry, 0x0c, 0x01, "FRA"},
    {QLocale::Hebrew, QLocale::AnyCountry, 0x0d, 0x01, "HEB"},
    {QLocale::Hungarian, QLocale::AnyCountry, 0x0e, 0x01, "HUN"},
    {QLocale::Italian, QLocale::Switzerland, 0x10, 0x02, "ITS"},
    {QLocale::Italian, QLocale::AnyCountry, 0x10, 0x01, "ITA"},
    {QLocale::Japanese, QLocale::AnyCountry, 0x11, 0x01, "JPN"},
    {QLocale::Korean, QLocale::AnyCountry, 0x12, 0x01, "KOR"},
    {QLocale::Dutch, QLocale::Belgium, 0x13, 0x02, "NLB"},
    {QLocale::Dutch, QLocale::AnyCountry, 0x13, 0x01, "NLD"},
    {QLocale::NorwegianBokmal, QLocale::AnyCountry, 0x14, 0x01, "NOR"},
    {QLocale::NorwegianNynorsk, QLocale::AnyCountry, 0x14, 0x02, "NON"},
    {QLocale::Polish, QLocale::AnyCountry, 0x15, 0x01, "PLK"},
    {QLocale::Portuguese, QLocale::Portugal, 0x16, 0x02, "PTG"},
    {QLocale::Portuguese, QLocale::AnyCountry, 0x16, 0x01, "PTB"},
    {QLocale::Russian, QLocale::AnyCountry, 0x19, 0x01, "RUS"},
    {QLocale::Slovak, QLocale::AnyCountry, 0x1b, 0x01, "SKY"},
    {QLocale::Swedish, QLocale::Finland, 0x1d, 0x02, "SVF"},
    {QLocale::Swedish, QLocale::AnyCountry, 0x1d, 0x01, "SVE"},
    {QLocale::Thai, QLocale::AnyCountry, 0x1e, 0x01, "THA"},
    {QLocale::Turkish, QLocale::AnyCountry, 0x1f, 0x01, "TRK"},
    {QLocale::Vietnamese, QLocale::AnyCountry, 0x2a, 0x01, "VIT"},
    {QLocale::Kazakh, QLocale::AnyCountry, 0x3f, 0x01, "KKZ"},
};

// An exact country match wins wherever it stands in the table; the AnyCountry row is only
// remembered until the scan ends. German in Austria gives "DEA", while German in Luxembourg has no
// row and gives "DEU". Null means the language is not in the table at all, so callers must check.
const LanguageMapping* FindMapping(QLocale::Language language, QLocale::Country country)
{
    const LanguageMapping* fallback = nullptr;
    for (const LanguageMapping& mapping : kMappings) {
        if (mapping.language != language)
            continue;
        if (mapping.country == country)
            return &mapping;
        if (mapping.country == QLocale::AnyCountry && !fallback)
            fallback = &mapping;
    }
    return fallback;
}

// Builds the ten digits by counting up from the zero, relying on a script's digits having
// consecutive code points: U+0030 gives "0123456789", U+0660 gives U+0660 to U+0669.
QString DigitsFrom(QChar zero)
{
    QString digits;
    for (int i = 0; i < 10; ++i)
        digits.append(QChar(zero.unicode() + i));
    return digits;
}

} // namespace

// Stores no locale: the system one is fetched at each ReadUserLocale, not fixed at construction.
// m_locale is not read in this mode.
ZSystemLocale::ZSystemLocale() : m_useSystem(true) {}

ZSystemLocale::ZSystemLocale(const QLocale& locale) : m_locale(locale), m_useSystem(false) {}

ZSystemLocaleInfo ZSystemLocale::ReadUserLocale() const
{
    const QLocale locale = m_useSystem ? QLocale::system() : m_locale;
    ZSystemLocaleInfo info;
    if (const LanguageMapping* mapping = FindMapping(locale.language(), locale.country())) {
        // The primary id fills the low ten bits and the sub id those above: German in Switzerland
        // is 0x07 | (0x02 << 10) = 0x0807.
        info.languageId = static_cast<quint16>(mapping->primaryId | (mapping->subId << 10));
        info.abbreviatedLanguageName = QString::fromLatin1(mapping->abbreviation);
    }
    // The language's name in the language itself; when Qt has none, its English name is used.
    info.languageName = locale.nativeLanguageName();
    if (info.languageName.isEmpty())
        info.languageName = QLocale::languageToString(locale.language());
    info.decimalSeparator = QString(locale.decimalPoint());
    info.thousandsSeparator = QString(locale.groupSeparator());
    // Qt has no list separator; Windows uses ";" wherever "," is the decimal point.
    info.listSeparator =
        info.decimalSeparator == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
    info.nativeDigits = DigitsFrom(locale.zeroDigit());
    return info;
}

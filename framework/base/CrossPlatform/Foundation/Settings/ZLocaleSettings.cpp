/*
 * Finds the program's string tables, reads the language conventions from their headers and keeps
 * one language as the current one. LoadAvailableLanguages drives this: it reads the system locale,
 * turns each usable file into a record, keeps the records sorted and then tries the selection
 * functions from the most to the least specific. Selecting copies a record into m_current, so the
 * system's number format can be laid over it without altering the list. A changed selection ends
 * in Revise, whose new number tells readers that what they derived from the record is out of date.
 */
#include "Foundation/Settings/ZLocaleSettings.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZStringTableFile.h"
#include "Platform/ZSystemLocale.h"

#include <QDebug>
#include <QDir>

namespace {

// Header keys of a string table. Every key but the thousands separator is required.
enum HeaderKey
{
    PrimaryLanguageId,
    SubLanguageId,
    NativeDescription,
    NativeDescription2,
    Abbreviation,
    DecimalPoint,
    NumericSeparator,
    FunctionArgumentSeparator,
    HoursMinutesSeparator,
    MinutesSecondsSeparator,
    DateSeparator,
    DateComponentOrder,
    TwentyFourHourClock,
    RightToLeft,
    // Stands last so that its value is the number of keys, 14, which sizes the name table and the
    // read flags.
    HeaderKeyCount
};

// The order must match HeaderKey, because FindHeaderKey returns the position found here as the
// key. The names are compared exactly, so they must be spelt as in the tables.
const char* const kHeaderKeyNames[HeaderKeyCount] = {
    "STR_PRIMARY_LANGUAGE_ID",
    "STR_SUB_LANGUAGE_ID",
    "STR_NATIVE_LANGUAGE_DESCRIPTION",
    "STR_NATIVE_LANGUAGE_DESCRIPTION2",
    "STR_NATIVE_LANGUAGE_ABBREVIATION",
    "STR_DECIMAL_POINT",
    "STR_NUMERIC_SEPERATOR",
    "STR_FUNCTION_ARGUMENT_SEPARATOR",
    "STR_HOURS_MINUTES_SEPARATOR",
    "STR_MINUTES_SECONDS_SEPARATOR",
    "STR_NUMERIC_DATE_SEPARATOR",
    "STR_DEFAULT_DATE_COMPONENT_ORDER",
    "STR_24_HOUR_CLOCK_BOOLEAN",
    "STR_UI_LAYOUT_RIGHT_TO_LEFT",
};

int FindHeaderKey(const QString& key)
{
    for (int i = 0; i < HeaderKeyCount; ++i) {
        if (key == QLatin1String(kHeaderKeyNames[i]))
            return i;
    }
    return -1;
}

bool AllRequiredRead(const bool (&read)[HeaderKeyCount])
{
    for (int i = 0; i < HeaderKeyCount; ++i) {
        if (i != NumericSeparator && !read[i])
            return false;
    }
    return true;
}

// The flags tell which keys came earlier in the file. A table has to give its decimal point before
// its thousands separator for the clash test to see it: "," followed by "," stores a space as the
// thousands separator.
void StoreHeaderValue(int key, const QString& value, const bool (&read)[HeaderKeyCount],
                      ZAvailableLanguageResource& record)
{
    switch (key) {
    case PrimaryLanguageId:
        record.SetPrimaryLanguageId(ZStringTableFile::ParseHexadecimal(value));
        break;
    case SubLanguageId:
        record.SetSubLanguageId(ZStringTableFile::ParseHexadecimal(value));
        break;
    case NativeDescription:
        record.SetNativeDescription(value);
        break;
    case NativeDescription2:
        record.SetNativeDescription2(value);
        break;
    case Abbreviation:
        record.SetAbbreviation(value);
        break;
    case DecimalPoint:
        record.SetDecimalPoint(value);
        break;
    case NumericSeparator:
        // A thousands separator equal to the decimal point could not be told from it.
        if (read[DecimalPoint] && record.GetDecimalPoint() == value)
            record.SetNumericSeparator(QStringLiteral(" "));
        else
            record.SetNumericSeparator(value);
        break;
    case FunctionArgumentSeparator:
        record.SetFunctionArgumentSeparator(value);
        break;
    case HoursMinutesSeparator:
        record.SetHoursMinutesSeparator(value);
        break;
    case MinutesSecondsSeparator:
        record.SetMinutesSecondsSeparator(value);
        break;
    case DateSeparator:
        record.SetDateSeparator(value);
        break;
    case DateComponentOrder:
        record.SetDateComponentOrder(value);
        break;
    case TwentyFourHourClock:
        record.SetUses24HourClock(value == QLatin1String("True"));
        break;
    case RightToLeft:
        record.SetRightToLeft(value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
        break;
    default:
        break;
    }
}

// Revisions are handed out process-wide, so a new instance never repeats one.
std::atomic<uint64_t> g_nextRevision{1};

} // namespace

ZLocaleSettings::ZLocaleSettings() : ZLocaleSettings(std::make_unique<ZSystemLocale>()) {}

ZLocaleSettings::ZLocaleSettings(std::unique_ptr<ISystemLocale> systemLocale)
    : m_systemLocale(std::move(systemLocale)), m_revision(g_nextRevision.fetch_add(1))
{
}

// Call this after the record has been changed, not before. The release store pairs with the
// acquire load in GetRevision, so a thread that sees the new number also sees the record written
// ahead of it.
void ZLocaleSettings::Revise()
{
    m_revision.store(g_nextRevision.fetch_add(1), std::memory_order_release);
}

ZLocaleSettings::~ZLocaleSettings() = default;

ZLocaleSettings& ZLocaleSettings::GetInstance()
{
    static ZLocaleSettings instance;
    return instance;
}

void ZLocaleSettings::SetSystemLocale(std::unique_ptr<ISystemLocale> systemLocale)
{
    // A null source is ignored and the present one stays in use.
    if (systemLocale)
        m_systemLocale = std::move(systemLocale);
}

void ZLocaleSettings::ReadSystemLocale()
{
    const ZSystemLocaleInfo info = m_systemLocale->ReadUserLocale();
    ZAvailableLanguageResource record;
    record.SetAbbreviation(info.abbreviatedLanguageName.toLower());
    record.SetNativeDescription(info.languageName);
    // At most three characters of each separator are kept; shorter ones pass unchanged.
    record.SetDecimalPoint(info.decimalSeparator.left(3));
    record.SetNumericSeparator(info.thousandsSeparator.left(3));
    record.SetFunctionArgumentSeparator(info.listSeparator.left(3));
    // The low 10 bits are the primary language and the next 6 the sub-language: 0x0C07 gives 7 and
    // 3. GetLanguageId puts them together again.
    record.SetPrimaryLanguageId(info.languageId & 0x3FF);
    record.SetSubLanguageId((info.languageId >> 10) & 0x3F);
    static const QString kAsciiDigits = QStringLiteral("0123456789");
    // Other digits are accepted only as exactly ten UTF-16 units, one for each value from 0 to 9,
    // so that a digit can index the string. Anything else leaves the record on ASCII digits.
    if (info.nativeDigits.size() == 10 && info.nativeDigits != kAsciiDigits) {
        record.SetUsesAsciiDigits(false);
        record.SetNativeDigits(info.nativeDigits);
    }
    m_system = record;
}

// On false the record may be partly filled, so the caller must discard it. The path is set only on
// success.
bool ZLocaleSettings::ReadLanguageFileHeader(const QString& path, ZAvailableLanguageResource& record)
{
    QStringList lines;
    if (!ZStringTableFile::ReadLines(path, lines) || lines.isEmpty())
        return false;
    bool read[HeaderKeyCount] = {};
    for (const QString& line : lines) {
        // Stops after the last required key instead of splitting the rest of the table. The
        // optional thousands separator is therefore read only if it stands before that point.
        if (AllRequiredRead(read))
            break;
        if (ZStringTableFile::IsIgnored(line))
            continue;
        const QStringList fields = ZStringTableFile::SplitFields(line);
        // A header line has a key, a second field that is not used here, and the value.
        if (fields.size() != 3)
            continue;
        const int key = FindHeaderKey(fields.at(0));
        if (key < 0)
            continue;
        StoreHeaderValue(key, fields.at(2), read, record);
        read[key] = true;
    }
    if (!AllRequiredRead(read))
        return false;
    record.SetPath(path);
    return true;
}

void ZLocaleSettings::LoadAvailableLanguages(const QString& preferredAbbreviation, bool useSystemNumberFormat)
{
    m_languages.clear();
    ReadSystemLocale();
    // The system record serves as the current one if no table can be selected below.
    m_current = m_system;

    const QString separator(QDir::separator());
    const QString folder =
        QDir::cleanPath(GetResourceFolderPath()) + separator + QStringLiteral("Strings") + separator;
    // The name pattern is only a first filter; a matching file without a complete header is passed
    // over in the loop.
    const QStringList files = QDir(folder).entryList(
        {GetSettingsApplicationName() + QStringLiteral("_*.txt")}, QDir::Files, QDir::Unsorted);
    if (files.isEmpty())
        qDebug() << "WARNING: No candidate resource string files found!";

    for (const QString& file : files) {
        ZAvailableLanguageResource record;
        if (!ReadLanguageFileHeader(folder + file, record))
            continue;
        // Inserting before the first greater description keeps the list sorted although the files
        // arrive unsorted: "English" goes between "Deutsch" and "Italiano". Equal descriptions
        // keep their reading order.
        auto position = std::find_if(
            m_languages.begin(), m_languages.end(), [&record](const ZAvailableLanguageResource& language) {
                return language.GetNativeDescription() > record.GetNativeDescription();
            });
        m_languages.insert(position, record);
    }
    if (m_languages.isEmpty())
        qDebug() << "WARNING: No language resource string files found!";

    m_currentIndex = 0;
    if (preferredAbbreviation.isEmpty() || !SelectLanguageByAbbreviation(preferredAbbreviation)) {
        if (!SelectBestLanguage(m_system.GetAbbreviation()))
            qDebug() << "WARNING: Language resource string file did not load!";
    }

    // Has to follow the selection, which replaces the whole of m_current. Date and clock
    // conventions still come from the chosen table.
    if (useSystemNumberFormat) {
        m_current.SetDecimalPoint(m_system.GetDecimalPoint());
        m_current.SetNumericSeparator(m_system.GetNumericSeparator());
        m_current.SetFunctionArgumentSeparator(m_system.GetFunctionArgumentSeparator());
        m_current.SetUsesAsciiDigits(m_system.UsesAsciiDigits());
        m_current.SetNativeDigits(m_system.GetNativeDigits());
    }
    // Needed even though SelectLanguage revises too: the number format was changed after it, and a
    // load without any table never gets that far.
    Revise();
}

bool ZLocaleSettings::SelectLanguage(int index)
{
    // A bad index changes nothing, so the caller can go on to its next choice.
    if (index < 0 || index >= m_languages.size())
        return false;
    m_current = m_languages.at(index);
    // The digits always follow the user's system locale.
    m_current.SetUsesAsciiDigits(m_system.UsesAsciiDigits());
    m_current.SetNativeDigits(m_system.GetNativeDigits());
    m_currentIndex = index;
    Revise();
    return true;
}

bool ZLocaleSettings::SelectLanguageByAbbreviation(const QString& abbreviation)
{
    for (int i = 0; i < m_languages.size(); ++i) {
        if (m_languages.at(i).GetAbbreviation() == abbreviation)
            return SelectLanguage(i);
    }
    return false;
}

// The sub-language matters only where there are several tables for one language: primary 22 with
// sub-language 2 gives "ptp", with any other "ptb".
QString ZLocaleSettings::GetAbbreviationForLanguage(int primaryId, int subId)
{
    switch (primaryId) {
    case 1:
        return QStringLiteral("arx");
    case 4:
        return subId == 1 ? QStringLiteral("chx") : QStringLiteral("chz");
    case 6:
        return QStringLiteral("dan");
    case 7:
        return QStringLiteral("dex");
    case 9:
        return QStringLiteral("enu");
    case 10:
        if (subId == 2)
            return QStringLiteral("esm");
        return subId == 3 ? QStringLiteral("esx") : QStringLiteral("esl");
    case 12:
        return subId == 1 ? QStringLiteral("frf") : QStringLiteral("frc");
    case 13:
        return QStringLiteral("heb");
    case 16:
        return QStringLiteral("ita");
    case 17:
        return QStringLiteral("jpn");
    case 18:
        return QStringLiteral("kor");
    case 19:
        return QStringLiteral("nlx");
    case 20:
        return QStringLiteral("nor");
    case 22:
        return subId == 2 ? QStringLiteral("ptp") : QStringLiteral("ptb");
    case 25:
        return QStringLiteral("rux");
    case 29:
        return QStringLiteral("sve");
    case 31:
        return QStringLiteral("trx");
    default:
        return QString();
    }
}

// Tries the exact abbreviation, the table made for the system's language ids, the first language
// with the same two leading letters, "enu", and at last the first in the list. For "fra" with ids
// 12 and 1 that means "fra", then "frf", then any "fr" table such as "frc". The result is false
// only when the list is empty.
bool ZLocaleSettings::SelectBestLanguage(const QString& abbreviation)
{
    if (SelectLanguageByAbbreviation(abbreviation))
        return true;
    const QString systemChoice =
        GetAbbreviationForLanguage(m_system.GetPrimaryLanguageId(), m_system.GetSubLanguageId());
    if (!systemChoice.isEmpty() && SelectLanguageByAbbreviation(systemChoice))
        return true;
    const QString prefix = abbreviation.left(2).toLower();
    if (prefix.size() == 2) {
        for (int i = 0; i < m_languages.size(); ++i) {
            if (m_languages.at(i).GetAbbreviation().left(2) == prefix)
                return SelectLanguage(i);
        }
    }
    if (SelectLanguageByAbbreviation(QStringLiteral("enu")))
        return true;
    return SelectLanguage(0);
}

int ZLocaleSettings::GetLanguageDisplayNames(QStringList& names, bool useSecondDescription) const
{
    names.clear();
    const bool markDirection = !m_current.IsRightToLeft();
    for (const ZAvailableLanguageResource& language : m_languages) {
        QString name =
            useSecondDescription ? language.GetNativeDescription2() : language.GetNativeDescription();
        // U+202B opens a right-to-left and U+202A a left-to-right embedding, so each name reads in
        // its own direction. A marked name no longer equals the plain description.
        if (markDirection)
            name.prepend(language.IsRightToLeft() ? QChar(0x202B) : QChar(0x202A));
        names.append(name);
    }
    return m_currentIndex;
}

QString ZLocaleSettings::GetAvailableLanguageAbbreviation(int index) const
{
    if (index < 0 || index >= m_languages.size())
        return QString();
    return m_languages.at(index).GetAbbreviation();
}

int ZLocaleSettings::GetLanguageId() const
{
    // Primary 7 and sub-language 3 give 7 + 3 * 1024 = 3079, which is 0x0C07.
    return m_current.GetPrimaryLanguageId() + m_current.GetSubLanguageId() * 1024;
}

bool ZLocaleSettings::IsArabic() const
{
    return m_current.GetAbbreviation() == QLatin1String("arx");
}

/*
 * Loads the texts of one language and answers requests for them by id or by English text.
 * LoadStrings fills two maps, id to text in the chosen language and English text to id; LookUpKey
 * chains them, and ResolveKeys uses it to translate keys written between exclamation marks.
 * LoadCalculatorTokens reads a separate table whose first useful row names the languages of the
 * token columns, and the two token getters walk its result by index. The table folder comes from
 * the application paths and the default language from ZLocaleSettings, so both must be set up
 * first.
 */
#include "Foundation/Settings/ZResourceManager.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZStringTableFile.h"

#include <QDir>

namespace {

const QChar kRightToLeftMark(0x200F);
const QChar kZeroWidthSpace(0x200B);
// A table entry takes one line, so a line break inside a text is written as this visible character
// and turned back in ParseTable.
const QChar kSymbolForLineFeed(0x240A);
const char* const kFunctionTokenPrefix = "STR_CALCULATOR_FUNCTION_TOKEN";
// A Windows language id: a primary language below 1024, a sub-language below 64.
constexpr int kPrimaryLanguages = 1024;
constexpr int kSubLanguages = 64;

QString StringsFolder()
{
    const QString separator(QDir::separator());
    return GetResourceFolderPath() + separator + QStringLiteral("Strings") + separator;
}

// "App" and "dex" give the file "App_dex.txt" in the strings folder.
QString TablePath(const QString& baseName, const QString& abbreviation)
{
    return StringsFolder() + baseName + QLatin1Char('_') + abbreviation + QStringLiteral(".txt");
}

// Reads the entries of a table: id to text after the substitutions, and the
// symbolic names for show ids.
void ParseTable(const QStringList& lines, QChar tildeReplacement, bool showIds, QHash<int, QString>& strings,
                QHash<int, QString>* rawTexts)
{
    for (const QString& line : lines) {
        if (ZStringTableFile::IsIgnored(line))
            continue;
        const QStringList fields = ZStringTableFile::SplitFields(line);
        // An entry with two fields has no text and is stored as an empty string, so GetString
        // returns that and not the bad-id text.
        if (fields.size() != 2 && fields.size() != 3)
            continue;
        const int id = ZStringTableFile::ParseDecimalId(fields.at(1));
        QString text = fields.size() == 3 ? fields.at(2) : QString();
        text.replace(QLatin1Char('~'), tildeReplacement);
        text.replace(kSymbolForLineFeed, QLatin1Char('\n'));
        // The raw text is taken before the symbolic name is appended; otherwise showing ids would
        // change the English keys and no lookup would match.
        if (rawTexts)
            rawTexts->insert(id, text);
        if (showIds)
            text += QLatin1Char('(') + fields.at(0) + QLatin1Char(')');
        // Where an id repeats, the last line wins.
        strings.insert(id, text);
    }
}

// English text to id, the lowest id winning where texts repeat.
QHash<QString, int> KeyIds(const QHash<int, QString>& englishTexts)
{
    // A hash has no fixed order, so the ids are compared to make the result stable: if 40 and 12
    // both read "Time", the key leads to 12 on every run.
    QHash<QString, int> keys;
    for (auto it = englishTexts.constBegin(); it != englishTexts.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        auto existing = keys.find(it.value());
        if (existing == keys.end())
            keys.insert(it.value(), it.key());
        else if (it.key() < existing.value())
            existing.value() = it.key();
    }
    return keys;
}

} // namespace

const char* const ZResourceManager::kBadResourceId = "bad resource ID";
const char* const ZResourceManager::kLegacyTokenPrefix = "STR_CALCULATOR_LEGACY_TOKEN";

ZResourceManager::ZResourceManager() = default;

ZResourceManager::~ZResourceManager() = default;

ZResourceManager& ZResourceManager::GetInstance()
{
    static ZResourceManager instance;
    return instance;
}

bool ZResourceManager::LoadStrings(const QString& baseName)
{
    return LoadStrings(baseName, ZLocaleSettings::GetInstance().GetLanguageAbbreviation());
}

bool ZResourceManager::LoadStrings(const QString& baseName, const QString& abbreviation)
{
    // Both maps are emptied before the file is read, so after a failed load no text of the former
    // language is left.
    m_strings.clear();
    m_keyIds.clear();
    QStringList lines;
    if (!ZStringTableFile::ReadLines(TablePath(baseName, abbreviation), lines))
        return false;
    // Thai is written without spaces between words, and a zero-width space marks where a line may
    // break. In other languages the tilde stands for the right-to-left mark.
    const QChar tilde = abbreviation == QLatin1String("tha") ? kZeroWidthSpace : kRightToLeftMark;
    const QString english = QStringLiteral("enu");
    QHash<int, QString> rawTexts;
    ParseTable(lines, tilde, m_showIds, m_strings, abbreviation == english ? &rawTexts : nullptr);

    if (abbreviation != english) {
        QStringList englishLines;
        // A missing English table does not fail the load: texts are still found by id, but no key
        // can be resolved.
        if (ZStringTableFile::ReadLines(TablePath(baseName, english), englishLines)) {
            QHash<int, QString> unused;
            // Only the raw texts are wanted here. The tilde is replaced as in a direct load of
            // "enu", so the keys are the same for each language.
            ParseTable(englishLines, kRightToLeftMark, false, unused, &rawTexts);
        }
    }
    m_keyIds = KeyIds(rawTexts);
    return true;
}

QString ZResourceManager::GetString(int id) const
{
    const auto it = m_strings.constFind(id);
    if (it == m_strings.constEnd())
        return QString::fromLatin1(kBadResourceId);
    return it.value();
}

// The flag separates an unknown key from a known one whose text is empty; the returned string
// alone could not.
QString ZResourceManager::LookUpKey(const QString& key, bool& found) const
{
    found = false;
    const auto id = m_keyIds.constFind(key);
    if (id == m_keyIds.constEnd())
        return QString();
    found = true;
    const auto text = m_strings.constFind(id.value());
    // A language without this entry shows the English key.
    return text == m_strings.constEnd() ? key : text.value();
}

// Scans for pairs of exclamation marks, with "from" at the first character not yet copied. If
// "Time" translates to "Zeit", "!Time! (s)" has its marks at 0 and 5, so "Zeit" is added, the scan
// goes on at 6 and the result is "Zeit (s)".
QString ZResourceManager::ResolveKeys(const QString& text) const
{
    const QChar mark(QLatin1Char('!'));
    const int length = text.size();
    QString result;
    int from = 0;
    while (from < length) {
        const int open = text.indexOf(mark, from);
        if (open < 0) {
            result += text.midRef(from);
            break;
        }
        const int close = text.indexOf(mark, open + 1);
        if (close < 0) {
            // A text that opens a key and never closes it ("!Thur") is one key.
            if (open == 0 && length > 1) {
                bool found = false;
                const QString key = text.mid(1);
                const QString resolved = LookUpKey(key, found);
                return found ? resolved : key;
            }
            result += text.midRef(from);
            break;
        }
        const QString key = text.mid(open + 1, close - open - 1);
        bool found = false;
        const QString resolved = key.isEmpty() ? QString() : LookUpKey(key, found);
        if (found) {
            result += text.midRef(from, open - from);
            result += resolved;
            from = close + 1;
        } else if (open == 0 && close == length - 1 && !key.isEmpty()) {
            // The whole text is one key this table does not know: show the key itself.
            return key;
        } else {
            // The closing mark may open the next key.
            result += text.midRef(from, close - from);
            // The scan restarts on the closing mark itself: in "a!b!Time!" the key "b" is unknown,
            // "a!b" is copied, and the mark at 3 then opens "Time", giving "a!bZeit". As this mark
            // lies beyond the old position, the loop ends.
            from = close;
        }
    }
    return result;
}

bool ZResourceManager::LoadCalculatorTokens(const QString& baseName)
{
    QStringList lines;
    const QString path = StringsFolder() + baseName + QStringLiteral("_calc_tokens.txt");
    if (!ZStringTableFile::ReadLines(path, lines, ZStringTableFile::Fallback::Local8Bit))
        return false;

    // Declared outside the loop because the token rows are read from the row after the language
    // pairs.
    int row = 0;
    for (; row < lines.size(); ++row) {
        const QString& line = lines.at(row);
        if (ZStringTableFile::IsIgnored(line))
            continue;
        const QStringList fields = ZStringTableFile::SplitFields(line);
        if (fields.at(0) != QLatin1String("LanguagePairs"))
            continue;
        if (fields.size() < 2)
            return false;
        for (int i = 1; i < fields.size(); ++i) {
            const QStringList pair = fields.at(i).split(QLatin1Char(','));
            if (pair.size() != 2)
                continue;
            const int primary = ZStringTableFile::ParseHexadecimal(pair.at(0));
            const int sub = ZStringTableFile::ParseHexadecimal(pair.at(1));
            // A language id holds a primary language of 10 bits and a
            // sub-language of 6: a pair outside them names no language.
            if (primary < 0 || primary >= kPrimaryLanguages || sub < 0 || sub >= kSubLanguages)
                continue;
            // The limits above keep the sum within 16 bits: the largest is 1023 + 63 * 1024 =
            // 65535.
            m_calculatorLanguageIds.append(static_cast<quint16>(primary + sub * kPrimaryLanguages));
        }
        break;
    }
    // Without a usable language row the token columns could not be assigned, so none are read.
    if (row >= lines.size() || m_calculatorLanguageIds.isEmpty())
        return false;

    const QString functionPrefix = QLatin1String(kFunctionTokenPrefix);
    const QString legacyPrefix = QLatin1String(kLegacyTokenPrefix);
    for (++row; row < lines.size(); ++row) {
        const QString& line = lines.at(row);
        if (ZStringTableFile::IsIgnored(line))
            continue;
        const QStringList fields = ZStringTableFile::SplitFields(line);
        if (fields.size() <= 2)
            continue;
        const int id = ZStringTableFile::ParseDecimalId(fields.at(1));
        if (fields.at(0).startsWith(functionPrefix)) {
            m_functionTokens.insert(id, fields.mid(2));
        } else if (fields.at(0).startsWith(legacyPrefix)) {
            // Columns beyond the named languages have no language and are dropped.
            for (int column = 2; column < fields.size() && column - 2 < m_calculatorLanguageIds.size();
                 ++column) {
                // Column 2 belongs to the first language, hence the offset. An empty cell adds
                // nothing, and a row with several filled cells adds one entry for each, all with
                // the same id.
                if (!fields.at(column).isEmpty())
                    m_legacyTokens.append({id, m_calculatorLanguageIds.at(column - 2), fields.at(column)});
            }
        }
    }
    return true;
}

QStringList ZResourceManager::GetCalculatorFunctionTokens(int index, int& id) const
{
    if (index < 0 || index >= m_functionTokens.size())
        return QStringList();
    // The index is a position in the container, not a token id; the id is handed back through the
    // parameter, which stays untouched for a bad index.
    auto it = m_functionTokens.constBegin();
    std::advance(it, index);
    id = it.key();
    // A short row is filled up with its last token so that each language has one: "sin", "sen"
    // with three languages becomes "sin", "sen", "sen".
    QStringList tokens = it.value();
    while (!tokens.isEmpty() && tokens.size() < m_calculatorLanguageIds.size())
        tokens.append(tokens.last());
    return tokens;
}

bool ZResourceManager::GetLegacyCalculatorToken(int index, QString& currentToken, quint16& languageId,
                                                QString& legacyText) const
{
    if (index < 0 || index >= m_legacyTokens.size())
        return false;
    const LegacyToken& legacy = m_legacyTokens.at(index);
    const auto tokens = m_functionTokens.constFind(legacy.id);
    // False can also mean a legacy token whose id has no function token, so a caller stepping
    // through the indexes must not take it for the end of the list.
    if (tokens == m_functionTokens.constEnd() || tokens.value().isEmpty())
        return false;
    currentToken = tokens.value().first();
    languageId = legacy.languageId;
    legacyText = legacy.text;
    return true;
}

QString GetLocalisedResourcePath(const QString& relativeName, const QString& extension,
                                 const QString& language, bool withLanguage)
{
    // "Guide", "pdf" and "dex" with the language give "Guide_dex.pdf" in the resource folder. The
    // extension comes without its dot, and the file is not checked for existence.
    QString path = GetResourceFolderPath() + QString(QDir::separator()) + relativeName;
    if (withLanguage)
        path += QLatin1Char('_') + language;
    return path + QLatin1Char('.') + extension;
}

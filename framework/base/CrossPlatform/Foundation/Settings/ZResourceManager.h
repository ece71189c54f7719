#pragma once

// Threads: the tables are loaded on the GUI thread at start-up, before other
// threads exist; the lookups only read them and may come from any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The localised texts of the current language, looked up by numeric id, and the
// calculator's function names in several languages.
class ZResourceManager
{
public:
    // The text of an id the table does not hold.
    static const char* const kBadResourceId;
    // First field of a row of the calculator token file that maps old spellings of
    // a function name to its id.
    static const char* const kLegacyTokenPrefix;

    ZResourceManager();
    virtual ~ZResourceManager();
    ZResourceManager(const ZResourceManager&) = delete;
    ZResourceManager& operator=(const ZResourceManager&) = delete;

    // The process-wide instance.
    static ZResourceManager& GetInstance();

    // With show ids every text is followed by its symbolic name in parentheses.
    void SetShowIds(bool showIds) { m_showIds = showIds; }
    bool GetShowIds() const { return m_showIds; }

    // Replaces all texts with the table "<baseName>_<abbreviation>.txt" in the folder
    // "Strings" of the resource folder, for the current language of the process-wide
    // locale settings; false (and no texts) when the table cannot be read.
    bool LoadStrings(const QString& baseName);
    bool LoadStrings(const QString& baseName, const QString& abbreviation);
    // The text stored under the id, or "bad resource ID".
    QString GetString(int id) const;
    // Replaces each localisable key between exclamation marks ("!Run %1!") whose
    // English text the English table holds with the current language's text. A text
    // that is one key and nothing else shows at least the key without its marks.
    QString ResolveKeys(const QString& text) const;

    // Reads "<baseName>_calc_tokens.txt" in the folder "Strings" of the resource
    // folder; false when it cannot be read or names no language.
    bool LoadCalculatorTokens(const QString& baseName);
    QList<quint16> GetCalculatorLanguageIds() const { return m_calculatorLanguageIds; }
    int GetCalculatorFunctionTokenCount() const { return m_functionTokens.size(); }
    // The tokens of the row at the index, one per language (the last repeated when
    // the row is short), and the row's id; empty for an index out of range.
    QStringList GetCalculatorFunctionTokens(int index, int& id) const;
    int GetLegacyCalculatorTokenCount() const { return m_legacyTokens.size(); }
    bool GetLegacyCalculatorToken(int index, QString& currentToken, quint16& languageId,
                                  QString& legacyText) const;

private:
    struct LegacyToken
    {
        int id;
        quint16 languageId;
        QString text;
    };

    QString LookUpKey(const QString& key, bool& found) const;

    QHash<int, QString> m_strings;
    QList<quint16> m_calculatorLanguageIds;
    QHash<int, QStringList> m_functionTokens;
    QVector<LegacyToken> m_legacyTokens;
    bool m_showIds = false;
    // English text of each entry to its id, for the localisable keys.
    QHash<QString, int> m_keyIds;
};

// Resource folder, separator, relative name, then "_<language>.<extension>" with
// the language or ".<extension>" without.
QString GetLocalisedResourcePath(const QString& relativeName, const QString& extension,
                                 const QString& language, bool withLanguage);

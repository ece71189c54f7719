#pragma once

// Threads: LoadAvailableLanguages and the Select... operations run on the GUI
// thread at start-up, before other threads exist; every getter may then be
// called from any thread without a lock. Nothing changes afterwards except the
// read-stored-names flag, which the GUI thread sets while it reads a document.

#include "Foundation/Settings/ZAvailableLanguageResource.h"

#include <QStringList>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <memory>

class ISystemLocale;

// The languages of the compiled-in string tables, the current one, and the
// number and date conventions every formatter asks for.
class ZLocaleSettings
{
public:
    // Reads the user's locale from the system.
    ZLocaleSettings();
    explicit ZLocaleSettings(std::unique_ptr<ISystemLocale> systemLocale);
    virtual ~ZLocaleSettings();
    ZLocaleSettings(const ZLocaleSettings&) = delete;
    ZLocaleSettings& operator=(const ZLocaleSettings&) = delete;

    // The process-wide instance.
    static ZLocaleSettings& GetInstance();

    // Lists the string tables "<settings application name>_*.txt" in the folder
    // "Strings" of the resource folder, chooses the preferred language or the best
    // match for the system language, and with useSystemNumberFormat takes the
    // system's decimal point, separators and digits.
    void LoadAvailableLanguages(const QString& preferredAbbreviation, bool useSystemNumberFormat);
    // Fills the system record from the user's locale.
    void ReadSystemLocale();
    // Replaces the source of the user's locale (tests and tools drive the
    // process-wide instance through a fake); read at the next load.
    void SetSystemLocale(std::unique_ptr<ISystemLocale> systemLocale);
    // Reads the header keys of a string table; true when every required key is there.
    static bool ReadLanguageFileHeader(const QString& path, ZAvailableLanguageResource& record);

    bool SelectLanguage(int index);
    bool SelectLanguageByAbbreviation(const QString& abbreviation);
    bool SelectBestLanguage(const QString& abbreviation);
    // The abbreviation of the table made for a Windows language, empty when none is.
    static QString GetAbbreviationForLanguage(int primaryId, int subId);

    // Fills one display name per available language (with direction marks while
    // the current language is left to right) and returns the current index.
    int GetLanguageDisplayNames(QStringList& names, bool useSecondDescription) const;
    QString GetAvailableLanguageAbbreviation(int index) const;
    int GetAvailableLanguageCount() const { return m_languages.size(); }
    int GetCurrentIndex() const { return m_currentIndex; }
    const ZAvailableLanguageResource& GetSystemRecord() const { return m_system; }
    const ZAvailableLanguageResource& GetCurrentRecord() const { return m_current; }

    QString GetLanguageAbbreviation() const { return m_current.GetAbbreviation(); }
    // Primary language id + sub-language id * 1024.
    int GetLanguageId() const;
    QString GetDecimalPoint() const { return m_current.GetDecimalPoint(); }
    QString GetNumericSeparator() const { return m_current.GetNumericSeparator(); }
    QString GetFunctionArgumentSeparator() const { return m_current.GetFunctionArgumentSeparator(); }
    QString GetHoursMinutesSeparator() const { return m_current.GetHoursMinutesSeparator(); }
    QString GetMinutesSecondsSeparator() const { return m_current.GetMinutesSecondsSeparator(); }
    QString GetDateSeparator() const { return m_current.GetDateSeparator(); }
    // "MM_DD_YYYY", "DD_MM_YYYY" or "YYYY_MM_DD".
    QString GetDateComponentOrder() const { return m_current.GetDateComponentOrder(); }
    // The ten digit characters 0 to 9; empty while the ASCII digits are used.
    QString GetNativeDigits() const { return m_current.GetNativeDigits(); }
    bool Uses24HourClock() const { return m_current.Uses24HourClock(); }
    bool UsesAsciiDigits() const { return m_current.UsesAsciiDigits(); }
    bool IsRightToLeft() const { return m_current.IsRightToLeft(); }
    bool IsArabic() const;

    // Changes whenever the current language record may have changed; no two
    // instances share a value, so a reader can tell both apart.
    uint64_t GetRevision() const { return m_revision.load(std::memory_order_acquire); }

    bool GetReadStoredNames() const { return m_readStoredNames.load(); }
    void SetReadStoredNames(bool readStoredNames) { m_readStoredNames.store(readStoredNames); }

private:
    std::unique_ptr<ISystemLocale> m_systemLocale;
    ZAvailableLanguageResource m_system;
    QVector<ZAvailableLanguageResource> m_languages;
    int m_currentIndex = -1;
    ZAvailableLanguageResource m_current;
    std::atomic<bool> m_readStoredNames{true};
    std::atomic<uint64_t> m_revision;

    void Revise();
};

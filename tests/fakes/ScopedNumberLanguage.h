#pragma once

#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "fakes/FakeSystemLocale.h"
#include "fakes/ScopedResourceFolder.h"

#include <memory>

// Makes one of the fixture languages ("enu", "dex", "arx" ...) the language of
// number and date texts for the life of the object, with the given system
// locale (its digits apply to every language), then restores the process-wide
// language and the shared texts.
class ScopedNumberLanguage
{
public:
    explicit ScopedNumberLanguage(const char* abbreviation,
                                  const ZSystemLocaleInfo& system = FakeSystemLocale::English(),
                                  const QString& folder = ScopedResourceFolder::Fixtures())
        : m_settings(std::make_unique<ZLocaleSettings>(std::make_unique<FakeSystemLocale>(system)))
    {
        {
            ScopedResourceFolder resources(folder);
            m_settings->LoadAvailableLanguages(QString::fromLatin1(abbreviation), false);
        }
        ZNumberConventions::SetNumberLocale(m_settings.get());
        ZNumberConventions::UpdateNumberSeparators();
    }
    ~ScopedNumberLanguage()
    {
        ZNumberConventions::SetNumberLocale(nullptr);
        ZNumberConventions::UpdateNumberSeparators();
    }
    ScopedNumberLanguage(const ScopedNumberLanguage&) = delete;
    ScopedNumberLanguage& operator=(const ScopedNumberLanguage&) = delete;

    const ZLocaleSettings& GetSettings() const { return *m_settings; }

    // Tables whose date component orders cannot be read.
    static QString OddDateOrders() { return QStringLiteral(KINETRA_FIXTURES_DIR "/NumberLanguages"); }

    // A system locale that writes Arabic-Indic digits.
    static ZSystemLocaleInfo ArabicIndicDigits()
    {
        ZSystemLocaleInfo info = FakeSystemLocale::English();
        info.nativeDigits = QString::fromUtf8("٠١٢٣٤٥٦٧٨٩");
        return info;
    }

private:
    std::unique_ptr<ZLocaleSettings> m_settings;
};

/*
 * Hands back one locale record fixed at construction, so code that reads the user's locale gets
 * the same answer on each call, whatever the machine is set to.
 */
#pragma once

#include "Platform/ISystemLocale.h"

// A system locale whose values the test sets.
class FakeSystemLocale : public ISystemLocale
{
public:
    explicit FakeSystemLocale(const ZSystemLocaleInfo& info) : m_info(info) {}
    ZSystemLocaleInfo ReadUserLocale() const override { return m_info; }

    // An English (United States) locale with ASCII digits.
    static ZSystemLocaleInfo English()
    {
        ZSystemLocaleInfo info;
        info.languageId = 0x0409;
        info.abbreviatedLanguageName = QStringLiteral("ENU");
        info.languageName = QStringLiteral("English");
        info.decimalSeparator = QStringLiteral(".");
        info.thousandsSeparator = QStringLiteral(",");
        info.listSeparator = QStringLiteral(",");
        info.nativeDigits = QStringLiteral("0123456789");
        return info;
    }

    // Only the id and the abbreviation change: for 0x0407 and "DEU", languageName stays "English"
    // and the separators and digits stay those of English().
    static ZSystemLocaleInfo WithLanguage(quint16 languageId, const char* abbreviation)
    {
        ZSystemLocaleInfo info = English();
        info.languageId = languageId;
        info.abbreviatedLanguageName = QString::fromLatin1(abbreviation);
        return info;
    }

private:
    ZSystemLocaleInfo m_info;
};

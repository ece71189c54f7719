#pragma once

#include <QString>

// The user's locale as the operating system describes it: a Windows-style
// language id and the raw texts the locale record is filled from.
struct ZSystemLocaleInfo
{
    // Primary language in the low 10 bits, sub-language in the upper 6 bits.
    quint16 languageId = 0;
    // Three-letter abbreviation of the language as the system writes it ("ENU").
    QString abbreviatedLanguageName;
    // The language's name in itself ("Deutsch").
    QString languageName;
    QString decimalSeparator;
    QString thousandsSeparator;
    QString listSeparator;
    // The ten digit characters 0 to 9 of the locale.
    QString nativeDigits;
};

// Source of the user's locale; the Linux implementation reads QLocale::system().
class ISystemLocale
{
public:
    virtual ~ISystemLocale() = default;
    virtual ZSystemLocaleInfo ReadUserLocale() const = 0;
};

#pragma once

#include "Platform/ISystemLocale.h"

#include <QLocale>

// The user's locale taken from a QLocale (the system locale by default), with
// the language mapped to its Windows language id and abbreviation.
class ZSystemLocale : public ISystemLocale
{
public:
    ZSystemLocale();
    explicit ZSystemLocale(const QLocale& locale);

    ZSystemLocaleInfo ReadUserLocale() const override;

private:
    QLocale m_locale;
    bool m_useSystem;
};

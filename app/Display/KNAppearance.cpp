/*
 * Supplies the colours and fonts for screen or printer-friendly drawing. SetPrinterFriendly swaps
 * the stored brushes and pen and then signals the change, while most fonts are read from the
 * application at each call.
 */
#include "Display/KNAppearance.h"

#include "Foundation/Settings/ZLocaleSettings.h"

#include <QApplication>

KNAppearance::KNAppearance()
{
    Register(this);
    m_gameFont = QFont(QStringLiteral("Arial"));
    // At scale 1.2, 14 points becomes 16.8 and is cut to 16. The size is computed once here, so a
    // later language change does not resize this font.
    m_gameFont.setPointSize(int(14 * GetFontScaleFactor()));
    SetPrinterFriendly(false);
}

QFont KNAppearance::GetFont1() const
{
    return QApplication::font();
}
QFont KNAppearance::GetFont2() const
{
    return QApplication::font();
}
QFont KNAppearance::GetFont3() const
{
    return QApplication::font();
}
QFont KNAppearance::GetFont4() const
{
    return QApplication::font();
}
QFont KNAppearance::GetFont5() const
{
    return QApplication::font();
}
QFont KNAppearance::GetFont6() const
{
    return QApplication::font();
}
QFont KNAppearance::GetFont7() const
{
    return QApplication::font();
}

double KNAppearance::FontScaleForLanguage(const QString& abbreviation)
{
    // Only the first two letters count, and case matters: "jpn" gives "jp" and 1.2, "enu" gives
    // "en" and 1.0.
    const QString prefix = abbreviation.left(2);
    for (const char* scaled : {"ar", "ch", "th", "jp"}) {
        if (prefix == QLatin1String(scaled))
            return 1.2;
    }
    return 1.0;
}

double KNAppearance::GetFontScaleFactor() const
{
    return FontScaleForLanguage(ZLocaleSettings::GetInstance().GetLanguageAbbreviation());
}

int KNAppearance::GetScaleFactor() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 1;
    bool ok = false;
    const int scale = app->property("displayScale").toInt(&ok);
    // A missing or non-numeric property clears ok, and zero or a negative number is refused too,
    // so the result is at least 1.
    return ok && scale > 0 ? scale : 1;
}

void KNAppearance::SetPrinterFriendly(bool isPrinterFriendly)
{
    m_printerFriendly = isPrinterFriendly;
    m_backgroundBrush = QBrush(Qt::white);
    if (isPrinterFriendly) {
        m_brushB = QBrush(Qt::white);
        m_penB = QPen(Qt::black);
    } else {
        m_brushB = QBrush(QColor(0x44, 0x7f, 0xc1));
        m_penB = QPen(Qt::transparent);
    }
    // Emitted last, so that receivers reading the brushes and pen already get the new set.
    emit UpdateColorAppearance(isPrinterFriendly);
}

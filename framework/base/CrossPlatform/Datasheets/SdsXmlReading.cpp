/*
 * Turns attribute text into numbers and lists, with numbers read in the C locale so that the
 * result does not depend on the user's language settings.
 */
#include "Datasheets/SdsXmlReading.h"

#include <QDomElement>
#include <QLocale>

#include <cmath>

int SdsXmlReading::Integer(const QString& text)
{
    bool ok = false;
    const int value = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? value : 0;
}

int SdsXmlReading::Integer(const QDomElement& element, const QString& name)
{
    return Integer(element.attribute(name));
}

double SdsXmlReading::Number(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // "inf" and "nan" can parse without error, so ok alone would let them through.
    return ok && std::isfinite(value) ? value : 0.0;
}

double SdsXmlReading::Number(const QDomElement& element, const QString& name)
{
    return Number(element.attribute(name));
}

QStringList SdsXmlReading::Items(const QDomElement& element, const QString& name)
{
    // Items keep their surrounding blanks; Integer and Number trim them.
    return element.attribute(name).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

/*
 * Stores the derivative settings as attributes of a child element and reads them back, telling
 * apart a missing element, a missing attribute and a number that cannot be read.
 */
#include "Foundation/Numerics/ZDerivativeSettings.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

namespace {

const char* const kElement = "Derivative";

// A decimal attribute: the fallback when absent, 0 when not a number.
int ReadIntOr(const QDomElement& element, const QString& name, int absent)
{
    if (!element.hasAttribute(name))
        return absent;
    qint32 value = 0;
    return ReadIntAttribute(element, name, value) ? value : 0;
}

} // namespace

void ZDerivativeSettings::Save(QDomElement& element)
{
    QDomElement derivative = CreateChildElement(element, QString::fromLatin1(kElement));
    if (derivative.isNull())
        return;
    WriteIntAttribute(derivative, QStringLiteral("Algorithm"), m_algorithm);
    WriteIntAttribute(derivative, QStringLiteral("Span"), m_span);
    WriteBoolAttribute(derivative, QStringLiteral("IsAdaptive"), m_adaptive);
}

void ZDerivativeSettings::Load(const QDomElement& element)
{
    const QDomElement derivative = element.firstChildElement(QString::fromLatin1(kElement));
    // Keeps the current settings, whereas an element without attributes sets algorithm 0 and span
    // 5.
    if (derivative.isNull())
        return;
    // Both numbers are stored as read, without limits, so a span of 500 comes through unchanged.
    m_algorithm = ReadIntOr(derivative, QStringLiteral("Algorithm"), 0);
    m_span = ReadIntOr(derivative, QStringLiteral("Span"), 5);
    ReadBoolAttribute(derivative, QStringLiteral("IsAdaptive"), m_adaptive);
}

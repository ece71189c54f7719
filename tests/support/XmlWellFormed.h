#pragma once

// Whether a text is well-formed XML as a real parser reads it: the text goes
// inside one root element, with the named entities of MathML and HTML that
// the calculator's writers use declared. The character data read is handed
// back, so a test can see that names arrive as they were.

#include <QString>
#include <QXmlStreamReader>

namespace testsupport {

inline bool IsWellFormedXml(const QString& fragment, QString* characters = nullptr, QString* error = nullptr)
{
    static const char* const kEntities =
        "<!DOCTYPE root ["
        "<!ENTITY nbsp \"&#xA0;\"><!ENTITY int \"&#x222B;\"><!ENTITY le \"&#x2264;\">"
        "<!ENTITY GreaterEqual \"&#x2265;\"><!ENTITY equiv \"&#x2261;\"><!ENTITY NotEqual \"&#x2260;\">"
        "<!ENTITY Sqrt \"&#x221A;\"><!ENTITY not \"&#xAC;\"><!ENTITY and \"&#x2227;\">"
        "<!ENTITY or \"&#x2228;\"><!ENTITY dd \"&#x2146;\">]>";
    QXmlStreamReader reader(QLatin1String(kEntities) + QStringLiteral("<root>") + fragment +
                            QStringLiteral("</root>"));
    QString text;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    if (characters)
        *characters = text;
    if (error)
        *error = reader.errorString();
    return !reader.hasError();
}

} // namespace testsupport

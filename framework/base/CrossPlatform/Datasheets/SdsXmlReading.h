#pragma once

#include <QString>
#include <QStringList>

class QDomElement;

// How the binary datasheet reads an authored datasheet element's attributes:
// a missing attribute is an empty text, an integer or a number that does not
// parse is 0, and lists are comma-separated with empty items dropped.
class SdsXmlReading
{
public:
    static int Integer(const QString& text);
    static int Integer(const QDomElement& element, const QString& name);
    // A finite number in the C locale; 0 otherwise.
    static double Number(const QString& text);
    static double Number(const QDomElement& element, const QString& name);
    static QStringList Items(const QDomElement& element, const QString& name);
};

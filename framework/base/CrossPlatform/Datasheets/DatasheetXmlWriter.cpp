/*
 * Turns a DOM element and everything below it into indented XML text on a device. The entry
 * function first climbs to the document to learn the element's path and depth, then WriteElement
 * recurses through the children, handing down both. For each element it takes the attributes out
 * of a pending list, first as the matching order lists ask, then the rest by name, so the same
 * document gives the same text. Values and comments pass through their own clean-up just before
 * they are written.
 */
#include "Datasheets/DatasheetXmlWriter.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QIODevice>
#include <QPair>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Attribute = QPair<QString, QString>;

const QString kLineBreakEntry = QStringLiteral("\n");

QString Indent(int depth)
{
    return QString(2 * depth, QLatin1Char(' '));
}

// The caller must pass a device that is open for writing. The text already holds CR LF, so a
// device opened with QIODevice::Text would turn each line end into CR CR LF on Windows.
void Write(QIODevice& device, const QString& text)
{
    device.write(text.toUtf8());
}

// Whether XML 1.0 allows the character at all (as itself or as a reference).
bool IsXmlCharacter(ushort unit)
{
    // Tests one UTF-16 unit, not a whole character. Surrogates pass, so a character stored as a
    // pair keeps both halves.
    return unit >= 0x20 ? unit != 0xFFFE && unit != 0xFFFF : unit == 0x09 || unit == 0x0A || unit == 0x0D;
}

// An attribute value that reads back as itself: the markup characters as
// entities, tab and line ends as references (a parser would turn them into
// blanks), characters XML cannot hold dropped. Sensor memory and hand-edited
// files may hold any of them.
QString EscapedValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        case 0x09:
            escaped += QLatin1String("&#9;");
            break;
        case 0x0A:
            escaped += QLatin1String("&#10;");
            break;
        case 0x0D:
            escaped += QLatin1String("&#13;");
            break;
        default:
            if (IsXmlCharacter(c.unicode()))
                escaped += c;
            break;
        }
    }
    return escaped;
}

// A comment's text as a comment may hold it: no "--" and no "-" at its end.
QString CommentText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x08\\x0B\\x0C\\x0E-\\x1F\\x{FFFE}\\x{FFFF}]")));
    // One pass is not enough, as the replacement does not look at its own result: "---" becomes "-
    // --" and then "- - -".
    while (text.contains(QLatin1String("--")))
        text.replace(QLatin1String("--"), QLatin1String("- -"));
    // A final "-" would join the closing mark to form "--->", which XML does not allow.
    if (text.endsWith(QLatin1Char('-')))
        text += QLatin1Char(' ');
    return text;
}

void WriteAttribute(QIODevice& device, const Attribute& attribute)
{
    Write(device, QLatin1Char(' ') + attribute.first + QStringLiteral("=\"") + EscapedValue(attribute.second) +
                      QLatin1Char('"'));
}

void WriteElement(const QDomElement& element, QIODevice& device, const QVector<QStringList>& order,
                  const QString& parentPath, int depth)
{
    const QString tag = element.tagName();
    const QString path = parentPath + QLatin1Char('/') + tag;
    Write(device, Indent(depth) + QLatin1Char('<') + tag);

    // Holds the attributes not yet written. QDomNamedNodeMap promises no order, so the order has
    // to come from the lists and the sort below.
    QVector<Attribute> pending;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        pending.append({attribute.name(), attribute.value()});
    }

    if (order.size() >= 2) {
        for (const QStringList& list : order) {
            // The suffix is compared as plain text: "/Unit" fits "/Units/UnitGroup/Unit" but not a
            // tag that merely ends in "Unit". More than one list may match, and they are applied
            // in turn.
            if (list.isEmpty() || !path.endsWith(list.first()))
                continue;
            for (int i = 1; i < list.size(); ++i) {
                const QString& entry = list.at(i);
                if (entry == kLineBreakEntry) {
                    // With nothing left to write, a break would only push the closing bracket onto
                    // a line of its own. The blanks are one short because WriteAttribute adds its
                    // own: for "Unit" at depth 1, 2 + 5 + 1 puts the attribute in column 8, right
                    // under the first.
                    if (!pending.isEmpty())
                        Write(device, QStringLiteral("\r\n") + Indent(depth) +
                                          QString(tag.size() + 1, QLatin1Char(' ')));
                    continue;
                }
                const auto found = std::find_if(pending.begin(), pending.end(),
                                                [&](const Attribute& a) { return a.first == entry; });
                if (found != pending.end()) {
                    WriteAttribute(device, *found);
                    // Removing it ensures that a later entry or a second matching list cannot
                    // write the attribute twice.
                    pending.erase(found);
                }
            }
        }
    }
    std::sort(pending.begin(), pending.end(),
              [](const Attribute& a, const Attribute& b) { return a.first < b.first; });
    for (const Attribute& attribute : pending)
        WriteAttribute(device, attribute);

    // Text counts as a child node, so an element holding nothing but text still gets separate
    // start and end tags.
    if (!element.hasChildNodes()) {
        Write(device, QStringLiteral("/>\r\n"));
        return;
    }
    Write(device, QStringLiteral(">\r\n"));
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            WriteElement(child.toElement(), device, order, path, depth + 1);
        else if (child.isComment())
            Write(device, Indent(depth + 1) + QStringLiteral("<!--") + CommentText(child.toComment().data()) +
                              QStringLiteral("-->\r\n"));
    }
    Write(device, Indent(depth) + QStringLiteral("</") + tag + QStringLiteral(">\r\n"));
}

} // namespace

void WriteDatasheetElement(const QDomElement& element, QIODevice& device,
                           const QVector<QStringList>& attributeOrder)
{
    if (element.isNull())
        return;
    QString parentPath;
    int depth = 1;
    // Stops at the document node, which is not an element. A unit three levels below the root gets
    // the path of its three ancestors and depth 4, so order lists and indentation work as if the
    // whole document were written. The root itself has depth 1.
    for (QDomNode parent = element.parentNode(); parent.isElement(); parent = parent.parentNode()) {
        parentPath.prepend(QLatin1Char('/') + parent.toElement().tagName());
        ++depth;
    }
    WriteElement(element, device, attributeOrder, parentPath, depth);
}

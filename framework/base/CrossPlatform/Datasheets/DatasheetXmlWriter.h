#pragma once

#include <QStringList>
#include <QVector>

class QDomElement;
class QIODevice;

// Writes datasheet XML in one fixed layout: two blanks of indentation per
// level, CR LF line ends, for each kind of element the attributes its order
// list names first and in that order, all others after them sorted by name.
// Only element and comment nodes are written; text is not. UTF-8 output.
// Attribute values are escaped (& < > " and tab and line ends as references;
// characters XML cannot hold are dropped) and comments kept free of "--", so
// whatever the document holds, what is written parses back to it.
//
// Each order list holds a path suffix (tag names joined by "/") and then
// attribute names or "\n" for a line break that aligns the next attribute
// under the first. A list applies to an element whose path ("/A/B/C") ends
// with its suffix. Order lists apply only when there are two or more.
// Stateless; any thread, as long as nobody changes the document meanwhile.
void WriteDatasheetElement(const QDomElement& element, QIODevice& device,
                           const QVector<QStringList>& attributeOrder);

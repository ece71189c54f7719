#pragma once

#include <QString>

class QColor;
class QDomElement;
class QDomNode;

// A colour stored as a child element with the integer attributes "R", "G",
// "B" and "A" (0 to 255, in that order).

// Writes on a new child `name` of the parent, or on the parent itself when the
// name is empty; false when the target element is null.
bool WriteColorElement(QDomElement parent, const QString& name, const QColor& color);
// Reads the first child `name`: "R", "G", "B", "A" in that order, each stored
// into the colour as soon as it parses as a base-10 integer in 0..255. Stops
// at the first that does not and answers false; false for an empty name or a
// missing child.
bool ReadColorElement(const QDomNode& parent, const QString& name, QColor& color);

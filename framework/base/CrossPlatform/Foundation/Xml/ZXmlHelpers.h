#pragma once

#include <QString>

class QDomElement;
struct CheckedItemList;
class ZNumberFormatter;

// Shared helpers for the attributes and child elements of saved objects:
// booleans, integers and doubles in their stored text forms, child elements,
// the checked-item list and the persisted settings of a number formatter.
// Stored numbers are always written and read in the C locale with round-trip
// precision, whatever the process locale is. Safe on any thread for elements
// that the calling thread owns.

// Reads "TRUE" or "1" as true and any other non-empty text as false. Returns
// false and leaves `value` unchanged when the element is null, the name is empty
// or the attribute is missing or empty.
bool ReadBoolAttribute(const QDomElement& element, const QString& name, bool& value);
// Writes "TRUE" or "FALSE"; false when the element is null or the name empty.
// Writers take the element by value: it is a handle to the node in its document.
bool WriteBoolAttribute(QDomElement element, const QString& name, bool value);

// Decimal integers. Reading accepts surrounding blanks and a leading "+"; it
// returns false and leaves `value` unchanged for a missing, empty, malformed or
// out-of-range text.
bool ReadIntAttribute(const QDomElement& element, const QString& name, qint32& value);
bool WriteIntAttribute(QDomElement element, const QString& name, qint64 value);

// Doubles in the shortest text that reads back to the same value ("0.1",
// "-0", "1.7976931348623158e+307", "inf", "nan"). Reading returns false and
// leaves `value` unchanged for a missing, empty or malformed text.
bool ReadDoubleAttribute(const QDomElement& element, const QString& name, double& value);
bool WriteDoubleAttribute(QDomElement element, const QString& name, double value);

// The stored text forms used by the attribute helpers, for files and
// protocols that are not XML.
QString DoubleToStoredText(double value);
bool StoredTextToDouble(const QString& text, double& value);
bool StoredTextToInt(const QString& text, qint32& value);

// A new element `name` in the parent's document, appended as the parent's last
// child; the parent itself when the name is empty. A null parent gives a null
// element.
QDomElement CreateChildElement(QDomElement parent, const QString& name);

// Reads the checked-item list from the first child element `childName` (or
// from `element` itself when the name is empty). False when that element is null.
bool ReadCheckedItemList(const QDomElement& element, const QString& childName, CheckedItemList& list);

// Writes the formatter's settings as attributes of CreateChildElement(parent,
// childName); false when that element is null.
bool SaveNumberFormatter(QDomElement parent, const QString& childName, const ZNumberFormatter& formatter);
// Applies the settings stored in the first child element `childName` (or in
// `element` itself when the name is empty) through the formatter's setters. A
// format saved in engineering mode comes back in scientific mode with the
// engineering digit count. Missing or unreadable attributes are skipped and
// leave their setting as it was; the range is applied as one pair. True only
// when every attribute was read.
bool LoadNumberFormatter(const QDomElement& element, const QString& childName, ZNumberFormatter& formatter);

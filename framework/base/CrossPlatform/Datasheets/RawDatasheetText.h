#pragma once

#include <QString>

// Brings the texts and numbers of a datasheet that a sensor keeps in its own
// memory into the form of the installed datasheet set. Stateless; any thread.

// The number rounded to five decimals, a last decimal pair of 99 moved one
// step of 0.00001 away from zero and one of 01 one step toward it, so a value
// stored in single precision comes back as the decimal it was written as. A
// text that is no finite number gives 0.
double RoundRawDatasheetValue(const QString& text);

// A display text (sensor or measurement name) as a tag of the datasheet
// string tables: letters and digits kept, Greek letters spelled out, "%" as
// "percent", everything else dropped. The capitalising mode upper-cases the
// first letter of each word, writes "%" as "Percent" and "/" as "Per".
QString MakeStringTag(const QString& text, bool capitalise);

// The datasheet set's tag of a unit text as sensors store it (a symbol, a
// name or a tag itself, compared without case); "?? text ??" when unknown.
QString LookupUnitTag(const QString& unit);

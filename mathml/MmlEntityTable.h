#pragma once

// The twelve named entities the MathML reader knows beyond XML's own, and
// the DOCTYPE that declares them in front of every formula.

#include <QString>

struct MmlEntityEntry
{
    const char* name;  // "le"
    const char* value; // numeric character references: "&#x02264;"
};

class MmlEntityTable
{
public:
    static const MmlEntityEntry* entries();
    static int count();
    // "<!DOCTYPE math [", one "<!ENTITY name "value">" line per entity
    // (indented by a tab), "]>", every line ending with a line feed.
    static QString entityDoctype();
};

#pragma once

// The constant operator dictionary (generated from tools/mml_tables.txt by
// tools/make_mml_tables.py) and its search: an operator's text and form give
// the entry whose spacing and stretching layout uses.

#include "OperatorEntry.h"

#include <QString>

class MmlOperatorDictionary
{
public:
    static const OperatorEntry* entries();
    static int entryCount();
    // The entry used when nothing is found: infix, thickmathspace on both
    // sides, no stretching.
    static const OperatorEntry* defaultEntry();

    // The entry of an operator's text in the wanted form, falling back to
    // its infix, postfix and prefix entries and at last the default one; the
    // text is also looked up through the entity names whose value it is.
    // Never null.
    static const OperatorEntry* findOperator(const QString& text, Mml::FormType form);
    // A property of an entry by name ("lspace", "stretchy", ...): null for a
    // property the entry lacks or a name that is none of the nine.
    static QString dictionaryValue(const OperatorEntry* entry, const QString& name);
};

#pragma once

// The constant element table of the MathML renderer, one row per node type
// (generated from tools/mml_tables.txt by tools/make_mml_tables.py).

#include "MmlElementSpec.h"

class MmlElementTable
{
public:
    // The rows in search order.
    static const MmlElementSpec* rows();
    static int rowCount();
    // The row of a node type; null for NoNode or an out-of-range value.
    static const MmlElementSpec* find(Mml::NodeType type);
    // The row whose tag is the given one (matched exactly); null for none.
    static const MmlElementSpec* findTag(const QString& tag);
    // The type name of a node type, as used in messages ("MfracNode").
    static QString typeName(Mml::NodeType type);
};

#pragma once

// One row of the element table: which tag makes which node type, how the
// builder treats the element's children, and which child types and
// attribute names the element accepts.

#include "Mml.h"

#include <QString>

struct MmlElementSpec
{
    // Child rules other than an exact count.
    enum ChildRule
    {
        AnyChildren = -1,    // any number, each built
        ImplicitRow = -2,    // several are grouped in an inferred row
        IgnoredChildren = -3 // not built
    };
    static constexpr unsigned AnyChildType = 0xFFFFFFFFu;

    Mml::NodeType type;
    const char* tag;               // null for character data and unknown elements
    const char* typeName;          // used in messages and the debug dump
    int childRule;                 // a ChildRule, or the exact number of children
    unsigned childTypes;           // bit (1 << type) per allowed child type
    const char* const* attributes; // sorted; null when any attribute passes
    int attributeCount;

    bool acceptsChild(Mml::NodeType child) const { return (childTypes >> child) & 1u; }
    bool acceptsAnyAttribute() const { return attributes == nullptr; }
    bool acceptsAttribute(const QString& name) const;
};

#pragma once

// One entry of the operator dictionary: the operator's name (its characters,
// or an entity reference such as "&le;", as bytes), its form, its properties
// (each a text or null) and the direction it stretches in.

#include "Mml.h"

struct OperatorEntry
{
    const char* name;
    Mml::FormType form;
    const char* accent;
    const char* fence;
    const char* largeop;
    const char* lspace;
    const char* minsize;
    const char* movablelimits;
    const char* rspace;
    const char* separator;
    const char* stretchy;
    Mml::StretchDir stretchDir;
};

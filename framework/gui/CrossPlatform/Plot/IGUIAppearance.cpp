/*
 * Keeps the one registered appearance pointer without owning it; a later Register replaces the
 * earlier object.
 */
#include "Plot/IGUIAppearance.h"

IGUIAppearance* IGUIAppearance::s_instance = nullptr;

IGUIAppearance::~IGUIAppearance()
{
    // A replaced object must not clear its successor's registration.
    if (s_instance == this)
        s_instance = nullptr;
}

IGUIAppearance* IGUIAppearance::Instance()
{
    return s_instance;
}

void IGUIAppearance::Register(IGUIAppearance* appearance)
{
    s_instance = appearance;
}

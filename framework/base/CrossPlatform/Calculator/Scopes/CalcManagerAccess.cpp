/*
 * Keeps one manager behind a file-local pointer, cleared before the delete so that calls made
 * during destruction already get null.
 */
#include "Calculator/Scopes/CalcManagerAccess.h"

#include "Calculator/Scopes/ZCalcManager.h"

namespace {

ZCalcManager* g_manager = nullptr;

} // namespace

void CreateCalcManager()
{
    if (g_manager)
        return;
    auto* manager = new ZCalcManager();
    g_manager = manager;
}

void DestroyCalcManager()
{
    ZCalcManager* manager = g_manager;
    g_manager = nullptr;
    delete manager;
}

ZCalcManager* GetCalcManager()
{
    return g_manager;
}

/*
 * Keeps the process-wide registry pointer, null until Install sets it; replacing or clearing it
 * deletes nothing.
 */
#include "Firmware/IFirmwareRegistry.h"

namespace {

IFirmwareRegistry*& Installed()
{
    static IFirmwareRegistry* registry = nullptr;
    return registry;
}

} // namespace

IFirmwareRegistry* IFirmwareRegistry::GetInstalled()
{
    return Installed();
}

void IFirmwareRegistry::Install(IFirmwareRegistry* registry)
{
    Installed() = registry;
}

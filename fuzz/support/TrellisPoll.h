#pragma once

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaPollContext.h"
#include "Interfaces/TrellisInterface.h"

namespace FuzzSupport {

// One poll of the interface's data, as the hardware manager's poll makes it.
inline void PollTrellis(TrellisInterface& trellis)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    NorvaPollContext poll(
        &hardware->GetNorvaTriggerState(), hardware,
        dynamic_cast<INorvaDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false)),
        dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
    trellis.PollForData(poll);
}

} // namespace FuzzSupport

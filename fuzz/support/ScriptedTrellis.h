#pragma once

#include "emulators/TrellisEmulator.h"
#include "support/ByteScript.h"

#include <functional>

namespace FuzzSupport {

// Makes the fuzz input the device's side of the Trellis protocol: every
// vendor request the host sends is, as the script's next byte says, answered
// by the device as it stands (0, a multiple of 4, or the script's end: the
// handler it had before, an emulated module or memory, else the emulator's
// own table), answered with the script's next bytes (as many as the byte
// after says; the emulator hands over at most what the request asked for,
// as a device's transfer would), or failed. seen, when given, sees every
// request first.
inline void AnswerFromScript(TrellisEmulator& device, ByteScript& script,
                             std::function<void(const EmulatedRequest&)> seen = {})
{
    for (int code = 0; code < 256; ++code) {
        const TrellisEmulator::RequestHandler before = device.GetRequestHandler(code);
        device.SetRequestHandler(
            code, [&script, seen, before](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
                if (seen)
                    seen(request);
                const int mode = script.Byte();
                if (mode <= 0 || mode % 4 == 0)
                    return before && before(request, ok, answer);
                *ok = mode % 4 != 3;
                if (request.in && *ok)
                    *answer = script.Take(script.Byte());
                return true;
            });
    }
}

} // namespace FuzzSupport

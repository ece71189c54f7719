#pragma once

#include "Firmware/Jam/IJamTapPort.h"

#include <string>

// The services the interpreter asks of its host besides the TAP: the export,
// frequency and print hooks and the host's message log.
class IJamHost : public IJamTapPort
{
public:
    virtual void Export(const std::string& key, long value) = 0;
    // 0, or a status when the host cannot take the frequency.
    virtual int SetFrequency(long hertz) = 0;
    virtual void PrintText(const std::string& text) = 0;
    virtual void Message(const std::string& text) = 0;
};

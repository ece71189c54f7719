#pragma once

class ISerialPort;

// Reads a serial line until a wanted count of bytes has come or a time-out
// has passed, over a port whose single read may stop at the first bytes.
class SerialReadLoop
{
public:
    SerialReadLoop() = delete;

    // Reads up to length bytes within timeoutMs; received gets the count.
    // False only when a port read fails (or for a bad buffer); a short count
    // after the time-out is still a success.
    static bool ReadUpTo(ISerialPort& port, void* buffer, int length, int* received, int timeoutMs);
    // True only when all length bytes came within timeoutMs.
    static bool ReadExactly(ISerialPort& port, void* buffer, int length, int* received, int timeoutMs);
};

#pragma once

#include <termios.h>

// The raw line settings a serial port asks of a tty, as a pure function over
// a termios record so that what reaches the line can be checked without a
// UART (a pseudo terminal keeps only some of them).
class SerialLineSettings
{
public:
    SerialLineSettings() = delete;

    // False for settings no line takes: baud rate 0 or below, data bits
    // outside 5 to 8, stop bits other than 1 and 2.
    static bool IsValid(int baud, int dataBits, int stopBits);
    // Raw mode (no echo, no line editing, no translation, no flow control,
    // reads return at once), the character frame (parity 1 even, 2 odd, any
    // other code none) and, for a standard rate, the speed. True when the
    // rate has a standard code; otherwise the speed is left for the kernel's
    // free-rate call.
    static bool Fill(termios* line, int baud, int parity, int dataBits, int stopBits);
    // The standard code of a rate, or false.
    static bool StandardRateCode(int baud, speed_t* code);
};

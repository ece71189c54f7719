#pragma once

#include <QtGlobal>

// Writes bytes to the debug log, 16 to a line: "%04x: " with the offset of
// the line's first byte, the bytes in hexadecimal, then the printable ones
// as characters ("." for others). Nothing for a null pointer or count 0.
// Safe on any thread.
void HexDump(const void* bytes, qint64 count);

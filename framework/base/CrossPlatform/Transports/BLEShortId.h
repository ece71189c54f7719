#pragma once

#include <QtGlobal>

// The 32-bit short id by which the system names a GATT service or
// characteristic, made from its UUID bytes in written order (most significant
// first). The maker's UUIDs (first byte 0x4A) give 0x4A00CCTT from their
// channel and role bytes, 0 when shorter than 6 bytes; a 16-bit UUID gives its
// two bytes swapped (18 0D gives 0x0D18), and so does its 128-bit form on the
// Bluetooth base UUID; any other 128-bit UUID gives the complement of the
// wrapping sum of its four little-endian words. Fewer than 2 bytes give 0.
quint32 GetShortId(const quint8* uuid, int count);

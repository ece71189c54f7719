/*
 * Composes generators that turn a time into record bytes: a quantity is sampled, then encoded.
 * Echo is Records with distances first converted to round-trip times.
 */
#include "emulators/EmulatedTrajectory.h"

#include <cmath>

double EmulatedTrajectory::EchoMicroseconds(double distanceMetres, double speedOfSound)
{
    return 2.0 * distanceMetres / speedOfSound * 1e6;
}

EmulatedTrajectory::RecordGenerator EmulatedTrajectory::Records(Quantity quantity, Encoder encode)
{
    // Both functions are captured by value, so the generator can outlive this call.
    return [quantity, encode](qint64, double seconds, int recordSize) {
        return encode(quantity(seconds), recordSize);
    };
}

EmulatedTrajectory::RecordGenerator EmulatedTrajectory::Echo(Quantity distanceMetres, double speedOfSound,
                                                             Encoder encode)
{
    return Records([distanceMetres,
                    speedOfSound](double t) { return EchoMicroseconds(distanceMetres(t), speedOfSound); },
                   encode);
}

QByteArray EmulatedTrajectory::LittleEndian(double value, int recordSize)
{
    QByteArray bytes(std::max(recordSize, 0), '\0');
    // Negative values become 0. An echo of 5830.9 rounds to 5831, or 0x16C7, stored as C7 16;
    // shorter records keep the low bytes, and bytes past the eighth stay zero.
    quint64 raw = value <= 0 ? 0 : quint64(std::llround(value));
    for (int i = 0; i < bytes.size() && i < 8; ++i) {
        bytes[i] = char(raw & 0xFF);
        raw >>= 8;
    }
    return bytes;
}

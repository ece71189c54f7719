#pragma once

#include <cstdint>

// What the sensor model and the interfaces treat differently by sensor id,
// beyond what the sensors' datasheets say: one table, one row per id (or
// range of ids) that differs, read by the sensors and by the interfaces that
// stream, decode and configure them. An id without a row has no trait.
class NorvaSensorProfiles
{
public:
    enum Trait : std::uint32_t
    {
        // Turns its inputs into channels of the digital adapter interface
        // (its own measurements are internal unless it is a photogate timer);
        // reads at the adapter's pace.
        DigitalAdapter = 1u << 0,
        // A photogate timer on the adapter: four inputs, one stored gate
        // spacing, 20 ms a record over a wireless link; its measurements show.
        PhotogateTimer = 1u << 1,
        // A two-input adapter: 7-byte records; logged runs carry no samples
        // of it, and a loaded one takes its default period.
        TwoInputAdapter = 1u << 2,
        // Its input state is read from one sample record, not the state word.
        StateFromSample = 1u << 3,
        // Its input state sits in bits 4-5 of the state word.
        StateInHighBits = 1u << 4,
        // A motion detector: needs a moment to settle before its first echo.
        MotionDetector = 1u << 5,
        // A rotary motion sensor: the distance of a full turn of its wheel
        // converts its angle into a distance.
        RotaryMotion = 1u << 6,
        // Decodes the two-input adapter's records itself when it sits
        // behind one; such a port keeps the stream's own period.
        ReadsAdapterRecords = 1u << 7,
        // Counts of a turn can be chosen (360 by default).
        EncoderResolution = 1u << 8,
        // Offers the wheel distance presets.
        DistancePresets = 1u << 9,
        // The wheel distance is a distance per turn (others: per degree).
        DistancePerTurn = 1u << 10,
        // The wheel distance is kept in a constant measurement.
        DistanceAsConstant = 1u << 11,
        // Two gain inputs of group 3 (1, 10, 100).
        TwoGainInputs = 1u << 12,
        // Its range command names the input.
        RangeByInput = 1u << 13,
        // Reads once a second, whatever is asked.
        FixedOneSecond = 1u << 14,
        // No fastest period of its own.
        NoRateLimit = 1u << 15,
        // Stands for the whole of group 6 on a family interface.
        Group6Alias = 1u << 16,
        // Keeps the zero-on-start flag of documents from before version 1.
        KeepsOldZeroOnStart = 1u << 17,
        // Its second visible measurement is the default one.
        SecondMeasurementDefault = 1u << 18,
        // A fast input of the handheld logger (20 us steps, not 50 us).
        FastLoggerInput = 1u << 19,
        // Ready to sample without an interface (it carries its own).
        ReadyWithoutInterface = 1u << 20,
    };

    struct Profile
    {
        int firstId;
        int lastId;
        std::uint32_t traits;
    };

    // Whether a device can report a sensor of the id: ids from 1. A sensor of
    // another id has no datasheet, so a document neither restores nor keeps
    // it.
    static bool IsDeviceId(int sensorId) { return sensorId >= 1; }
    // The traits of the id; 0 for an id without a row.
    static std::uint32_t TraitsOf(int sensorId);
    static bool Has(int sensorId, Trait trait) { return (TraitsOf(sensorId) & trait) != 0; }
    // The rows, in ascending order of ids, without overlaps.
    static const Profile* Begin();
    static const Profile* End();
};

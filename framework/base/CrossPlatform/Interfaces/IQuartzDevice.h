#pragma once

// What the block decoding of a universal interface needs of its device: the
// sample bytes the driver's thread has buffered, the buffer's fault flags,
// stopping the stream and the sensor requests of a triggered readout. The
// interface hands it its driver; tests and fuzzing hand it bytes of their
// own. Used on the thread that polls.
class IQuartzDevice
{
public:
    virtual ~IQuartzDevice() = default;
    virtual int AvailableSampleBytes() const = 0;
    // Moves up to length buffered bytes; the count moved.
    virtual int ReadSampleData(void* buffer, int length) = 0;
    virtual bool HasOverflowed() const = 0;
    virtual bool HasReadError() const = 0;
    virtual bool StopSampling() = 0;
    virtual bool WriteSpiData(int channel, const void* data, int length) = 0;
    virtual bool ReadSpiData(int channel, void* buffer, int length, int* transferred) = 0;
};

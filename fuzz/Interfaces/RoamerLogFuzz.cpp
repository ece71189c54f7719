// A Roamer log file of arbitrary bytes: blocks are read inside the file (the
// sanitizers watch every read), their sample data together never exceed the
// file, and every time and value handed on is finite.
#include "Interfaces/RoamerLogReader.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class CheckingSink : public RoamerLogReader::Sink
{
public:
    void OnRunStart(double start, double end) override { Check(std::isfinite(start) && std::isfinite(end)); }
    void OnValue(int, double time, double value) override
    {
        Check(std::isfinite(time) && std::isfinite(value));
    }
    void OnCalibration(int, const QVector<double>& coefficients) override
    {
        Check(coefficients.size() <= RoamerLogReader::kMaxCoefficients);
    }
    void OnSampleData(const uchar* bytes, qint64 length, double period) override
    {
        Check(bytes && length > 0 && std::isfinite(period) && period >= 0.0);
        // Touch every byte, so a block reaching past the file is caught.
        unsigned sum = 0;
        for (qint64 i = 0; i < length; ++i)
            sum += bytes[i];
        checksum += sum;
        sampleBytes += length;
    }
    qint64 sampleBytes = 0;
    unsigned checksum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), int(size));
    CheckingSink sink;
    const int blocks = RoamerLogReader::Read(file, sink);
    // Every block has at least its 4-byte head.
    Check(blocks >= 0 && qint64(blocks) * 4 <= qint64(size));
    Check(sink.sampleBytes <= qint64(size));
    return 0;
}

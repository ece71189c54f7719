#pragma once

#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <QtEndian>

// A raw reader: reads one value of its format from the current record at the
// decode cursor, little-endian, and stamps it with the record's time. Format
// gives the byte count (kSize) and the decoding of those bytes (Read). Outside a record pass
// a reader has no value.
template <class Format> class NorvaMacroReader : public NorvaMeasurementMacro
{
public:
    static constexpr int kSize = Format::kSize;

    void CalcProc(MacroDecodeContext& context) override
    {
        m_x = context.currentTime;
        const uchar* bytes = context.Take(kSize);
        m_hasValue = bytes != nullptr;
        if (m_hasValue)
            m_y = Format::Read(bytes);
    }

    // The block's steps without a virtual call a record.
    void ProcessBlock(MacroDecodeContext& context, int offset) override
    {
        if (GetEquation() || GetTimerTest()) {
            NorvaMeasurementMacro::ProcessBlock(context, offset);
            return;
        }
        this->ReadBlock(context, offset, kSize, [](const uchar* bytes) { return Format::Read(bytes); });
    }
};

// The formats of the readers. The analog ones share one 32-bit scale of which
// 2^30 is 10 (volts): 8- and 16-bit readings are shifted into it. Scaling by
// 10 and then by 2^-30 is exact, where dividing by 2^30 / 10 would round.
namespace MacroReaderFormats {

inline double FromAnalogScale(double counts)
{
    return counts * 10.0 / 1073741824.0;
}

struct RawDigital0
{
    static constexpr int kSize = 0;
    static double Read(const uchar*) { return 0.0; }
};
struct RawDigital1
{
    static constexpr int kSize = 1;
    static double Read(const uchar* bytes) { return bytes[0]; }
};
struct RawDigital2
{
    static constexpr int kSize = 2;
    static double Read(const uchar* bytes) { return qFromLittleEndian<quint16>(bytes); }
};
struct TwosComplement2
{
    static constexpr int kSize = 2;
    static double Read(const uchar* bytes) { return qFromLittleEndian<qint16>(bytes); }
};
struct RawDigital4
{
    static constexpr int kSize = 4;
    static double Read(const uchar* bytes) { return qFromLittleEndian<qint32>(bytes); }
};
struct Float4
{
    static constexpr int kSize = 4;
    static double Read(const uchar* bytes) { return qFromLittleEndian<float>(bytes); }
};
struct Float8
{
    static constexpr int kSize = 8;
    static double Read(const uchar* bytes) { return qFromLittleEndian<double>(bytes); }
};
struct RawAnalog1
{
    static constexpr int kSize = 1;
    static double Read(const uchar* bytes) { return FromAnalogScale(quint32(bytes[0]) << 21); }
};
struct RawAnalog2
{
    static constexpr int kSize = 2;
    static double Read(const uchar* bytes)
    {
        return FromAnalogScale(quint32(qFromLittleEndian<quint16>(bytes)) << 15);
    }
};
struct RawAnalog4
{
    static constexpr int kSize = 4;
    static double Read(const uchar* bytes) { return FromAnalogScale(qFromLittleEndian<qint32>(bytes)); }
};
// Signed 16.16 fixed point.
struct Direct4
{
    static constexpr int kSize = 4;
    static double Read(const uchar* bytes) { return qFromLittleEndian<qint32>(bytes) / 65536.0; }
};

} // namespace MacroReaderFormats

using NorvaMacroRawDigital0 = NorvaMacroReader<MacroReaderFormats::RawDigital0>;
using NorvaMacroRawDigital1 = NorvaMacroReader<MacroReaderFormats::RawDigital1>;
using NorvaMacroRawDigital2 = NorvaMacroReader<MacroReaderFormats::RawDigital2>;
using NorvaMacroRaw2sComp2 = NorvaMacroReader<MacroReaderFormats::TwosComplement2>;
using NorvaMacroRawDigital4 = NorvaMacroReader<MacroReaderFormats::RawDigital4>;
using NorvaMacroRawFloat4 = NorvaMacroReader<MacroReaderFormats::Float4>;
using NorvaMacroRawFloat8 = NorvaMacroReader<MacroReaderFormats::Float8>;
using NorvaMacroRawAnalog1 = NorvaMacroReader<MacroReaderFormats::RawAnalog1>;
using NorvaMacroRawAnalog2 = NorvaMacroReader<MacroReaderFormats::RawAnalog2>;
using NorvaMacroRawAnalog4 = NorvaMacroReader<MacroReaderFormats::RawAnalog4>;
using NorvaMacroDirect4 = NorvaMacroReader<MacroReaderFormats::Direct4>;

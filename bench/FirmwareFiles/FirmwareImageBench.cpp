// Reading firmware files into images: an 8 MB S-record file (S3 lines of 32
// data bytes) and a 200 KB Intel HEX file (16 data bytes a line), through
// FirmwareImage::Load, beside a plain hand-written line reader of the same
// format in the same run (no checksum, no window checks). Both read the
// file from the disk each time; the files live in /dev/shm when there is one.
#include "FirmwareFiles/FirmwareImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Two generated files feed two readers, and the speed of each is reported in bytes of file text
// per second. The files are made once, on the first call to TheFiles, from seeded random data, so
// every run reads the same bytes. For each format one benchmark goes through FirmwareImage::Load
// and one through HandReadLines, both with the same base and window. The constants tie the
// generators to the readers: a generator starts at the base address, and the reader subtracts it
// again to find the offset in the image.
constexpr uint32_t kSrecBase = 0x100000;
// Size of the text, not of the decoded data: an S3 line is 80 characters for 32 data bytes, so 8
// MB of text holds about 3.2 MB of image, well inside the 16 MB window.
constexpr int kSrecFileSize = 8 << 20;
constexpr uint32_t kHexBase = 0;
constexpr int kHexFileSize = 200 << 10;
constexpr uint32_t kWindow = 0x1000000;
constexpr uint32_t kHexWindow = 0x100000;

// Two upper-case digits of the low byte only; higher bits are masked off, so callers can pass a
// shifted address or an inverted sum as it is. 0x1234 gives "34".
QString Hex2(unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar pair[2] = {QChar(digits[(value >> 4) & 15]), QChar(digits[value & 15])};
    return QString(pair, 2);
}

// Adds whole lines until the text reaches fileSize, so the result may run over by part of a line.
// The address bytes go in from the highest down, and each one also enters the checksum.
QByteArray MakeSrec(int fileSize)
{
    QRandomGenerator random(1);
    QByteArray text;
    for (uint32_t address = kSrecBase; text.size() < fileSize; address += 32) {
        unsigned sum = 37;  // the count: 4 address bytes, 32 data, 1 checksum
        QString line = QStringLiteral("S325");
        for (int i = 3; i >= 0; --i) {
            sum += (address >> (8 * i)) & 0xFF;
            line += Hex2(address >> (8 * i));
        }
        for (int i = 0; i < 32; ++i) {
            const unsigned b = random.bounded(256);
            sum += b;
            line += Hex2(b);
        }
        // The S-record checksum is the ones' complement of the sum's low byte: a sum of 0x1F4
        // gives "0B".
        line += Hex2(~sum) + QStringLiteral("\r\n");
        text += line.toLatin1();
    }
    return text;
}

// Like MakeSrec, but with a 16-bit address field and type 00, which adds nothing to the sum. The
// end record is appended after the size is reached.
QByteArray MakeHex(int fileSize)
{
    QRandomGenerator random(2);
    QByteArray text;
    for (uint32_t address = kHexBase; text.size() < fileSize; address += 16) {
        unsigned sum = 16 + ((address >> 8) & 0xFF) + (address & 0xFF);
        QString line = QStringLiteral(":10") + Hex2(address >> 8) + Hex2(address) + QStringLiteral("00");
        for (int i = 0; i < 16; ++i) {
            const unsigned b = random.bounded(256);
            sum += b;
            line += Hex2(b);
        }
        // Intel HEX takes the two's complement: a sum of 0x1F4 gives "0C". A low byte of 0 gives
        // 0x100, which Hex2 cuts to "00".
        line += Hex2(0x100 - (sum & 0xFF)) + QStringLiteral("\r\n");
        text += line.toLatin1();
    }
    return text + ":00000001FF\r\n";
}

struct Files
{
    // The folder must exist before the paths are formed, which holds because members are
    // initialised before the body runs.
    Files()
        : folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kinetra-fw-XXXXXX")
                                                          : QDir::tempPath() + QStringLiteral("/kinetra-fw-XXXXXX"))
    {
        srec = folder.filePath(QStringLiteral("big.s37"));
        hex = folder.filePath(QStringLiteral("small.hex"));
        Write(srec, MakeSrec(kSrecFileSize));
        Write(hex, MakeHex(kHexFileSize));
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    // Owns the directory and removes it with both files when the object is destroyed.
    QTemporaryDir folder;
    QString srec;
    QString hex;
};

Files& TheFiles()
{
    // A function-local static: the library may call a benchmark function several times, and the
    // files are still written once, before any timed loop.
    static Files files;
    return files;
}

// Expects a valid hex digit and checks nothing. Setting bit 0x20 folds upper case to lower, so 'A'
// and 'a' both give 10.
int Nibble(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

int Byte(const char* p)
{
    return (Nibble(p[0]) << 4) | Nibble(p[1]);
}

// The reference: the whole file read, each line's data bytes decoded and
// placed at their address.
QByteArray HandReadLines(const QString& path, uint32_t base, uint32_t window, bool srec)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    // The whole window is allocated and filled on every call, so that cost is part of the
    // reference time. Addresses that no line covers keep 0xFF.
    QByteArray image(int(window), '\xFF');
    int end = 0;
    const char* p = text.constData();
    const char* stop = p + text.size();
    while (p < stop) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p)));
        if (eol == nullptr)
            eol = stop;
        uint32_t address = 0;
        int count = 0;
        // Stays null for a line that carries no data, such as the HEX end record, and the line is
        // then skipped.
        const char* data = nullptr;
        if (srec && p[0] == 'S' && p[1] == '3') {
            // The S3 count also covers 4 address bytes and the checksum: "25" is 37, less 5 leaves
            // 32 data bytes.
            count = Byte(p + 2) - 5;
            address = (uint32_t(Byte(p + 4)) << 24) | (Byte(p + 6) << 16) | (Byte(p + 8) << 8) | Byte(p + 10);
            data = p + 12;
        } else if (!srec && p[0] == ':' && Byte(p + 7) == 0) {
            count = Byte(p + 1);
            address = uint32_t((Byte(p + 3) << 8) | Byte(p + 5));
            data = p + 9;
        }
        if (data != nullptr) {
            // Needs base <= address and the data to end inside the window. The S-record file
            // starts at 0x100000, which becomes offset 0.
            char* out = image.data() + (address - base);
            for (int i = 0; i < count; ++i)
                out[i] = char(Byte(data + 2 * i));
            // Keeps the highest end seen, so the final length does not depend on the order of the
            // lines.
            end = std::max(end, int(address - base) + count);
        }
        p = eol + 1;
    }
    image.truncate(end);
    return image;
}

void FirmwareImageLoadSrec8MB(benchmark::State& state)
{
    // Fetched before the loop so that generating the files is not timed.
    const Files& files = TheFiles();
    for (auto _ : state) {
        FirmwareImage image;
        if (!image.Load(files.srec, kSrecBase, kWindow, 0xFF))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.GetData().constData());
    }
    // Counts file text, not image bytes, the same measure as in the hand reader's benchmark, so
    // the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(QFileInfo(files.srec).size()));
}
BENCHMARK(FirmwareImageLoadSrec8MB)->Unit(benchmark::kMillisecond);

void HandLineReaderSrec8MB(benchmark::State& state)
{
    const Files& files = TheFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(HandReadLines(files.srec, kSrecBase, kWindow, true).constData());
    state.SetBytesProcessed(state.iterations() * int64_t(QFileInfo(files.srec).size()));
}
BENCHMARK(HandLineReaderSrec8MB)->Unit(benchmark::kMillisecond);

void FirmwareImageLoadHex200KB(benchmark::State& state)
{
    const Files& files = TheFiles();
    for (auto _ : state) {
        FirmwareImage image;
        if (!image.Load(files.hex, kHexBase, kHexWindow, 0xFF))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.GetData().constData());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(QFileInfo(files.hex).size()));
}
BENCHMARK(FirmwareImageLoadHex200KB)->Unit(benchmark::kMicrosecond);

void HandLineReaderHex200KB(benchmark::State& state)
{
    const Files& files = TheFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(HandReadLines(files.hex, kHexBase, kHexWindow, false).constData());
    state.SetBytesProcessed(state.iterations() * int64_t(QFileInfo(files.hex).size()));
}
BENCHMARK(HandLineReaderHex200KB)->Unit(benchmark::kMicrosecond);

} // namespace

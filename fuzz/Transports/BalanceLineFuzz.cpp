// Arbitrary bytes from a balance, split into reads of varying size: every
// line handed on is non-empty, at most 31 characters, free of line breaks and
// already lower case, and the same lines come out whatever the split; a line
// read as a weight gives a finite number of grams or leaves the output alone.
#include "Transports/OhausBalanceDriver.h"
#include "Transports/OhausLineAssembler.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace {

QStringList BalanceLinesOf(const char* bytes, int count, int split)
{
    OhausLineAssembler assembler;
    QStringList lines;
    for (int at = 0; at < count; at += split)
        assembler.Feed(bytes + at, qMin(split, count - at), [&lines](const QString& line) { lines << line; });
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int split = 1 + data[0] % 40;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int count = int(size - 1);
    const QStringList lines = BalanceLinesOf(bytes, count, split);
    if (lines != BalanceLinesOf(bytes, count, count > 0 ? count : 1))
        abort();
    for (const QString& line : lines) {
        if (line.isEmpty() || line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')) ||
            line != line.toLower() || line.toUtf8().size() > OhausLineAssembler::kCapacity * 3)
            abort();
        double grams = -1234.5;
        if (OhausBalanceDriver::ParseWeight(line, &grams)) {
            if (!std::isfinite(grams))
                abort();
        } else if (grams != -1234.5) {
            abort();
        }
        const int unit = OhausBalanceDriver::ParseUnit(line);
        if (unit != OhausBalanceDriver::kUnitUnknown && (unit < 0 || unit > 5))
            abort();
    }
    return 0;
}

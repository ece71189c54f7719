// Arbitrary spectrum bytes for each spectrometer model: the conversion either
// refuses them or gives one value per pixel (per word for the models without
// packets), each finite and no more than a full 16-bit word can give: 1600 %
// on the models whose full scale is 4096 or 4095.
#include "Transports/SpectrometerDriver.h"

#include <QVector>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QVector<SpectrometerModel>& models = SpectrometerDriver::Models();
    const SpectrometerModel& model = models[data[0] % models.size()];
    const uchar* bytes = data + 1;
    const int count = int(size - 1);
    QVector<double> out{-1.0};
    if (!SpectrometerDriver::ConvertSpectrum(model, bytes, count, out)) {
        if (out != QVector<double>{-1.0})
            abort(); // a refused spectrum leaves the output alone
        return 0;
    }
    const bool packets = model.productId == 0x1014 || model.productId == 0x1002;
    if ((packets && out.size() != model.pixels) || (!packets && out.size() != count / 2))
        abort();
    for (double value : out)
        if (!std::isfinite(value) || value < 0.0 || value > 65535 / 40.95)
            abort();
    return 0;
}

// Reads arbitrary bytes as a World Magnetic Model coefficient file (classic
// or, after a leading "%", SHDF) and synthesises the field of whatever model
// it yields. Whatever the file says: the model's degrees fit its arrays, and
// the synthesis reads nothing past them.
#include "Interfaces/MagneticModel/MagneticModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/WMM.COF");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    MAGtype_MagneticModel* models[1] = {nullptr};
    if (!MAG_LoadModelFile(QFile::encodeName(path).constData(), models, 1))
        return 0;
    MAGtype_MagneticModel* model = models[0];
    Check(model != nullptr);
    const size_t held = model->Main_Field_Coeff_G.size();
    Check(model->nMax >= 0 && model->nMax <= MAG_MAX_DEGREE);
    Check(size_t(model->nMax * (model->nMax + 1) / 2 + model->nMax) < held);
    Check(model->nMaxSecVar <= model->nMax);
    if (model->nMax <= 40) {
        const MAG_DeclinationResult result =
            MAG_DeclinationAt(QFile::encodeName(path).constData(), 12.5, 47.25, 0.5, 2024, 6, 1, nullptr);
        Check(result.fileLoaded);
    }
    MAG_FreeModelMemory(model);
    return 0;
}

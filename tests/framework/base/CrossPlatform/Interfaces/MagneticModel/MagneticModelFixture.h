#pragma once

// Synthetic coefficient files of the World Magnetic Model in a folder of
// their own, and the models read from them.
#include "Interfaces/MagneticModel/MagneticModel.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A classic coefficient file of the degree: g = 1000 n, h = 100 m, gdot 1,
// hdot -1 for every (n, m), and the lines given after them.
inline QByteArray MagClassicFile(int degree, const QByteArray& extra = QByteArray(), double epoch = 2015.0)
{
    QByteArray text = QByteArray::number(epoch, 'f', 1) + "            WMM-TEST        12/15/2014\n";
    for (int n = 1; n <= degree; ++n) {
        for (int m = 0; m <= n; ++m)
            text += QByteArray::number(n) + " " + QByteArray::number(m) + " " + QByteArray::number(1000 * n) +
                    " " + QByteArray::number(100.0 * m) + " 1.0 -1.0\n";
    }
    return text + extra + "999999999999999999999999999999999999999999999999\n";
}

struct MagFile
{
    explicit MagFile(const QByteArray& text)
    {
        path = dir.path() + QStringLiteral("/WMM.COF");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QByteArray Path() const { return QFile::encodeName(path); }
    QTemporaryDir dir;
    QString path;
};

struct ModelDeleter
{
    void operator()(MAGtype_MagneticModel* model) const { MAG_FreeModelMemory(model); }
};
using MagModel = std::unique_ptr<MAGtype_MagneticModel, ModelDeleter>;

inline MagModel MagLoad(const MagFile& file)
{
    MAGtype_MagneticModel* models[1] = {nullptr};
    if (!MAG_LoadModelFile(file.Path().constData(), models, 1))
        return nullptr;
    return MagModel(models[0]);
}

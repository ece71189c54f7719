#pragma once

// Text read off pictures of the program by tesseract: whole pictures as the
// road takes them, and single lines cut out of a window's picture, turned
// upright and enlarged first (small screen text read whole is misread).
#include "support/TestTimeScale.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>

// The text a picture shows, read by tesseract (lines as it finds them);
// options go before the picture (e.g. "--psm", "7" for a single line).
inline QString ReadText(const QString& picture, const QStringList& options = {})
{
    QProcess ocr;
    // One thread: tesseract's OpenMP workers spin for processors a loaded
    // machine does not have, and a read then takes minutes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(environment);
    ocr.start(QStringLiteral(KINETRA_TESSERACT), QStringList(options) << picture << QStringLiteral("-"));
    if (!ocr.waitForFinished(ScaledMs(60000)) || ocr.exitCode() != 0)
        return QString();
    return QString::fromUtf8(ocr.readAllStandardOutput());
}

// The region of the picture prepared for reading one line: cut out, turned
// by quarterTurns clockwise (1 for text that runs upwards), enlarged by
// scale, in grey with its contrast stretched from the darkest to the
// lightest pixel (text under a dimming overlay reads as well as without it),
// on a white margin.
inline QImage LineForReading(const QImage& picture, const QRect& region, int quarterTurns, int scale)
{
    QImage line = picture.copy(region).convertToFormat(QImage::Format_Grayscale8);
    if (quarterTurns % 4 != 0)
        line = line.transformed(QTransform().rotate(90.0 * (quarterTurns % 4)))
                   .convertToFormat(QImage::Format_Grayscale8);
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < line.height(); ++y) {
        const uchar* row = line.constScanLine(y);
        for (int x = 0; x < line.width(); ++x) {
            darkest = std::min<int>(darkest, row[x]);
            lightest = std::max<int>(lightest, row[x]);
        }
    }
    if (lightest > darkest) {
        for (int y = 0; y < line.height(); ++y) {
            uchar* row = line.scanLine(y);
            for (int x = 0; x < line.width(); ++x)
                row[x] = uchar((row[x] - darkest) * 255 / (lightest - darkest));
        }
    }
    line = line.scaled(line.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               .convertToFormat(QImage::Format_Grayscale8);
    const int margin = 10 * scale;
    QImage framed(line.width() + 2 * margin, line.height() + 2 * margin, QImage::Format_Grayscale8);
    framed.fill(255);
    for (int y = 0; y < line.height(); ++y)
        std::copy_n(line.constScanLine(y), line.width(), framed.scanLine(y + margin) + margin);
    return framed;
}

// The one line of text in the region (see LineForReading), kept as the
// picture at path; simplified, empty when nothing was read.
inline QString ReadLine(const QImage& picture, const QRect& region, int quarterTurns, const QString& path)
{
    if (!LineForReading(picture, region, quarterTurns, 4).save(path))
        return QString();
    return ReadText(path, {QStringLiteral("--psm"), QStringLiteral("7")}).simplified();
}

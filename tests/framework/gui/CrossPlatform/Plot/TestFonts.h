#pragma once

#include <QFont>

// The font the text tests measure with, at a pixel size.
inline QFont DejaVu(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

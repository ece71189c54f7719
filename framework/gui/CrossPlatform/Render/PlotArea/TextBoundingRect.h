#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

// Text measurement for the plot's font auto-fit.

// The rectangle the text takes when laid out in the rectangle with the
// alignment and text flags (no tab stops).
QRectF TextBoundingRect(const QFont& font, const QString& text, int flags, const QRectF& rectangle);
// The same for the characters from start up to, not including, end; a null
// rectangle when end < start.
QRectF TextSubstringBoundingRect(const QFont& font, const QString& text, int start, int end, int flags,
                                 const QRectF& rectangle);

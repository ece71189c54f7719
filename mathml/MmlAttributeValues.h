#pragma once

// Readers of MathML attribute values: lengths in pixels, percentages, point
// sizes, font variants and sizes, operator forms, table alignments, frames
// and list items, and entity literals. Every reader is lenient: a value it
// cannot read writes a warning to the log, sets *ok false and gives the
// default named below; none fails a formula. Lengths are clamped to
// +-1000000 pixels, so an absurd value never overflows.

#include "Mml.h"

#include <QFont>

namespace MmlAttributeValues {

// The largest length, in pixels, that any reader gives.
constexpr int kMaxLength = 1000000;
// The largest font size, in pixels or points, that an attribute can set.
constexpr int kMaxFontSize = 2048;

// A length in pixels: thin/medium/thick, the named spaces, em, ex, cm, mm,
// in, px or plain pixels; 0 on failure.
int interpretSpacing(const QString& value, int em, int ex, bool* ok = nullptr);
// "n%" of base; 0 on failure (a value without "%" fails silently).
int interpretPercentSpacing(const QString& value, int base, bool* ok = nullptr);
// "npt", above 0; 0 on failure (a value without "pt" fails silently).
int interpretPointSize(const QString& value, bool* ok = nullptr);
// The Mml::MathVariant bits of a mathvariant value; 0 on failure.
int interpretMathVariant(const QString& value, bool* ok = nullptr);
// The font resized by a mathsize value; unchanged on failure.
QFont interpretMathSize(const QString& value, QFont font, int em, int ex, bool* ok = nullptr);
// The font changed by the attributes fontsize, fontweight, fontstyle and
// fontfamily of the map.
QFont interpretDepreciatedFontAttr(const MmlAttributeMap& attributes, QFont font, int em, int ex);
// prefix, infix or postfix; infix on failure.
Mml::FormType interpretForm(const QString& value, bool* ok = nullptr);
// Item index of the list: left, center or right; center on failure.
Mml::ColAlign interpretColAlign(const QString& list, int index, bool* ok = nullptr);
// Item index of the list: top, center, bottom, baseline or axis; axis on failure.
Mml::RowAlign interpretRowAlign(const QString& list, int index, bool* ok = nullptr);
// Item index of the list: none, solid or dashed; none on failure.
Mml::FrameType interpretFrameType(const QString& list, int index, bool* ok = nullptr);
// Two lengths, horizontal and vertical; (0.4 em, 0.5 ex) when the list does
// not hold exactly two items.
Mml::FrameSpacing interpretFrameSpacing(const QString& list, int em, int ex, bool* ok = nullptr);
// Item index of a list split at every single blank (empty items kept); the
// last item for an index past the end.
QString listAttributeItem(const QString& list, int index);
// The characters of numeric character references ("&#x2264;&#60;"); a null
// string when the literal is anything else.
QString decodeEntityValue(const QString& literal);

// A length in pixels, truncated toward zero and clamped to +-kMaxLength; 0
// for NaN.
int clampLength(double pixels);

} // namespace MmlAttributeValues

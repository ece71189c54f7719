#pragma once

#include "Plot/ZScaleState.h"

class QDomNode;

// The saved form of a linear axis's scale values: the seventeen values of its
// state as the attributes of one "ZLinearAxisScaleValueController" element.
// Reading puts what was read into a usable shape (indices, exponent and
// counts within their bounds) but chooses no divisions: the scale values do
// that for the range read.
class ZLinearScaleValuesPersistence
{
public:
    // Appends the element under the node.
    static void Write(const ZScaleState& state, QDomNode& node);
    // Reads the node's first child element; false, leaving the state alone,
    // when there is none. tickSettingsCount is the size of the table the tick
    // index must fall in.
    static bool Read(const QDomNode& node, int tickSettingsCount, ZScaleState& state);
    // Bounds the values a saved file may hold out of shape; the division
    // size is left for the caller to judge against the range.
    static void Sanitize(ZScaleState& state, int tickSettingsCount);
};

#pragma once

#include "Foundation/Xml/ISavable.h"

#include <QVector>
#include <QtGlobal>

// The marker shape and colour with which a data set's or data source's points
// are drawn. New symbols come from a process-wide default sequence that cycles
// through nine shapes and the data colour palette. The process-wide objects
// below have no lock: all their users run on the GUI thread.
class ZDataSymbol : public ISavable
{
public:
    // Shape 6 and the last colour of the palette (which receives the fallback
    // colours first when it is empty).
    ZDataSymbol();
    explicit ZDataSymbol(int shape);
    ZDataSymbol(const ZDataSymbol&) = default;
    ZDataSymbol& operator=(const ZDataSymbol&) = default;

    // Equal when shape and colour are equal.
    bool operator==(const ZDataSymbol& other) const;
    bool operator!=(const ZDataSymbol& other) const { return !(*this == other); }

    int GetShape() const { return m_shape; }
    int GetSize() const { return m_size; }
    // ARGB: alpha in the top byte, then red, green, blue.
    quint32 GetColor() const { return m_color; }
    // The palette entry the colour came from; -1 once set explicitly.
    int GetPaletteIndex() const { return m_paletteIndex; }

    void SetShape(int shape);
    void SetColor(quint32 argb);

    // Advances the default sequence (shape and colour) and returns its symbol.
    static ZDataSymbol NextDefaultSymbol();

    // Writes "Shape" and "RGBColor" on the element.
    void Save(QDomElement& element) override;
    // Reads "Shape", then the colour from a child "Color" (A, R, G, B, each
    // clamped to 0..255) or else from "RGBColor"; absent values stay unchanged.
    void Load(const QDomElement& element) override;

private:
    friend quint32 NextDefaultDataColor();
    friend int NextDefaultDataShape();
    friend void ResetDefaultDataSymbols();
    friend const ZDataSymbol& NoDataSymbol();

    int m_shape;
    int m_size = 64;
    quint32 m_color = 0;
    int m_paletteIndex = -1;
};

// The process-wide ordered list of data colours (ARGB).
QVector<quint32>& DataColorPalette();
// The symbol holding the state of the default sequence.
ZDataSymbol& DefaultDataSymbol();
// The symbol with shape -1, outside the sequence, that measurements start with.
const ZDataSymbol& NoDataSymbol();

// Advances only the colour of the sequence and returns it.
quint32 NextDefaultDataColor();
// Advances only the shape of the sequence and returns it.
int NextDefaultDataShape();
// Restarts the sequence: the next symbol has shape 0 and palette colour 0.
void ResetDefaultDataSymbols();
// Fills the palette with the 51 default colours and restarts the sequence;
// returns the last index.
int BuildDefaultDataColorPalette();

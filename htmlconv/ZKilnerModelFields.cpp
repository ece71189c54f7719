/*
 * Ties fields and hyperlinks to a window's fonts, pictures and caret. A field is carried by a font
 * or picture id, so giving text a field means asking for an id that has it. Hyperlinks and field
 * data go through the window's editing operations, and a field's text comes from the write
 * queries.
 */
#include "ZKilnerModelFields.h"

#include "ZKilnerModelWindow.h"
#include "ZKilnerWriteQueries.h"

ZKilnerModelFields::ZKilnerModelFields(ZKilnerModelCore& core, ZKilnerWriteQueries& writing)
    : m_core(core), m_writing(writing)
{
}

int ZKilnerModelFields::KilnerFontIdWithField(KilnerWnd wnd, int picture, int type, const std::uint16_t* data)
{
    m_core.Record("KilnerFontIdWithField", wnd, {picture, type});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return -1;
    // The id may be a picture's or a text font's; pictures are asked first, and only other ids are
    // looked up as fonts.
    if (w->pictures.IsPicture(picture))
        return w->pictures.WithField(picture, type, data);
    // A text font: the font of equal values carrying the field.
    const ZKilnerFontTable::Font* base = w->fonts.At(picture);
    if (!base)
        return -1;
    // Work is done on a copy, because text already using the base font must not gain the field.
    ZKilnerFontTable::Font derived = *base;
    derived.fieldType = type;
    // The copy brought the base font's own field data along; without this the new data would be
    // added to its end.
    derived.fieldData.clear();
    for (int i = 0; data && data[i] && i < IKilnerEditor::KilnerTextSize; ++i)
        derived.fieldData.append(QChar(data[i]));
    return w->fonts.FindOrAdd(derived);
}

int ZKilnerModelFields::KilnerGetFieldTextW(KilnerWnd wnd, int font, std::uint16_t* buffer, int size)
{
    m_core.Record("KilnerGetFieldTextW", wnd, {font, size});
    return m_core.FindEditor(wnd) ? m_writing.FieldText(wnd, font, buffer, size) : 0;
}

int ZKilnerModelFields::KilnerInsertHyperlink(KilnerWnd wnd, const char* text, const char* fieldData,
                                              int picture, int option)
{
    m_core.Record("KilnerInsertHyperlink", wnd, {picture, option}, QByteArray(fieldData ? fieldData : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // An unknown window answers -1 here, while the two field data calls below answer 0.
    return w ? ZKilnerModelCore::Ops(*w).InsertHyperlink(text, fieldData, picture, option) : -1;
}

int ZKilnerModelFields::KilnerGetFieldData(KilnerWnd wnd, int, char* buffer, int size)
{
    // The unnamed argument is neither recorded nor used.
    m_core.Record("KilnerGetFieldData", wnd, {size});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).GetFieldData(buffer, size) : 0;
}

int ZKilnerModelFields::KilnerSetFieldData(KilnerWnd wnd, const char* fieldData)
{
    m_core.Record("KilnerSetFieldData", wnd, {}, QByteArray(fieldData ? fieldData : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).SetFieldData(fieldData) : 0;
}

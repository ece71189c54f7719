#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers fields and
// links: fonts that carry a field, a field's text, and the hyperlinks at the
// caret.
class IKilnerFields
{
public:
    virtual ~IKilnerFields() = default;

    // The id of a font or picture like `font` carrying a field of the type
    // (14 a hyperlink, 20 the source of a picture that could not be shown,
    // whose alternative text the run is) with UTF-16 data; -1 for an
    // unknown font.
    virtual int KilnerFontIdWithField(KilnerWnd wnd, int font, int type, const std::uint16_t* data) = 0;
    virtual int KilnerGetFieldTextW(KilnerWnd wnd, int font, std::uint16_t* buffer, int size) = 0;
    // Inserts a hyperlink at the caret: its text (or the picture), preceded
    // by its field data as hidden text. Negative on failure.
    virtual int KilnerInsertHyperlink(KilnerWnd wnd, const char* text, const char* fieldData, int picture,
                                      int option) = 0;
    // The field data of the hyperlink at the caret into buffer (size bytes,
    // may be null); 0 when the caret is in no hyperlink, else its length + 1.
    virtual int KilnerGetFieldData(KilnerWnd wnd, int reserved, char* buffer, int size) = 0;
    virtual int KilnerSetFieldData(KilnerWnd wnd, const char* fieldData) = 0;
};

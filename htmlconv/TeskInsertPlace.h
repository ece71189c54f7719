#pragma once

#include "IKilnerEditor.h"

// Where the field commands put a new field, as their insert option says:
// any option from 0 up puts it at the caret; an option made by
// TeskInsertPlace::At (line, column) puts it at that place of the text, to
// which the caret moves first (the place must then be one a field may take,
// as the caret's is). The caret comes back when the command is refused.
class TeskInsertPlace
{
public:
    // The option for a place: the high bit with line × 65536 + column
    // (lines up to 32767, columns up to 65535).
    static constexpr int At(int line, int column)
    {
        return int(0x80000000u | (unsigned(line & 0x7FFF) << 16) | unsigned(column & 0xFFFF));
    }
    static constexpr bool IsPlace(int option) { return option < 0; }

    TeskInsertPlace(IKilnerEditor* editor, KilnerWnd wnd, int option);
    ~TeskInsertPlace();
    TeskInsertPlace(const TeskInsertPlace&) = delete;
    TeskInsertPlace& operator=(const TeskInsertPlace&) = delete;

    // The caret is where the field goes: false for a place outside the
    // text (past its last line, or past the end of its line).
    bool Ready() const { return m_ready; }
    // The field went in: the caret stays at its place.
    void Keep() { m_moved = false; }

private:
    IKilnerEditor* m_editor;
    KilnerWnd m_wnd;
    bool m_ready = true;
    bool m_moved = false;
    int m_caret = 0; // line × 65536 + column before the move
};

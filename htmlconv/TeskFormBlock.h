#pragma once

#include "IKilnerEditor.h"

#include <QVector>

struct TeskContext;

// A form block of the editor's text (consecutive paragraphs with the form
// flag 0x1000) and the fields shown in it: those whose control's object
// character lies in it, and the image fields whose picture does.
class TeskFormBlock
{
public:
    static constexpr int FormParagraphFlag = 0x1000;

    // The first and last line of the block that holds `line`; false when
    // the line is in no form paragraph.
    static bool Lines(IKilnerEditor* editor, KilnerWnd wnd, int line, int* first, int* last);
    // The indexes in the field table of the fields shown in lines
    // first..last, in the order they stand.
    static QVector<int> Fields(TeskContext* context, IKilnerEditor* editor, int first, int last);
};

#pragma once

#include <QByteArray>

struct TeskContext;

// The CSS border declarations of a paragraph, appended to a style text:
// top and bottom borders from the editor's line parameters, left and right
// ones from the line record's paragraph flags, in the paragraph's border
// colour, 2 pixels wide when the record's flags have bit 0x200, else 1.
class TeskBorderStyle
{
public:
    static constexpr int TopBorder = 0x200;
    static constexpr int BottomBorder = 0x400;
    static constexpr int LeftBorder = 0x40;
    static constexpr int RightBorder = 0x80;
    static constexpr int WideBorder = 0x200;

    // paraFlags: line parameter 1 of the record's line. lineRecord: the
    // editor state record filled for the line. Answers 1.
    static int AppendBorderStyle(TeskContext* context, QByteArray& style, int paraFlags, const char* lineRecord);
};

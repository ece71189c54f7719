/*
 * Turns a paragraph's border flags into CSS border declarations appended to the caller's style
 * text. The caller's line flags decide the top border, the flags of the paragraph's last line the
 * bottom one, and the line record's flags the left and right ones and the width. One local helper
 * writes each side, so all of them share the same width and colour.
 */
#include "TeskBorderStyle.h"

#include "KilnerEditState.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskLibrary.h"

namespace {

constexpr int EndsParagraph = 0x1 | 0x2;
constexpr int BorderColorItem = 2;

} // namespace

int TeskBorderStyle::AppendBorderStyle(TeskContext* context, QByteArray& style, int paraFlags,
                                       const char* lineRecord)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!editor || !context || !lineRecord)
        return 1;
    const KilnerWnd wnd = context->editorWnd;
    const int recordFlags = KilnerEditState::ReadInt(lineRecord, KilnerEditState::LineParaFlags);
    const int formatId = KilnerEditState::ReadInt(lineRecord, KilnerEditState::ParaId);
    const char* width = (recordFlags & WideBorder) ? "2px " : "1px ";
    const auto declare = [&](const char* side) {
        char color[8];
        TeskColors::ColorToHtml(KilnerColor(editor->KilnerGetParaAttr(wnd, -formatId, 0, BorderColorItem)),
                                color);
        style += "border-";
        style += side;
        style += ": solid ";
        style += width;
        style += color;
        style += "; ";
    };

    // Bit 0x200 means a top border in paraFlags but the wide border in recordFlags, so the two
    // flag words must not be mixed up.
    if (paraFlags & TopBorder)
        declare("top");

    // The bottom border is a fact of the paragraph's last line.
    int bottomFlags = paraFlags;
    // A line that ends its paragraph answers for the bottom border itself. Otherwise the loop
    // walks down from the record's line to the first one with bit 0x1 or 0x2; if none has it, the
    // flags of the last line read count.
    if (!(paraFlags & EndsParagraph)) {
        const int lines = editor->KilnerGetDocValue(wnd, 1);
        for (int line = KilnerEditState::ReadInt(lineRecord, KilnerEditState::CaretLine); line < lines; ++line) {
            bottomFlags = editor->KilnerGetLineParam(wnd, line, 1);
            if (bottomFlags & EndsParagraph)
                break;
        }
    }
    if (bottomFlags & BottomBorder)
        declare("bottom");

    if (recordFlags & LeftBorder)
        declare("left");
    if (recordFlags & RightBorder)
        declare("right");
    return 1;
}

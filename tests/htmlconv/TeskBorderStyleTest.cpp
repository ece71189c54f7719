/*
 * Checks the CSS border declarations that AppendBorderStyle produces for single lines of a
 * paragraph. AddParagraph builds a paragraph in the fixture's model and hands back its first line,
 * and Borders then asks for the style of one line at a time. The expected strings show which edges
 * depend on a line's place in the paragraph.
 */
#include "TeskBorderStyle.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskWriterFixture.h"

#include <QByteArray>

namespace {

class BorderStyle : public TeskWriterTest
{
protected:
    // Appends a paragraph of these lines in one format; the first line's number.
    int AddParagraph(int lines, const KilnerParaAttributes& attributes)
    {
        const int para = model.KilnerCreateParaId(wnd, -1, 1, attributes, 0, 0xFFFFFF);
        // Read before any text is appended: the first text goes into the line that is last now.
        const int first = model.LineCount(wnd) - 1;
        for (int i = 0; i < lines; ++i)
            model.KilnerAppendText(wnd, i + 1 < lines ? "text\x0f" : "text\x15", 0, para, 0, 0, 0, 0, 0);
        return first;
    }

    QByteArray Borders(int line)
    {
        QByteArray style;
        EXPECT_EQ(TeskBorderStyle::AppendBorderStyle(context, style, model.KilnerGetLineParam(wnd, line, 1),
                                                     LineRecord(line)),
                  1);
        return style;
    }
};

TEST_F(BorderStyle, TheBottomBorderOfAParagraphIsThatOfItsLastLine)
{
    KilnerParaAttributes bordered;
    bordered.borderId = TeskBorderStyle::TopBorder | TeskBorderStyle::BottomBorder;
    const int first = AddParagraph(3, bordered);
    const int formatId = model.LineParaId(wnd, first);
    // The colour holds red in its low byte, so 0x0000FF comes out as #ff0000. The second paragraph
    // sets no colour and gets #000000.
    model.LineFacts(wnd)->SetParaAttr(-formatId, 2, 0x0000FF);
    EXPECT_EQ(Borders(first), "border-top: solid 1px #ff0000; border-bottom: solid 1px #ff0000; ");
    // The middle line has neither border of its own, but the paragraph's
    // bottom border still shows.
    EXPECT_EQ(Borders(first + 1), "border-bottom: solid 1px #ff0000; ");

    KilnerParaAttributes topOnly;
    topOnly.borderId = TeskBorderStyle::TopBorder;
    const int plain = AddParagraph(2, topOnly);
    EXPECT_EQ(Borders(plain), "border-top: solid 1px #000000; ");
    EXPECT_EQ(Borders(plain + 1), "");
}

TEST_F(BorderStyle, AWideBoxedParagraphHasFourWideBorders)
{
    KilnerParaAttributes boxed;
    boxed.borderId = TeskBorderStyle::TopBorder | TeskBorderStyle::BottomBorder;
    // Top and bottom are bits of borderId, but left, right and the width are bits of paraOptions.
    // The single line is both first and last, so it shows all four edges.
    boxed.paraOptions = TeskBorderStyle::LeftBorder | TeskBorderStyle::RightBorder | TeskBorderStyle::WideBorder;
    const int line = AddParagraph(1, boxed);
    EXPECT_EQ(Borders(line), "border-top: solid 2px #000000; border-bottom: solid 2px #000000; "
                             "border-left: solid 2px #000000; border-right: solid 2px #000000; ");
}

} // namespace

#include "TeskRoundTripFixture.h"

#include "ZKilnerTextFrames.h"

namespace {

class ZKilnerTextFramesTest : public TeskRoundTripTest
{
};

// Positioned divisions become text frames whose placement the editor
// answers, so they are written back as the same positioned divisions and
// read back to the same document.
TEST_F(ZKilnerTextFramesTest, PositionedDivisionsReadBackToTheSameDivisions)
{
    struct Case
    {
        QByteArray style;
        QByteArray written;
    };
    const Case cases[] = {
        {"position:absolute; left:100px; top:40px; width:200px",
         "position: absolute; z-index: 1; left: 100px; top: 40px; width: 200px;"},
        {"position:relative; left:10px; top:20px; width:96px",
         "position: relative; z-index: 1; left: 10px; top: 20px; width: 96px;"},
        // In line with the text: no top of its own.
        {"position:relative; left:10px; width:96px",
         "position: relative; z-index: 1; left: 10px; width: 96px;"},
        // A floating division keeps its side (a left float is at the left).
        {"float:right; left:10px; width:96px",
         "float: right; position: relative; z-index: 1; left: 10px; width: 96px;"},
        {"float:left; left:10px; top:20px; width:96px",
         "float: left; position: relative; z-index: 1; left: 0px; top: 20px; width: 96px;"},
    };
    const Case bordered[] = {
        {"border: 2px solid red; position:absolute; left:0px; top:0px; width:50px",
         "border-style: solid; border-width: 2px; position: absolute; z-index: 1; left: 0px; top: 0px; "
         "width: "
         "50px;"},
        {"border-style: solid; border-width: 3px; position:absolute; left:0px; top:0px; width:50px",
         "border-style: solid; border-width: 3px; position: absolute; z-index: 1; left: 0px; top: 0px; "
         "width: "
         "50px;"},
    };
    for (const Case& c : bordered) {
        SCOPED_TRACE(c.style.constData());
        const QByteArray once = BodyOf(ReadAndWrite("<div style=\"" + c.style + "\">boxed</div>"));
        EXPECT_TRUE(once.contains("<div style=\"" + c.written + "\">\r\n")) << once.constData();
        EXPECT_EQ(BodyOf(ReadAndWrite(once)).toStdString(), once.toStdString());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style.constData());
        const QByteArray page = "<p>before</p><div style=\"" + c.style + "\">inside</div><p>after</p>";
        const QByteArray once = BodyOf(ReadAndWrite(page));
        EXPECT_TRUE(once.contains("<div style=\"border-style: none; " + c.written + "\">\r\n"))
            << once.constData();
        // The frame's text once, no empty paragraph in it or after it.
        EXPECT_EQ(once.count("inside"), 1) << once.constData();
        EXPECT_FALSE(once.contains("<br />")) << once.constData();
        EXPECT_FALSE(once.contains("&#160;")) << once.constData();
        EXPECT_EQ(BodyOf(ReadAndWrite(once)).toStdString(), once.toStdString());
    }
}

TEST_F(ZKilnerTextFramesTest, AFrameAnswersItsPlacementAndItsAnchorLineWritesNothing)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>a</p><div style=\"position:absolute; left:1in; top:20in; width:2in; "
                            "height:1in\">far</div>"),
              1);
    int anchorLine = -1;
    int frameLine = -1;
    for (int line = 0; line < model.LineCount(wnd); ++line) {
        const QByteArray text = model.LineTextOf(wnd, line);
        if (text == "far\x15")
            frameLine = line;
        if (text.startsWith(char(KilnerObject)))
            anchorLine = line;
    }
    ASSERT_GE(frameLine, 0);
    ASSERT_GE(anchorLine, 0);
    const int object = model.KilnerGetLineParam(wnd, frameLine, 7);
    EXPECT_TRUE(ZKilnerTextFrames::IsFrameObject(object)) << object;
    EXPECT_EQ(model.LineFonts(wnd, anchorLine).value(0), object);
    // On the page: left from the page's edge, top within its page.
    EXPECT_EQ(model.KilnerGetObjectAttr(wnd, object, 2), ZKilnerTextFrames::AnchorPage);
    EXPECT_EQ(model.KilnerGetObjectAttr(wnd, object, 7), 1440);
    const int top = model.KilnerGetObjectAttr(wnd, object, 8);
    EXPECT_GE(top, 0);
    EXPECT_LT(top, ZKilnerDocumentModel::PageHeight);
    EXPECT_EQ(model.KilnerGetObjectAttr(wnd, object, 18), 2880);
    int border = -1;
    int flags = -1;
    ASSERT_EQ(model.KilnerGetObjectInfo(wnd, object, nullptr, nullptr, &border, nullptr, nullptr, &flags), 1);
    EXPECT_EQ(border, 0);
    EXPECT_EQ(flags & ZKilnerTextFrames::BorderFlag, 0);
    // Padding and background given after the frame was made are kept.
    EXPECT_EQ(model.KilnerSetFrameParam(wnd, object, 4, 1), 1);
    EXPECT_EQ(model.KilnerGetObjectAttr(wnd, object, 4), 1);
    EXPECT_EQ(model.KilnerSetFrameParam(wnd, 12345, 4, 1), 0);
    // The anchor is no text of its own; the frame's line is.
    EXPECT_EQ(model.KilnerGetLineParam(wnd, anchorLine, 14), 0);
    EXPECT_NE(model.KilnerGetLineParam(wnd, frameLine, 14), 0);
}

TEST_F(ZKilnerTextFramesTest, ABorderedFrameReportsItsBorder)
{
    const KilnerWnd wnd = NewWindow();
    int frame = 0;
    const int object =
        model.KilnerCreateTextFrame(wnd, 202, 100, 0, 1440, 720, 0, 30, 0, 0x80, 0x10000, 0, &frame, 0);
    ASSERT_TRUE(ZKilnerTextFrames::IsFrameObject(object));
    int border = 0;
    int flags = 0;
    ASSERT_EQ(model.KilnerGetObjectInfo(wnd, object, nullptr, nullptr, &border, nullptr, nullptr, &flags), 1);
    EXPECT_EQ(border, 30);
    EXPECT_NE(flags & ZKilnerTextFrames::BorderFlag, 0);
    // With the text and without a top: placed in line, anchored to its paragraph.
    EXPECT_EQ(model.KilnerGetObjectAttr(wnd, object, 3), ZKilnerTextFrames::PlacementInLine);
    EXPECT_EQ(model.KilnerGetObjectAttr(wnd, object, 2), ZKilnerTextFrames::AnchorParagraph);
    EXPECT_EQ(model.KilnerGetObjectAttr(wnd, object, 7), 100);
}

} // namespace

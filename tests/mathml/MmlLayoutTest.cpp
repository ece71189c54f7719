// Layout: rows, fractions, radicals, scripts, stretched operators, tables
// with their column widths and shrinking cells, padded boxes, and the
// values that must not overflow or divide by zero.

#include "MmlTestSupport.h"

#include "MmlMoNode.h"
#include "MmlMtableNode.h"
#include "MmlMtdNode.h"
#include "MmlRootBaseNode.h"
#include "MmlScreenMetrics.h"
#include "support/MessageCapture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// A box of a known size: width w, extending h above the axis and d below.
QString box(int w, int h, int d)
{
    return QStringLiteral("<mpadded width=\"%1px\" height=\"%2px\" depth=\"%3px\"/>").arg(w).arg(h).arg(d);
}

class MmlLayout : public mmltest::DocumentFixture
{
protected:
    MmlNode* parseMath(const QString& body)
    {
        return parse(QStringLiteral("<math>") + body + QStringLiteral("</math>"));
    }
    // The node's rectangle in its parent.
    QRect placed(Mml::NodeType type, int skip = 0) { return find(type, skip)->parentRect(); }
};

TEST_F(MmlLayout, RowsSetChildrenSideBySideOnOneAxis)
{
    parseMath(QStringLiteral("<mrow>") + box(10, 5, 5) + box(20, 8, 2) + box(30, 3, 9) +
              QStringLiteral("</mrow>"));
    const MmlNode* row = find(Mml::MrowNode, 1);
    EXPECT_EQ(row->ownRect().width(), 62);
    EXPECT_EQ(row->ownRect(), QRect(0, -8, 62, 17));
    int left = 0;
    for (const MmlNode* child = row->firstChild(); child; child = child->nextSibling()) {
        EXPECT_EQ(child->relativeOrigin().y(), 0);
        EXPECT_EQ(child->parentRect().left(), left);
        left = child->parentRect().right() + 2;
    }
    // mspace and malignmark have no size whatever their attributes say.
    parseMath(QStringLiteral("<mspace width=\"50px\" height=\"20px\" depth=\"9px\"/><malignmark/>"));
    EXPECT_TRUE(find(Mml::MspaceNode)->ownRect().isNull());
    EXPECT_TRUE(find(Mml::MalignMarkNode)->ownRect().isNull());
}

TEST_F(MmlLayout, FractionsKeepTheirPartsOffTheAxisAroundACentredBar)
{
    parseMath(QStringLiteral("<mfrac>") + box(16, 10, 10) + box(30, 15, 15) + QStringLiteral("</mfrac>"));
    const MmlNode* frac = find(Mml::MfracNode);
    const QRect numerator = frac->firstChild()->parentRect();
    const QRect denominator = frac->lastChild()->parentRect();
    EXPECT_EQ(numerator.height(), 20);
    EXPECT_EQ(denominator.height(), 30);
    EXPECT_EQ(numerator.bottom(), -5);
    EXPECT_EQ(denominator.top(), 5);
    // Parts centred on x = 0; the bar is the wider part plus 4, centred.
    EXPECT_EQ(numerator.left(), -8);
    EXPECT_EQ(denominator.left(), -15);
    EXPECT_EQ(frac->ownRect().left(), -17);
    EXPECT_EQ(frac->ownRect().width(), 34);
}

TEST_F(MmlLayout, RadicalsAndTheRootIndex)
{
    parseMath(QStringLiteral("<msqrt>") + box(30, 10, 10) + QStringLiteral("</msqrt><mroot>") +
              box(30, 10, 10) + box(9, 6, 2) + QStringLiteral("</mroot>"));
    const auto* sqrt = static_cast<const MmlRootBaseNode*>(find(Mml::MsqrtNode));
    const int tail = sqrt->tailWidth();
    EXPECT_GT(tail, 0);
    // The radical: left of the base, with a margin of a tenth of its height.
    EXPECT_EQ(sqrt->ownRect(), QRect(-tail, -12, tail + 30, 24));
    EXPECT_EQ(sqrt->firstChild()->parentRect().left(), 0);

    const auto* root = static_cast<const MmlRootBaseNode*>(find(Mml::MrootNode));
    const QRect index = root->lastChild()->parentRect();
    EXPECT_EQ(index.right() + 1, -(root->tailWidth() / 2)); // ends at the middle of the sign
    EXPECT_EQ(index.bottom(), -4);                          // its bottom row 4 pixels above the axis
    EXPECT_EQ(root->firstChild()->scriptlevel(), 0);
    EXPECT_EQ(root->lastChild()->scriptlevel(), 1);
}

TEST_F(MmlLayout, ScriptsArePlacedAroundTheirBase)
{
    const QString base = box(20, 10, 5); // own rectangle (0, -10, 20, 15): bottom 4
    const QString script = box(8, 4, 2); // (0, -4, 8, 6): bottom 1
    const struct
    {
        const char* element;
        int scripts;
        Mml::NodeType type;
        QPoint origins[3]; // base, then the scripts in document order
    } cases[] = {
        {"msup", 1, Mml::MsupNode, {{-20, 0}, {0, -10}}},
        {"msub", 1, Mml::MsubNode, {{-20, 0}, {0, 4}}},
        {"msubsup", 2, Mml::MsubsupNode, {{-20, 0}, {0, 4}, {0, -10}}},
        // spacing = (6 + 15) / 10 = 2
        {"mover", 1, Mml::MoverNode, {{-10, 0}, {-4, -10 - 2 - 1}}},
        {"munder", 1, Mml::MunderNode, {{-10, 0}, {-4, 4 + 2 + 4}}},
        // spacing = (15 + 6 + 6) / 10 = 2
        {"munderover", 2, Mml::MunderoverNode, {{-10, 0}, {-4, 10}, {-4, -13}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        parseMath(QStringLiteral("<%1>").arg(QLatin1String(c.element)) + base + script.repeated(c.scripts) +
                  QStringLiteral("</%1>").arg(QLatin1String(c.element)));
        const MmlNode* node = find(c.type);
        int i = 0;
        for (const MmlNode* child = node->firstChild(); child; child = child->nextSibling(), ++i) {
            EXPECT_EQ(child->parentRect().left(), c.origins[i].x()) << i;
            EXPECT_EQ(child->relativeOrigin().y(), c.origins[i].y()) << i;
        }
        EXPECT_EQ(i, c.scripts + 1);
    }
}

TEST_F(MmlLayout, OperatorsStretchToTheirParents)
{
    // Horizontally: over an mover, to the mover's width.
    parseMath(QStringLiteral("<mover><mi>abcdefgh</mi><mo>&amp;RightArrow;</mo></mover>"));
    const MmlNode* mover = find(Mml::MoverNode);
    const MmlNode* arrow = find(Mml::MoNode);
    EXPECT_TRUE(arrow->isStretched());
    EXPECT_EQ(arrow->parentRect().left(), mover->ownRect().left());
    EXPECT_EQ(arrow->parentRect().width(), mover->ownRect().width());

    // The same operator among the siblings of a row stays as it is.
    parseMath(QStringLiteral("<mrow><mi>a</mi><mo>&amp;RightArrow;</mo><mi>b</mi></mrow>"));
    EXPECT_FALSE(find(Mml::MoNode)->isStretched());

    // A vertical fence among siblings takes the row's height; its text's
    // device rectangle is scaled with it.
    parseMath(QStringLiteral("<mrow><mo>(</mo><mfrac><mfrac><mi>a</mi><mi>b</mi></mfrac><mi>c</mi></mfrac>"
                             "<mo>)</mo></mrow>"));
    const MmlNode* row = find(Mml::MrowNode, 1);
    for (int i = 0; i < 2; ++i) {
        const MmlNode* fence = find(Mml::MoNode, i);
        EXPECT_TRUE(fence->isStretched());
        EXPECT_EQ(fence->parentRect().top(), row->ownRect().top());
        EXPECT_EQ(fence->parentRect().height(), row->ownRect().height());
        const MmlNode* text = fence->firstChild();
        const double scale = double(fence->deviceRect().height()) / fence->ownRect().height();
        EXPECT_GT(text->deviceRect().height(), text->ownRect().height());
        EXPECT_NEAR(text->deviceRect().height(), text->ownRect().height() * scale, 1.0);
    }
    // Zero-size rectangles give device scales of 0, never NaN.
    parseMath(QStringLiteral("<mrow><mo>(</mo><mo></mo><mi></mi><mo>)</mo></mrow>"));
    for (MmlNode* text : mmltest::findAll(document.rootNode(), Mml::TextNode)) {
        const QRect device = text->deviceRect();
        EXPECT_GE(device.width(), 0);
        EXPECT_GE(device.height(), 0);
    }
}

class MmlTableLayout : public MmlLayout
{
protected:
    // Two rows of three cells: widths 10/40/20 and 30/10/20.
    QString table(const QString& attributes)
    {
        const int widths[2][3] = {{10, 40, 20}, {30, 10, 20}};
        QString text = QStringLiteral("<mtable ") + attributes + QStringLiteral(">");
        for (const auto& row : widths) {
            text += QStringLiteral("<mtr>");
            for (int w : row)
                text += QStringLiteral("<mtd>") + box(w, 6, 3) + QStringLiteral("</mtd>");
            text += QStringLiteral("</mtr>");
        }
        return text + QStringLiteral("</mtable>");
    }
    MmlMtableNode* tableNode() { return static_cast<MmlMtableNode*>(find(Mml::MtableNode)); }
    int cellLeft(int row, int column) { return find(Mml::MtdNode, row * 3 + column)->parentRect().left(); }
};

TEST_F(MmlTableLayout, ColumnsAsWideAsTheirWidestCells)
{
    parseMath(table(QString()));
    MmlMtableNode* t = tableNode();
    EXPECT_EQ(t->cellSizes().cols, (QVector<int>{30, 40, 20}));
    EXPECT_EQ(t->columnWidths(), (QVector<int>{30, 40, 20}));
    const int spacing = int(0.8 * t->em());
    EXPECT_EQ(t->columnSpacing(), spacing);
    EXPECT_EQ(t->rowSpacing(), t->ex());
    EXPECT_EQ(cellLeft(0, 1), 30 + spacing);
    EXPECT_EQ(cellLeft(1, 2), 70 + 2 * spacing);
    EXPECT_EQ(t->contentWidth(), 90 + 2 * spacing);
    EXPECT_EQ(t->contentHeight(), 9 + 9 + t->ex());
    // Rows ex apart, the whole centred on the axis.
    const QRect first = find(Mml::MtrNode)->parentRect();
    const QRect second = find(Mml::MtrNode, 1)->parentRect();
    EXPECT_EQ(second.top() - first.bottom() - 1, t->ex());
    EXPECT_EQ(first.top(), -(t->contentHeight() / 2));
    // Cells centre their content across and keep its axis on the row's.
    const MmlNode* cell = find(Mml::MtdNode, 3); // 30 wide in a 30 column: flush
    EXPECT_EQ(cell->firstChild()->parentRect().left(), 0);
    const MmlNode* narrow = find(Mml::MtdNode, 4); // 10 wide in a 40 column
    EXPECT_EQ(narrow->firstChild()->parentRect().left(), 15);
    EXPECT_EQ(narrow->firstChild()->relativeOrigin().y(), 0);
}

TEST_F(MmlTableLayout, WidthAndColumnWidths)
{
    MessageCapture log;
    // A width scales the auto columns to fill it.
    parseMath(table(QStringLiteral("width=\"400px\"")));
    MmlMtableNode* t = tableNode();
    const int fill = 400 - 2 * t->columnSpacing() - 2 * t->frameSpacingHorizontal();
    int total = 0;
    for (int w : t->columnWidths())
        total += w;
    EXPECT_NEAR(total, fill, 2);
    EXPECT_NEAR(t->columnWidths()[1], 40.0 * fill / 90, 1);

    // A fixed column keeps its width; 50% takes half of the total.
    parseMath(table(QStringLiteral("columnwidth=\"50% 25px auto\"")));
    t = tableNode();
    const QVector<int> widths = t->columnWidths();
    EXPECT_EQ(widths[1], 25);
    EXPECT_NEAR(widths[0] * 2, widths[0] + widths[1] + widths[2], 2);

    // 0%, negative, NaN and unreadable percentages count as auto.
    for (const char* item : {"0%", "-0%", "-5%", "nan%", "x%", "%"}) {
        SCOPED_TRACE(item);
        parseMath(table(QStringLiteral("columnwidth=\"%1\"").arg(QLatin1String(item))));
        EXPECT_EQ(tableNode()->columnWidths(), (QVector<int>{30, 40, 20}));
    }
    EXPECT_TRUE(
        log.GetLines().contains(QStringLiteral("MmlMtableNode::layoutSymbol(): could not parse value x%")));
    EXPECT_TRUE(
        log.GetLines().contains(QStringLiteral("MmlMtableNode::layoutSymbol(): could not parse value -5%")));
    // Absurd lengths are clamped, not overflowed.
    for (const char* attributes :
         {"width=\"1e30em\"", "width=\"-1e30em\"", "columnwidth=\"1e30em\"",
          "framespacing=\"1e9em 1e9ex\" frame=\"solid\"", "columnspacing=\"1e9px\""}) {
        SCOPED_TRACE(attributes);
        parseMath(table(QLatin1String(attributes)));
        for (int w : tableNode()->columnWidths())
            EXPECT_GE(w, 0);
    }
}

TEST_F(MmlTableLayout, AlignmentLooksAtCellRowAndTable)
{
    const QString cells = QStringLiteral("<mtd>") + box(10, 6, 3) + QStringLiteral("</mtd><mtd>") +
                          box(40, 6, 3) + QStringLiteral("</mtd>");
    const QString wide = QStringLiteral("<mtd>") + box(40, 12, 12) + QStringLiteral("</mtd><mtd>") +
                         box(10, 6, 3) + QStringLiteral("</mtd>");
    parseMath(QStringLiteral("<mtable columnalign=\"right\" rowalign=\"top\"><mtr>") + cells +
              QStringLiteral("</mtr><mtr columnalign=\"left center\" rowalign=\"bottom\">") + wide +
              QStringLiteral("</mtr><mtr><mtd columnalign=\"center\" rowalign=\"axis\">") + box(10, 6, 3) +
              QStringLiteral("</mtd>") + QStringLiteral("<mtd>") + box(10, 6, 3) +
              QStringLiteral("</mtd></mtr></mtable>"));
    const auto cell = [&](int i) { return static_cast<MmlMtdNode*>(find(Mml::MtdNode, i)); };
    EXPECT_EQ(cell(0)->columnAlign(), Mml::ColAlignRight); // table
    EXPECT_EQ(cell(0)->rowAlign(), Mml::RowAlignTop);
    EXPECT_EQ(cell(2)->columnAlign(), Mml::ColAlignLeft);   // row, item 0
    EXPECT_EQ(cell(3)->columnAlign(), Mml::ColAlignCenter); // row, item 1
    EXPECT_EQ(cell(3)->rowAlign(), Mml::RowAlignBottom);
    EXPECT_EQ(cell(4)->columnAlign(), Mml::ColAlignCenter); // cell
    EXPECT_EQ(cell(4)->rowAlign(), Mml::RowAlignAxis);
    EXPECT_EQ(cell(5)->columnIndex(), 1);
    EXPECT_EQ(cell(5)->rowIndex(), 2);

    // Right: the content ends at the cell's right edge less one (mr right - cr width).
    const QRect c0 = cell(0)->ownRect();
    EXPECT_EQ(cell(0)->firstChild()->parentRect().left(), c0.right() - 10);
    // Top: the content's top on the cell's top.
    EXPECT_EQ(cell(0)->firstChild()->parentRect().top(), c0.top());
    // Bottom: bottoms together.
    EXPECT_EQ(cell(3)->firstChild()->parentRect().bottom(), cell(3)->ownRect().bottom());
}

TEST_F(MmlTableLayout, NarrowCellsShrinkTheirContentInPointSizeModeOnly)
{
    document.setPixelSizeMode(false);
    const QString text =
        QStringLiteral("<mtable columnwidth=\"12px\"><mtr><mtd><mi>abcdefgh</mi></mtd></mtr></mtable>");
    parseMath(text);
    auto* cell = static_cast<MmlMtdNode*>(find(Mml::MtdNode));
    EXPECT_GT(cell->scriptlevelAdjust(), 0);
    const MmlNode* content = cell->firstChild();
    EXPECT_TRUE(content->ownRect().width() <= 12 || content->font().pointSize() <= 4);
    EXPECT_LT(content->font().pointSize(), 16);

    // A new layout starts again from the content's own level: with a small
    // base size nothing needs shrinking any more.
    const int before = cell->scriptlevelAdjust();
    document.setBaseFontPointSize(4);
    document.layout();
    EXPECT_LT(cell->scriptlevelAdjust(), before);
    EXPECT_EQ(cell->scriptlevelAdjust(), 0);

    // A font fixed by an attribute cannot shrink: the search ends.
    document.setBaseFontPointSize(16);
    parseMath(QStringLiteral("<mtable columnwidth=\"5px\"><mtr><mtd><mi mathsize=\"20pt\">abcdefgh</mi></mtd>"
                             "</mtr></mtable>"));
    EXPECT_LE(static_cast<MmlMtdNode*>(find(Mml::MtdNode))->scriptlevelAdjust(), 1);

    // In pixel-size mode fonts have no point size: nothing shrinks.
    document.setPixelSizeMode(true);
    parseMath(text);
    EXPECT_EQ(static_cast<MmlMtdNode*>(find(Mml::MtdNode))->scriptlevelAdjust(), 0);
}

TEST_F(MmlLayout, PaddedBoxes)
{
    const QString child = box(20, 10, 4); // (0, -10, 20, 14)
    const int em = [&] {
        parseMath(QStringLiteral("<mpadded/>"));
        return find(Mml::MpaddedNode)->em();
    }();
    MessageCapture log;
    const struct
    {
        const char* attributes;
        int width;
        const char* warning; // "" for none
    } cases[] = {
        {"width=\"+1em\"", 20 + em, ""},
        {"width=\"150%\"", 30, ""},
        {"width=\"2 width\"", 40, ""},
        {"width=\"+ 5 px\"", 25, ""},
        {"width=\"0.5 height\"", 20, ""}, // 5 is narrower than the child: the child's width stays
        {"width=\"abc\"", 20, "MmlMpaddedNode::interpretSpacing(): could not parse \"abc\""},
        {"width=\"2furlong\"", 20, "MmlMpaddedNode::interpretSpacing(): could not parse \"2furlong\""},
        {"width=\"1e30em\"", 1000000, ""},
        {"width=\"-1e30em\"", 20, ""},
        {"lspace=\"3px\"", 23, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        parseMath(QStringLiteral("<mpadded %1>").arg(QLatin1String(c.attributes)) + child +
                  QStringLiteral("</mpadded>"));
        EXPECT_EQ(find(Mml::MpaddedNode)->ownRect().width(), c.width);
        if (*c.warning) {
            EXPECT_TRUE(log.GetLines().contains(QLatin1String(c.warning)));
        }
    }
}

TEST_F(MmlLayout, HostileValuesStayBoundedAndFast)
{
    MmlScreenMetrics::setSource([] { return QSizeF(800, 0); }); // a screen reporting 0 mm
    parseMath(QStringLiteral("<mpadded width=\"3cm\"><mi>a</mi></mpadded><mfrac "
                             "linethickness=\"1e9px\"><mi>a</mi><mi>b</mi></mfrac>"
                             "<mstyle mathsize=\"1e30em\"><mi>x</mi></mstyle><mo lspace=\"1e30em\">+</mo>"));
    MmlScreenMetrics::setSource({});

    QElapsedTimer timer;
    timer.start();
    QString big = QStringLiteral("<mtable>");
    for (int r = 0; r < 200; ++r)
        big += QStringLiteral("<mtr>") + QStringLiteral("<mtd><mn>7</mn></mtd>").repeated(200) +
               QStringLiteral("</mtr>");
    parseMath(big + QStringLiteral("</mtable>"));
    EXPECT_EQ(static_cast<MmlMtableNode*>(find(Mml::MtableNode))->cellSizes().numCols(), 200);
    EXPECT_LT(timer.elapsed(), 60000);

    QString nested = QStringLiteral("<mi>x</mi>");
    for (int i = 0; i < 30; ++i)
        nested = QStringLiteral("<mfrac>") + nested + QStringLiteral("<mn>2</mn></mfrac>");
    parseMath(nested);
    EXPECT_GT(document.size().height(), 30);
}

} // namespace

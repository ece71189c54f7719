/*
 * Checks that converting a document's fonts away from point sizes and back restores the size of
 * each run. Convert(false) records the point sizes and removes them from the text, and
 * Convert(true) puts back what was recorded. FollowLegacyFonts decides whether to convert at all,
 * which depends on its two flags and on whether the workspace registered as progress sink is
 * opening a document.
 */
#include "Plot/ZTextItemFontSizes.h"

#include "Foundation/Process/ProgressReporting.h"
#include "Plot/ZTextItemWidget.h"
#include "fakes/FakeWorkspace.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// A workspace that says whether it is opening a document.
class OpeningWorkspace : public FakeWorkspace
{
public:
    bool IsOpeningDocument() const override { return opening; }
    bool opening = false;
};

// A cursor reports the format of the character before it, so position 1 reads the "B" of
// "Bigsmall" and position 5 the "m", each inside its own run.
QTextCharFormat FormatAt(QTextDocument* document, int position)
{
    QTextCursor probe(document);
    probe.setPosition(position);
    return probe.charFormat();
}

// An item with "Big" at 20 points and "small" at 9 points.
void FillWithTwoSizes(ZTextItemWidget& item)
{
    item.setPlainText(QString());
    QTextCursor cursor = item.textCursor();
    QTextCharFormat big;
    big.setFontPointSize(20);
    cursor.insertText(QStringLiteral("Big"), big);
    QTextCharFormat small;
    small.setFontPointSize(9);
    cursor.insertText(QStringLiteral("small"), small);
}

} // namespace

TEST(ZTextItemFontSizesTest, EachRunGetsItsOwnPointSizeBackAndUnrecordedRunsAreLeft)
{
    ZTextItemWidget item(nullptr, false);
    FillWithTwoSizes(item);
    ZTextItemFontSizes sizes(item);
    sizes.Convert(true);
    EXPECT_EQ(FormatAt(item.document(), 1).fontPointSize(), 20) << "nothing recorded: left alone";
    EXPECT_TRUE(sizes.GetRecordedPointSizes().isEmpty());

    sizes.Convert(false);
    // Sizes are keyed by where a run starts: "Big" at 0, "small" at 3, after three characters.
    EXPECT_EQ(sizes.GetRecordedPointSizes().value(0), 20);
    EXPECT_EQ(sizes.GetRecordedPointSizes().value(3), 9);
    EXPECT_FALSE(FormatAt(item.document(), 5).hasProperty(QTextFormat::FontPointSize));
    sizes.Convert(true);
    EXPECT_EQ(FormatAt(item.document(), 1).fontPointSize(), 20);
    EXPECT_EQ(FormatAt(item.document(), 5).fontPointSize(), 9);
    EXPECT_EQ(item.toPlainText(), QStringLiteral("Bigsmall"));
}

TEST(ZTextItemFontSizesTest, ADocumentOpenedWithLegacyFontsIsConvertedWithoutAnUndoStep)
{
    OpeningWorkspace workspace;
    SetProgressSink(&workspace);
    ZTextItemWidget item(nullptr, false);
    FillWithTwoSizes(item);
    ZTextItemFontSizes sizes(item);
    sizes.Convert(false);
    const int undoSteps = item.document()->availableUndoSteps();

    // Not opening a document, or not legacy fonts: nothing happens.
    sizes.FollowLegacyFonts(true, false);
    EXPECT_FALSE(FormatAt(item.document(), 1).hasProperty(QTextFormat::FontPointSize));
    workspace.opening = true;
    sizes.FollowLegacyFonts(false, false);
    EXPECT_FALSE(FormatAt(item.document(), 1).hasProperty(QTextFormat::FontPointSize));

    sizes.FollowLegacyFonts(true, false);
    EXPECT_EQ(FormatAt(item.document(), 1).fontPointSize(), 20);
    // Fewer steps are allowed too; the conversion just must not add one.
    EXPECT_LE(item.document()->availableUndoSteps(), undoSteps);
    EXPECT_TRUE(item.document()->isUndoRedoEnabled());
    // The sink is a local object, so it is unregistered before it goes out of scope.
    SetProgressSink(nullptr);

    // A switch the application can take back converts either way.
    sizes.FollowLegacyFonts(false, true);
    EXPECT_FALSE(FormatAt(item.document(), 1).hasProperty(QTextFormat::FontPointSize));
}

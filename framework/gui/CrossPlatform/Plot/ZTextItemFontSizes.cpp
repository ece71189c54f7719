/*
 * Switches the font sizes in a text item's document between points and pixels. Convert(false)
 * records each run's point size by its position before writing pixels, and Convert(true) reads
 * those records to write points again. FollowLegacyFonts decides whether a change of font mode
 * leads to a conversion.
 */
#include "Plot/ZTextItemFontSizes.h"

#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Plot/ZTextItemWidget.h"

#include <QFontInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QVector>

namespace {

// A run of characters whose font Convert changes: a fragment, or an empty
// block through its block character format.
struct FontRun
{
    int position;
    int length;
    bool emptyBlock;
    QTextCharFormat format;
};

} // namespace

ZTextItemFontSizes::ZTextItemFontSizes(ZTextItemWidget& owner) : m_item(owner) {}

void ZTextItemFontSizes::FollowLegacyFonts(bool isUsingLegacyFonts, bool isRecoverable)
{
    if (isRecoverable) {
        Convert(isUsingLegacyFonts);
        return;
    }
    const IWorkspace* workspace = GetProgressSink();
    if (!workspace || !workspace->IsOpeningDocument() || !isUsingLegacyFonts)
        return;
    QTextDocument* document = m_item.document();
    // Keeps the conversion out of the undo history while a document opens; turning undo off also
    // clears the history.
    document->setUndoRedoEnabled(false);
    Convert(true);
    document->setUndoRedoEnabled(true);
}

void ZTextItemFontSizes::Convert(bool toLegacy)
{
    QTextDocument* document = m_item.document();
    // The runs are gathered first: changing a format merges fragments under
    // a live iterator.
    QVector<FontRun> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block's length counts its separator, so an empty block has length 1 and no fragments.
        // After a first block "ab", an empty second block gives a run at position 3 of length 0.
        if (block.length() <= 1) {
            runs.append({block.position(), 0, true, block.charFormat()});
            continue;
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() &&
                fragment.charFormat().objectType() != ZTextItemWidget::kFormulaObjectType)
                runs.append({fragment.position(), fragment.length(), false, fragment.charFormat()});
        }
    }

    QTextCursor edit(document);
    // The edit block covers the whole document, so all runs form one undo step. Format changes
    // move no text, and the gathered positions stay valid.
    edit.beginEditBlock();
    for (FontRun& run : runs) {
        if (toLegacy) {
            const auto recorded = m_pointSizes.constFind(run.position);
            // A run that starts where no size was recorded keeps its format.
            if (recorded == m_pointSizes.constEnd())
                continue;
            run.format.setFontPointSize(recorded.value());
            run.format.clearProperty(QTextFormat::FontPixelSize);
        } else {
            // A run without its own size takes the document's default. At 96 dpi a 12 point run
            // records 12 and gets 16 pixels.
            QFont resolved = run.format.font().resolve(document->defaultFont());
            const QFontInfo info(resolved);
            m_pointSizes.insert(run.position, info.pointSize());
            run.format.setProperty(QTextFormat::FontPixelSize, info.pixelSize());
            run.format.clearProperty(QTextFormat::FontPointSize);
        }
        QTextCursor cursor(document);
        cursor.setPosition(run.position);
        if (run.emptyBlock) {
            cursor.setBlockCharFormat(run.format);
        } else {
            cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
            // This replaces the whole format; the run's copy carries its other attributes along.
            cursor.setCharFormat(run.format);
        }
    }
    edit.endEditBlock();
}

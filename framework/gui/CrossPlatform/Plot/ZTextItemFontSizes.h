#pragma once

#include <QMap>

class ZTextItemWidget;

// A text item's font sizes between the program's two ways of keeping them:
// pixel sizes, and the point sizes of documents made with legacy fonts. A
// conversion to pixel sizes records each run's point size by its position,
// so that converting back gives the run its own point size again; a
// document being opened with legacy fonts is converted without an undo step.
// GUI thread only.
class ZTextItemFontSizes
{
public:
    explicit ZTextItemFontSizes(ZTextItemWidget& owner);
    ZTextItemFontSizes(const ZTextItemFontSizes&) = delete;
    ZTextItemFontSizes& operator=(const ZTextItemFontSizes&) = delete;

    // The application switched fonts (isRecoverable), or a document is
    // being opened with legacy fonts.
    void FollowLegacyFonts(bool isUsingLegacyFonts, bool isRecoverable);
    // Converts the fonts of the whole text; formula objects keep theirs.
    void Convert(bool toLegacy);
    // The point sizes recorded, by run position.
    const QMap<int, int>& GetRecordedPointSizes() const { return m_pointSizes; }

private:
    ZTextItemWidget& m_item;
    QMap<int, int> m_pointSizes;
};

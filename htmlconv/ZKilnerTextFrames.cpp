/*
 * Turns the measures and flags of a text frame into a drawing object, whose attributes hold its
 * anchor, placement, position and width. Parameters set later go into the same attribute map.
 */
#include "ZKilnerTextFrames.h"

#include <cstdlib>

ZKilnerLineFacts::DrawingObject ZKilnerTextFrames::FrameObject(int left, int top, int width, int height,
                                                               int borderWidth, int flags, int flags2,
                                                               int pageMargin, int pageHeight)
{
    ZKilnerLineFacts::DrawingObject object;
    object.width = width > 0 ? width : 0;
    object.height = std::abs(height);
    object.lineWidth = borderWidth > 0 ? borderWidth : 0;
    // The two float bits come from different flag words and are joined into one.
    object.flags = (borderWidth > 0 ? BorderFlag : 0) | (flags & RightFloatFlag) | (flags2 & LeftFloatFlag);
    const bool onPage = (flags & PageFrameFlag) != 0;
    object.attributes.insert(AnchorItem, onPage ? AnchorPage : AnchorParagraph);
    object.attributes.insert(PlacementItem, onPage || top != 0 ? PlacementGiven : PlacementInLine);
    object.attributes.insert(LeftItem, onPage ? left + pageMargin : left);
    // With pages 15840 high, a page frame at top 16000 answers 160.
    object.attributes.insert(TopItem, onPage && pageHeight > 0 && top >= pageHeight ? top % pageHeight : top);
    object.attributes.insert(WidthItem, object.width);
    return object;
}

// Replaces any earlier value of the item, including those FrameObject set.
void ZKilnerTextFrames::SetParam(ZKilnerLineFacts::DrawingObject& object, int item, int value)
{
    object.attributes.insert(item, value);
}

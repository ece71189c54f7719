#pragma once

#include "IKilnerEditor.h"
#include "ZKilnerLineFacts.h"

// How the in-memory editor describes a text frame a read made as a drawing
// object of the text, so that the placement queries (KilnerGetObjectAttr,
// KilnerGetObjectInfo) answer for it as for any other drawn object.
class ZKilnerTextFrames
{
public:
    // Frame flag of KilnerCreateTextFrame: placed on the page, not with the text.
    static constexpr int PageFrameFlag = 0x20;
    // Object attribute items.
    static constexpr int AnchorItem = 2;
    static constexpr int PlacementItem = 3;
    static constexpr int LeftItem = 7;
    static constexpr int TopItem = 8;
    static constexpr int WidthItem = 18;
    // Anchored to the page; placed in line with the text (no top of its own).
    static constexpr int AnchorPage = 5;
    static constexpr int AnchorParagraph = 1;
    static constexpr int PlacementInLine = 2;
    static constexpr int PlacementGiven = 0;
    // Object flag: the frame has a border.
    static constexpr int BorderFlag = 0x400;
    // Object flags of a floating frame, as KilnerCreateTextFrame takes them:
    // a right float is flag 4 of its flags, a left float flag 0x1000 of its
    // second flags; the object answers both in its flags.
    static constexpr int RightFloatFlag = 4;
    static constexpr int LeftFloatFlag = 0x1000;

    // Frame objects have ids of their own range, apart from pictures (from
    // 1) and form controls (from 30000), so that an object character tells
    // which it stands for.
    static constexpr int FirstFrameObject = 20000;
    static constexpr int LastFrameObject = 29999;
    static bool IsFrameObject(int id) { return id >= FirstFrameObject && id <= LastFrameObject; }

    // The object of a frame made at left, top (twips; a frame on the page
    // from the page's margin, pageMargin twips from its edge) of width ×
    // height twips with a border of borderWidth twips. A frame on the page
    // answers its left from the page's edge and its top within the page it
    // stands on (pages pageHeight twips high: a top past the page's foot
    // goes on down the following pages); one with the text keeps its top
    // only when it has one. A floating frame answers its side in its flags.
    static ZKilnerLineFacts::DrawingObject FrameObject(int left, int top, int width, int height,
                                                       int borderWidth, int flags, int flags2, int pageMargin,
                                                       int pageHeight);
    // A frame parameter set after the frame was made (padding, background).
    static void SetParam(ZKilnerLineFacts::DrawingObject& object, int item, int value);
};

#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// Horizontal rules: empty paragraphs of misc type 3 whose indents, line
// spacing, shading and options draw the rule. A thin rule (up to 25 twips)
// is a bordered paragraph one point high; a thick one is a shaded paragraph
// as high as the rule.
class TeskRuleCommands
{
public:
    static constexpr int AlignLeft = 1024;
    static constexpr int AlignCentre = 1;
    static constexpr int AlignRight = 2;
    static constexpr int ThinRuleOptions = 528;
    static constexpr int ThickRuleOptions = 32;
    static constexpr int ThickRuleShading = 8000;
    static constexpr int ThinLimit = 25;
    static constexpr int StartsParagraphLine = 0x4;

    struct Geometry
    {
        int leftIndent = 0;
        int rightIndent = 0;
        int firstIndent = 0;
        int spaceBefore = 0;
        int spaceAfter = 0;
        int lineSpacing = 0;
        int shading = 0;
        int options = 0;
    };
    // Width: 0-100 per cent (more counts as 100), negative twips. Thickness:
    // twips, negative points. Alignment 1024 left, 1 centre, 2 right.
    static int ComputeRuleGeometry(TeskContext* context, int width, int thickness, int alignment,
                                   Geometry* geometry);

    static int InsertRule(TeskContext* context, KilnerWnd wnd, int repaint);
    static int EditRule(TeskContext* context, KilnerWnd wnd, int width, int thickness, int alignment,
                        int repaint);

private:
    static int TextWidth(TeskContext* context);
    static void Apply(const Geometry& geometry, KilnerParaAttributes* attributes);
};

#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// Turns a document the editor loaded by its own means (an RTF file) into one
// the HTML model can hold: each paragraph is classified as the writer
// understands paragraphs (header level from its text size, list type and
// level from its indents and numbering, horizontal rule from its borders),
// break characters standing alone are neutralised, and the document is
// reformatted through HTML.
class TeskRtfConversion
{
public:
    // Options bit: do not derive header levels from text sizes.
    static constexpr int KeepSizesOption = 0x1;

    // The classification pass alone; 1 when it ran over the document.
    static int Classify(TeskContext* context, KilnerWnd wnd, int options);
    // The classification and the reformat; the reformat's result.
    static int Convert(TeskContext* context, KilnerWnd wnd, int options);

    // The reformat run after the classification (the document written as
    // HTML and read back): the library's own (TeskReformat) unless another
    // is set; null gives the library's back.
    using Reformatter = int (*)(KilnerWnd wnd);
    static void SetReformatter(Reformatter reformatter);
    // Runs the reformat on a window.
    static int Reformat(KilnerWnd wnd);

private:
    static bool IsHangingListLine(KilnerWnd wnd, int line);
};

#pragma once

#include "IKilnerCommands.h"
#include "IKilnerDocument.h"
#include "IKilnerFields.h"
#include "IKilnerFonts.h"
#include "IKilnerForms.h"
#include "IKilnerFrames.h"
#include "IKilnerParagraphs.h"
#include "IKilnerPictures.h"
#include "IKilnerTables.h"
#include "IKilnerText.h"
#include "IKilnerWindows.h"
#include "KilnerEditorTypes.h"

// The editor control the library works on. One virtual per operation the
// library calls, named as the library names it; the first argument is always
// the editor window. Every operation answers 0 (or null) for a window it does
// not know. The operations are declared by area, one interface each, which
// an implementation may implement one by one.
class IKilnerEditor : public virtual IKilnerWindows,
                      public virtual IKilnerText,
                      public virtual IKilnerDocument,
                      public virtual IKilnerFonts,
                      public virtual IKilnerParagraphs,
                      public virtual IKilnerTables,
                      public virtual IKilnerPictures,
                      public virtual IKilnerForms,
                      public virtual IKilnerFrames,
                      public virtual IKilnerFields,
                      public virtual IKilnerCommands
{
public:
    ~IKilnerEditor() override = default;

    // Text buffers passed in and out of the operations that name it hold
    // KilnerTextSize bytes.
    static constexpr int KilnerTextSize = 2001;
    // The style bits and auxiliary id of a font; false for a font the editor
    // does not have (a font without style bits is still a font).
    bool FontStyleOf(KilnerWnd wnd, int font, int* style, int* auxiliaryId)
    {
        const int bits = KilnerGetFontStyle(wnd, font, nullptr, nullptr, nullptr, auxiliaryId);
        if (style)
            *style = bits;
        return bits != 0 || KilnerGetFontInfo(wnd, font, nullptr, nullptr) != 0;
    }
};

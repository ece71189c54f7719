#pragma once

#include "IKilnerEditor.h"
#include "TeskContext.h"

struct TeskContext;

// Hyperlinks at the caret: a text or picture link with its field data
// (href, name and target attributes kept as hidden text ahead of the link),
// and the picture's own area of an image map for a picture with a map.
class TeskLinkCommands
{
public:
    static constexpr int LinkStyle = 0x4000;
    static constexpr int HiddenStyle = 0x40;
    static constexpr int PictureObjectType = 14;
    static constexpr int InvalidPictureCode = 12;

    static int InsertLink(TeskContext* context, KilnerWnd wnd, const char* text, const char* picture,
                          const char* href, const char* name, int option);
    static int UpdateLinkEx(TeskContext* context, KilnerWnd wnd, const char* href, const char* name,
                            const char* target);
    // Each buffer may be null; one that is not takes its value, cut to
    // `size` bytes with the terminator.
    static int GetLinkDataEx(TeskContext* context, KilnerWnd wnd, char* href, char* name, char* target,
                             int size = TeskLongTextSize);

    // href="…" name="…" target="…" for the values that are not empty, one
    // space between them, into the context's linkData.
    static void BuildFieldData(TeskContext* context, const char* href, const char* name, const char* target);
};

#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>

struct HtmlWriteState;
struct TeskContext;
struct TeskFrameNode;

// A window's frame tree as XHTML: frameset elements with their rows or cols
// lists and frame elements with name, src, target and noresize; the
// document of every frame window that changed (or holds frames of its own)
// is saved to its file on the way.
class TeskFramesetWriter
{
public:
    // Saves the document of a frame window to its file: 1 on success. The
    // writer installs TeskWrite here.
    using FrameSaveFn = int (*)(KilnerWnd frame, const char* fileName);
    static void SetFrameSaver(FrameSaveFn saver);

    // 1, or 0 when a write failed or a frame's document could not be saved.
    static int WriteFrameset(TeskContext* context, HtmlWriteState& state, const TeskFrameNode& node);
    // The rows or cols list of a frameset: "30%, *", "100, 2*".
    static QByteArray SizeList(const TeskFrameNode& node);

private:
    static int SaveFrameDocument(TeskContext* context, KilnerWnd frame);
};

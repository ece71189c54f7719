#pragma once

struct HtmlData;
struct HtmlGroup;
struct TeskContext;
struct TeskFrameNode;

// Framesets and frame windows: while reading, frameset and frame elements
// become nodes of the window's frame tree (its root is the context's
// frameSet); when the read ends the tree is laid out in pixels and every
// frame becomes a child editor window with a context of its own that reads
// its source document. A resize of the editor lays the tree out again and
// moves the windows.
class TeskFrameElements
{
public:
    // Bits of a frame node's flags.
    enum FrameFlag
    {
        FrameBorders = 0x1,
        FrameRows = 0x2,
        FrameColumns = 0x4,
        FrameStar = 0x8,
        FramePercent = 0x10,
        FrameNoResize = 0x20,
        FrameNoScrolling = 0x40,
    };
    // Frame documents nest at most this deep, and a document that is
    // already open above a frame is not read into it again.
    static constexpr int MaxDocumentDepth = 8;
    // Framesets nest at most this deep inside one document.
    static constexpr int MaxFramesetDepth = 32;
    // A document reads at most this many frames and framesets, and a top
    // window holds at most this many frame windows at any depth (each is an
    // editor window of its own, and frame documents may fan out); those
    // past them are left out.
    static constexpr int MaxFrames = 500;
    // Notifications to the host: a frame's source and name.
    static constexpr unsigned NotifyFrameSource = 3284;
    static constexpr unsigned NotifyFrameName = 3285;
    // The editor's notification that its window changed size.
    static constexpr unsigned NotifySize = 2734;
    // Window style bits of frame windows.
    static constexpr int StyleChild = 0x40000000;
    static constexpr int StyleVisible = 0x10000000;
    static constexpr int StyleClipSiblings = 0x04000000;
    static constexpr int StyleEditor = 0x2041;
    static constexpr int StyleViewMode = 0x200;
    static constexpr int StyleDialogFrame = 0x00400000;
    static constexpr int StyleThickFrame = 0x00040000;
    static constexpr int StyleVerticalScroll = 0x00200000;
    // A frame document above this many bytes gets a vertical scroll bar.
    static constexpr long long ScrollFileSize = 5000;

    // The tag parser's entry for frameset and frame tags.
    static int Process(TeskContext* context, HtmlData& data);
    static int ReadFrameset(TeskContext* context, HtmlData& data, HtmlGroup& group);
    static int ReadFrame(TeskContext* context, HtmlData& data, HtmlGroup& group);
    // Sizes and places the used children of a frameset, recursively.
    static int LayoutFrames(TeskContext* context, TeskFrameNode& node);
    static int CreateFrameWindows(TeskContext* context, TeskFrameNode& node);
    static int MoveFrameWindows(TeskContext* context, TeskFrameNode& node);
    // Blanks and hyphens become underscores, in place.
    static int NormalizeFrameName(TeskContext* context, char* text);
    // The end of a read: a window whose root has children gets its frame
    // windows and becomes read-only.
    static int FinishRead(TeskContext* context);
    // The editor window changed size: the root takes the text area again.
    static int WindowResized(TeskContext* context);
    // A frame window is closing: the frame tree of its parent lets it go.
    static void FrameWindowClosing(TeskContext* context);
    // The path a frame's source is read from: the source itself when it
    // names a folder, else beside the document of the context.
    static void FramePath(TeskContext* context, const char* source, char* path, int size);

private:
    // The next child of a frameset: a declared slot, or a new zeroed one.
    static TeskFrameNode* NextChild(TeskFrameNode& node);
    // Whether a frame of this context may read the document at path.
    static bool MayOpen(TeskContext* context, const char* path);
};

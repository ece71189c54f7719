#pragma once

#include "IKilnerEditor.h"

#include <cstdint>

struct HtmlData;
struct TeskContext;

// The one way HTML reaches an editor window: from a local file, from a URL
// (downloaded first), or from a block of global memory. Prepares the state
// of one read, feeds the input word by word to the tag parser, supplies the
// table tags a page leaves out, and hands the finished document to the editor.
class TeskHtmlReader
{
public:
    static constexpr int NameMax = 300;

    // 1 for a completed read; 0 for a missing context, a bad or unreadable
    // name, a failed download, a block that cannot be locked, memory
    // running out, an aborted parse (the part read stays in the window) or
    // a caught exception.
    static int Read(KilnerWnd wnd, int fromMemory, const char* fileName, std::uintptr_t memory,
                    int memoryLength, const char* anchorName);
    // Reads into any editor window; a window without a context gets one for
    // this read only, which leaves nothing behind.
    static int ReadFromEditor(KilnerWnd wnd, int fromFile, const char* fileName, std::uintptr_t memory,
                              int byteCount);

    // The parser loop over a prepared read, with the implied table tags:
    // 0 go on, 1 stopped, 2 aborted.
    static int ParseWords(TeskContext* context, HtmlData& data);

private:
    static int ReadPrepared(TeskContext* context, HtmlData& data);
};

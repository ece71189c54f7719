#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

class QIODevice;
struct TeskContext;
struct HtmlData;

// One open element level of a read: copied from the level below when an
// element opens, so a level inherits what encloses it.
struct HtmlGroup
{
    int pre = 0;           // the level lies inside pre text
    int pointSize = 0;     // points of the level's text, 0 for the default
    // Character format: 0x1 underline, 0x2 bold, 0x4 italic, 0x8 strike-through,
    // 0x10 superscript, 0x20 subscript, 0x10000 upper case.
    int charFlags = 0;
    std::uint32_t textColor = 0;
    std::uint32_t highlightColor = 0xFFFFFF;
    int htmlFontSize = 0;
    char fontName[32] = {};
    int phraseCount = 0;
    int blockFlags[2] = {0, 0};
    int scannerWord = 0;
    int inlineStyleWord = 0;
};

// The character format of a level saved by a font or span element.
struct HtmlFontState
{
    std::uint32_t textColor = 0;
    std::uint32_t highlightColor = 0xFFFFFF;
    int htmlFontSize = 0;
    int pointSize = 0;
    char fontName[32] = {};
    int group = 0;
    int charFlags = 0;
};

// Writes out the pending text run of a read; 0 when it could not.
using HtmlFlushRunFn = int (*)(TeskContext* context, HtmlData* data);

// The state of one read: where its bytes come from, what the scanner cut
// last, and the stack of open element levels.
struct HtmlData
{
    static constexpr int BufferSize = 2000;
    // Skip modes set by the tag parser.
    static constexpr int SkipScript = 4;
    static constexpr int SkipStyle = 8;

    // Input: a file (device) or a memory block. A memory block whose length
    // is negative is refused: it reads as an empty input.
    QIODevice* file = nullptr;
    const unsigned char* block = nullptr;
    int blockLength = 0;
    int blockPosition = 0;
    QByteArray convertedBlock; // owns the block of a converted UTF-16 input
    unsigned char readAhead[BufferSize] = {};
    int readAheadCount = 0;
    int readAheadIndex = 0;

    unsigned char currentChar = 0;
    unsigned char pushBack[BufferSize] = {};
    int pushBackDepth = 0;
    int inputPosition = 0;
    int converted = 0;
    int utf8 = 0;
    int endOfInput = 0;

    // The current word: 8-bit text (1 stands for a character above 255,
    // whose UTF-16 value is in wide at the same position).
    char word[BufferSize + 1] = {};
    std::uint16_t wide[BufferSize + 1] = {};
    int wordLength = 0;
    int wordHasWide = 0;
    int nextCharSet = 0;
    char attributes[BufferSize + 1] = {};
    char previousWord[BufferSize + 1] = {};
    int isTag = 0;
    int opening = 0;
    int closing = 0;
    int skipMode = 0;
    QByteArray dataUrl; // base64 characters of the last tag's data: URL
    int spaceTrim = 0;

    // What the text written so far ends with (kept by the text-run writer).
    int textRunLength = 0;
    int atParagraphStart = 1;
    int lineBreakPending = 0;
    int endsVisible = 0;
    HtmlFlushRunFn flushTextRun = nullptr;

    int currentForm = -1;
    int currentField = -1;

    // Saved character formats: entries 0-99; the top index counts pushes
    // beyond them so that pops stay paired.
    static constexpr int FontStackSize = 100;
    HtmlFontState fontStack[FontStackSize + 1];
    int fontTop = -1;

    std::vector<HtmlGroup> groups = std::vector<HtmlGroup>(1);
    int currentGroup = 0;

    // The ANSI code page has characters of more than one byte.
    int multiByte = 0;

    HtmlGroup& Group() { return groups[std::size_t(currentGroup)]; }
};

#pragma once

#include "HtmlTableLevel.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class QIODevice;
struct TeskContext;
struct TeskFrameNode;
struct HtmlData;

// One open element level of a read: copied from the level below when an
// element opens, so a level inherits what encloses it.
struct HtmlGroup
{
    int pre = 0;       // the level lies inside pre text
    int pointSize = 0; // points of the level's text, 0 for the default
    // Character format: 0x1 underline, 0x2 bold, 0x4 italic, 0x8 strike-through,
    // 0x10 superscript, 0x20 subscript, 0x10000 upper case.
    int charFlags = 0;
    std::uint32_t textColor = 0;
    std::uint32_t highlightColor = 0xFFFFFF;
    int htmlFontSize = 0;
    char fontName[32] = {};
    int phraseCount = 0;
    // The block level received text (0); a paragraph was closed in it (1).
    int blockFlags[2] = {0, 0};
    int scannerWord = 0;
    int inlineStyleWord = 0;

    // The element that opened the level (names past 63 characters are cut).
    static constexpr int TagNameSize = 64;
    char tagName[TagNameSize] = {};
    // The nearest level at or below this one whose tag name is a block's
    // (TeskReaderOutput::NearestBlockGroup); 0 when none. Kept with the
    // tag name (TeskReaderOutput::SetTagName) and when a level is pushed.
    int blockGroup = 0;
    int dropText = 0;
    int textareaLevel = -1;
    // The embedded object an object element made at this level (0: none);
    // its param elements give it their properties.
    int embeddedObject = 0;

    // Paragraph format: from styleNumber to blockBox a paragraph element
    // saves and restores (savedFormat) all but objectId and blockHeight.
    int styleNumber = 0;
    int letterSpacing = 0;
    int charDirection = 0;
    int objectId = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;
    int leftIndent = 0;
    int firstIndent = 0;
    int rightIndent = 0;
    int listBaseIndent = 0;
    int shading = 0;
    // Alignment in 0xC03 (1 centre, 2 right, 1024 left, 2048 justify), 8
    // list item, 0x60000 paragraph spacing applied, 0x80000 continuation.
    int paraFlags = 0;
    int paraFlags2 = 0;
    // Bits 0-2 list level, 3-5 list type, 6-8 header level, 9-11 block kind;
    // 0x1000 form, 0x2000 list item, 0x4000 definition term.
    int paraKind = 0;
    int ruleWidth = 0;
    int styleFlags = 0;
    std::uint32_t paraBackground = 0xFFFFFF;
    std::uint32_t ruleColor = 0;
    int ruleColorValue = 20;
    int blockHeight = 0;
    int direction = 0;
    int blockBox = 0;

    int centred = 0;
    int tableCell = 0;
    int parentFrame = 0;
    int listType = 0;
    int listLevel = 0;
    int listStart = 0;
    int listItemCount = 0;
    int listOwner = 0;
    int numberingStyle = 0;
    int listItemIndent = 0;
    int numberOffset = 0;
    int itemMargin = 0;
    int itemHasText = 0;
    int listSpacing = 0;
    // The list's own style gives it no top margin (margin-top 0): its first
    // item gets no space before.
    int listNoTopMargin = 0;
    std::uint32_t numberColor = 0;
    int linkOpen = 0;
    int linkHasHref = 0;
    int implicitList = 0;
    int listId = 0;
    int listOverrideId = 0;
    // What a class attribute supplied (style sheets): flags and values.
    int classFlags = 0;
    int classFlags2 = 0;
    int classDirection = 0;
    int headerFlag = 0;
    std::uint32_t inheritedBackground = 0xFFFFFF;
    int divDirection = 0;
    int textFrame = 0;
    int frameObject = 0;
    int divTable = 0;
    int divLevel = -1;
    int inlineDisplay = 0;
    int forceParagraphEnd = 0;
    int hidden = 0;

    // Framesets: the frameset node open at this level (null: none).
    TeskFrameNode* frameSet = nullptr;

    struct SavedFormat
    {
        int styleNumber, charFlags, letterSpacing, charDirection, spaceBefore, spaceAfter, lineSpacing,
            leftIndent, firstIndent, rightIndent, listBaseIndent, shading, paraFlags, paraFlags2, paraKind,
            ruleWidth, styleFlags, ruleColorValue, direction, blockBox;
        std::uint32_t textColor, highlightColor, paraBackground, ruleColor;
    };
    SavedFormat savedFormat = {};

    // Style sheets: what the rules matched for this element supplied beside
    // classFlags and classFlags2 (their ORed masks), and what the element was
    // matched as.
    static constexpr int SelectorSize = 101;
    std::uint32_t classTextColor = 0;
    std::uint32_t classBackground = 0xFFFFFF;
    int classWidth = 0;
    int classHeight = 0;
    int classVerticalAlign = 0;
    int classLeftMargin = 0;
    char className[SelectorSize] = {};
    char classId[SelectorSize] = {};
    char selectorTag[SelectorSize] = {};
    int classRuleIndex = -1;
    int classListBullet = 0;
    int classListNumbering = 0;
    int classBorderWidth = 0;
    std::uint32_t classBorderColor = 0;
    int classSideWidth[4] = {};           // top, bottom, left, right
    std::uint32_t classSideColor[4] = {}; // top, bottom, left, right
    // left, right, top, bottom: twips or minus a percentage
    int classPadding[4] = {};

    int& HasContent() { return blockFlags[0]; }
    int& ParagraphClosed() { return blockFlags[1]; }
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
    // The last tag's whole attribute text when it ran past `attributes`
    // (empty when it fitted), up to LongAttributesLimit characters.
    QByteArray longAttributes;
    static constexpr int LongAttributesLimit = 16 * 1024 * 1024;
    int spaceTrim = 0;

    // What the text written so far ends with (kept by the text-run writer).
    int textRunLength = 0;
    int atParagraphStart = 1;
    int lineBreakPending = 0;
    int endsVisible = 0;
    HtmlFlushRunFn flushTextRun = nullptr;

    int currentForm = -1;
    int currentField = -1;

    // The pending text run: 8-bit characters (1 for a character above 255,
    // whose UTF-16 value is in textRunWide), written out by the flush.
    char textRun[BufferSize + 1] = {};
    std::uint16_t textRunWide[BufferSize + 1] = {};
    int runCharSet = 0;
    int runHasWide = 0;

    // Head and body, element state of the tag parser.
    int inBody = 1;
    int inHead = 0;
    int inTitle = 0;
    int skipText = 0;
    int scriptIgnored = 0;
    int divParagraph = 0;
    int flushFirst = 0;
    int extraParaFlags = 0;
    int flagsToDrop = 0;
    int reuseParagraph = 0;
    int reuseParaId = 0;
    int listCounter = 0;
    int impliedWord = 0;
    int pageOffset = 0;
    // A text frame's anchor has just been placed and nothing is written
    // after it yet: the next block continues the anchor's line instead of
    // leaving it as an empty paragraph.
    int frameLineOpen = 0;
    int pageExtent = 0;
    int leftMargin = 0;
    int textAreaWidth = 0;
    int rightToLeft = 0;
    int inParagraph = 0;
    int paragraphGroup = 0;
    int lastTextFrame = 0;
    int linkContentWritten = 0;
    const char* anchorName = nullptr;
    // Frames and framesets read so far.
    int frameNodes = 0;
    // Style rules and ancestor levels a read may still look at when it
    // matches elements against its style sheets; the read adds a share per
    // byte of its input, so that matching takes time in proportion to it.
    static constexpr long long StyleWorkBase = 4 * 1000 * 1000;
    static constexpr long long StyleWorkPerByte = 16;
    long long styleWorkLeft = StyleWorkBase;

    // Tables: the levels 0-18 and the innermost one open.
    static constexpr int TableLevels = 19;
    int tablesUsed = 0;
    int inTable = 0;
    int tableDepth = -1;
    HtmlTableLevel tables[TableLevels];
    // Tables put aside by positioned text frames (19 slots; the depth
    // counts frames beyond them), and cells read without borders.
    static constexpr int TableSaveSlots = 19;
    int tableSaveDepth = 0;
    std::vector<HtmlTableSave> tableSaves;
    int noBorders = 0;

    // The format of the number of the list item being started.
    int listNumberPoints = 0;
    int listNumberStyle = 0;
    char listNumberFont[32] = {};

    // Saved character formats: entries 0-99; the top index counts pushes
    // beyond them so that pops stay paired.
    static constexpr int FontStackSize = 100;
    HtmlFontState fontStack[FontStackSize + 1];
    int fontTop = -1;

    std::vector<HtmlGroup> groups = std::vector<HtmlGroup>(1);
    int currentGroup = 0;

    // The ANSI code page has characters of more than one byte.
    int multiByte = 0;

    // Links, page fields and image maps: the field the next text becomes
    // (14 hyperlink, 1 page number, 5 page count, 20 a picture's source
    // shown as its alternative text; 0 none) with its data,
    // how many links are open, and the image map areas go to (0 none).
    static constexpr int FieldDataSize = 2001;
    int fieldCodeType = 0;
    std::uint16_t fieldCodeData[FieldDataSize] = {};
    int linkDepth = 0;
    int currentImageMap = 0;

    HtmlGroup& Group() { return groups[std::size_t(currentGroup)]; }

    // Forms: the attribute text of the open textarea or select, taken up
    // again when the field is placed at its end tag.
    QByteArray fieldAttributes;
    // The image field whose picture is being read (-1: none): the picture
    // takes the field's index + 2 as its map kind.
    int pictureField = -1;
};

#pragma once

#include "IKilnerText.h"
#include "ZKilnerModelCore.h"

class ZKilnerFormControls;
class ZKilnerWriteQueries;

// The text of the in-memory editor's documents, line by line: each operation
// of the text interface recorded and run on the window's lines, their
// characters and fonts, and the marks the host and the writer read.
class ZKilnerModelText : public virtual IKilnerText
{
public:
    // Tab stops every TabWidth positions.
    static constexpr int TabWidth = 8;

    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelText(ZKilnerModelCore& core, ZKilnerWriteQueries& writing, ZKilnerFormControls& formControls);
    ZKilnerModelText(const ZKilnerModelText&) = delete;
    ZKilnerModelText& operator=(const ZKilnerModelText&) = delete;

    // Moves an editor window's caret (kept within its lines).
    void SetCaret(KilnerWnd wnd, int line, int column);

    int KilnerGetDocValue(KilnerWnd wnd, int which) override;
    int KilnerGetDocCharset(KilnerWnd wnd, int reserved, int reserved2) override;
    int KilnerGetTabSpaces(KilnerWnd wnd, int line, int column) override;
    int KilnerGetLineChars(KilnerWnd wnd, int line, char* text, std::uint8_t* fonts) override;
    int KilnerGetLineText(KilnerWnd wnd, int line, char* text, std::uint16_t* fonts) override;
    int KilnerAppendText(KilnerWnd wnd, const char* text, int font, int paraId, int cellId, int frameId,
                         int tableCell, int parentFrame, int extra) override;
    int KilnerAppendTextW(KilnerWnd wnd, const std::uint16_t* text, int font, int paraId, int cellId,
                          int frameId, int tableCell, int parentFrame, int extra) override;
    int KilnerSetLineText(KilnerWnd wnd, int line, const char* text, const std::uint16_t* fonts) override;
    int KilnerLoadTextHandle(KilnerWnd wnd, std::uintptr_t block, int reserved, int reserved2,
                             int reserved3) override;
    int KilnerFindTagText(KilnerWnd wnd, const char* text) override;
    int KilnerGoToPosition(KilnerWnd wnd, int position, int select) override;
    int KilnerFindStyledText(KilnerWnd wnd, int kind, int* line, int* column, int* length) override;
    int KilnerTestLineFlags(KilnerWnd wnd, int line, int mask) override;
    int KilnerIsLineMarked(KilnerWnd wnd, int line) override;
    int KilnerGetLineCharsEx(KilnerWnd wnd, int line, char* text, std::uint8_t* leadBytes,
                             std::uint16_t* fonts) override;
    int KilnerGetLineUnicode(KilnerWnd wnd, int line, std::uint16_t* buffer) override;
    int KilnerGetLineFlags(KilnerWnd wnd, int line, int* paraId, int* cellId, int* flags) override;
    int KilnerGetSpecialChar(KilnerWnd wnd, int reserved, int item) override;
    int KilnerFindStyleEnd(KilnerWnd wnd, int style, int* line, int* column) override;
    int KilnerIsTextLine(KilnerWnd wnd, int line) override;
    int KilnerInsertTextPara(KilnerWnd wnd, const char* text, int reserved, int paraId, int repaint) override;

private:
    // Appends text in one font and format to a window's last line, starting
    // a line after each character that ends one; 1, 0 for an unknown cell
    // or frame.
    int Append(ZKilnerModelCore::Window* w, const QVector<quint16>& unicode, int font, int paraId, int cellId,
               int frameId);

    ZKilnerModelCore& m_core;
    ZKilnerWriteQueries& m_writing;
    ZKilnerFormControls& m_formControls;
};

/*
 * Turns an insert option into a caret position and undoes the move on destruction unless Keep was
 * called. The constructor checks the line and column against the text before it touches the caret.
 */
#include "TeskInsertPlace.h"

#include "KilnerEditState.h"

#include <vector>

namespace {

bool PlaceEndsLine(unsigned char c)
{
    return c == KilnerParaEnd || c == KilnerLineBreak || c == KilnerPageBreak || c == KilnerRowEnd ||
           c == KilnerCellEnd;
}

} // namespace

TeskInsertPlace::TeskInsertPlace(IKilnerEditor* editor, KilnerWnd wnd, int option)
    : m_editor(editor), m_wnd(wnd)
{
    if (!IsPlace(option))
        return;
    // A place counts as refused until the caret has moved, so each early return below leaves Ready
    // false and the destructor idle.
    m_ready = false;
    KilnerEditState state;
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return;
    const int line = (option >> 16) & 0x7FFF;
    const int column = option & 0xFFFF;
    if (line >= state.GetInt(KilnerEditState::LineCount))
        return;
    const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
    if (count < 0)
        return;
    std::vector<char> text(std::size_t(count) + 1, 0);
    editor->KilnerGetLineText(wnd, line, text.data(), nullptr);
    // Never behind the mark that ends the line.
    const int room = count > 0 && PlaceEndsLine(static_cast<unsigned char>(text[std::size_t(count) - 1]))
                         ? count - 1
                         : count;
    if (column > room)
        return;
    m_caret = (state.GetInt(KilnerEditState::CaretLine) << 16) |
              (state.GetInt(KilnerEditState::CaretColumn) & 0xFFFF);
    if (!editor->KilnerSetCaretPos(wnd, (line << 16) | column, 0, 0))
        return;
    m_moved = true;
    m_ready = true;
}

TeskInsertPlace::~TeskInsertPlace()
{
    if (m_moved)
        m_editor->KilnerSetCaretPos(m_wnd, m_caret, 0, 0);
}

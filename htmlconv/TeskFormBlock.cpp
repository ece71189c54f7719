/*
 * Finds the form block around a line and lists the fields that stand in it. It only asks the
 * editor and changes neither the text nor the field table. A caller takes the bounds from Lines
 * and hands them to Fields, which reads each line's characters with their fonts and turns the font
 * behind an object character into a field index.
 */
#include "TeskFormBlock.h"

#include "TeskContext.h"
#include "TeskFormTables.h"
#include "TeskPictureElements.h"

#include <vector>

namespace {

constexpr int FbPictureStyle = 0x80;

bool InFormParagraph(IKilnerEditor* editor, KilnerWnd wnd, int line)
{
    KilnerParaAttributes attributes;
    return editor->KilnerGetParaAttribs(wnd, line, &attributes) &&
           (attributes.paraFlags & TeskFormBlock::FormParagraphFlag);
}

} // namespace

bool TeskFormBlock::Lines(IKilnerEditor* editor, KilnerWnd wnd, int line, int* first, int* last)
{
    if (!editor || !InFormParagraph(editor, wnd, line))
        return false;
    int top = line;
    int bottom = line;
    while (top > 0 && InFormParagraph(editor, wnd, top - 1))
        --top;
    // No line count is asked for: the walk down ends at the first line whose attributes cannot be
    // read or lack the flag.
    while (InFormParagraph(editor, wnd, bottom + 1))
        ++bottom;
    *first = top;
    *last = bottom;
    return true;
}

QVector<int> TeskFormBlock::Fields(TeskContext* context, IKilnerEditor* editor, int first, int last)
{
    QVector<int> fields;
    if (!context || !editor)
        return fields;
    const KilnerWnd wnd = context->editorWnd;
    for (int line = first; line <= last; ++line) {
        // Called without buffers for the length, which sizes the two arrays below; an empty or
        // unreadable line is passed over.
        const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
        if (count <= 0)
            continue;
        std::vector<char> text(std::size_t(count) + 1, 0);
        std::vector<std::uint16_t> fonts(std::size_t(count) + 1, 0);
        editor->KilnerGetLineText(wnd, line, text.data(), fonts.data());
        for (int column = 0; column < count; ++column) {
            if (static_cast<unsigned char>(text[std::size_t(column)]) != KilnerObject)
                continue;
            const int font = fonts[std::size_t(column)];
            int index = -1;
            const int control = editor->KilnerGetFontControl(wnd, font);
            if (control >= 0) {
                index = TeskFormTables::FindFieldByControl(context, control);
            } else {
                // A picture that is an image field carries the field's index + 2.
                int mapKind = 0;
                if ((editor->KilnerGetFontStyle(wnd, font, nullptr, nullptr, nullptr, &mapKind) &
                     FbPictureStyle) &&
                    mapKind >= TeskPictureElements::ImageFieldMapKind) {
                    index = mapKind - TeskPictureElements::ImageFieldMapKind;
                    const TeskFieldRecord* field = TeskFormTables::Field(context, index);
                    // Map kind 5 names field 3, but it counts only if that record exists and is an
                    // image field.
                    if (!field || field->type != TeskFieldRecord::Image)
                        index = -1;
                }
            }
            // A field met twice keeps its first place in the order.
            if (index >= 0 && !fields.contains(index))
                fields.append(index);
        }
    }
    return fields;
}

/*
 * Maps numeric command ids to editor calls and library operations, and works out whether the
 * matching menu items are enabled and checked. Command looks in a table of replaceable handlers
 * first, then in its switch, and last in three id ranges. MenuEnable and MenuSelect read the
 * editor's state at the caret. Command also asks MenuSelect for the present state of its two
 * toggles, so an id's check rule and its action have to be changed together. View mode belongs to
 * the root context, which is why it is read and set there whichever context the call came with.
 */
#include "TeskMenuCommands.h"

#include "KilnerEditState.h"
#include "TeskCharCommands.h"
#include "TeskContext.h"
#include "TeskDocumentWriter.h"
#include "TeskFileCommands.h"
#include "TeskFormCommands.h"
#include "TeskFormTables.h"
#include "TeskLibrary.h"
#include "TeskLinkCommands.h"
#include "TeskParagraphCommands.h"
#include "TeskPictureCommands.h"
#include "TeskRtfConversion.h"
#include "TeskRuleCommands.h"
#include "TeskStyleFontCommands.h"
#include "TeskStyleFonts.h"
#include "TeskWindowState.h"

#include <QHash>

namespace {

IKilnerEditor* MenuEditor()
{
    return TeskLibrary::Instance().Editor();
}

// The file commands of the menu, on the root window with its file name.
char* MenuFileName(KilnerWnd root)
{
    TeskContext* context = TeskLibrary::Instance().GetContext(root, false);
    return context ? context->fileName : nullptr;
}

int MenuSave(KilnerWnd, KilnerWnd root)
{
    // The name comes from the root's context. Without a context or a name nothing is saved and the
    // answer is 0.
    char* name = MenuFileName(root);
    return name ? TeskDocumentWriter::Save(root, 0, name, nullptr, nullptr) : 0;
}

int MenuWrite(KilnerWnd, KilnerWnd root)
{
    char* name = MenuFileName(root);
    return name ? TeskDocumentWriter::Write(root, 2, name, nullptr, nullptr, 0) : 0;
}

int MenuNewFile(KilnerWnd, KilnerWnd root)
{
    return TeskFileCommands::NewFile(root);
}

int MenuOpenFile(KilnerWnd, KilnerWnd root)
{
    return TeskFileCommands::OpenFile(root);
}

// Kept apart from the live table and never changed, so that SetExternal can look up what to put
// back after a host's handler is withdrawn.
const QHash<int, TeskMenuCommands::External>& DefaultExternalCommands()
{
    static const QHash<int, TeskMenuCommands::External> defaults = {
        {12100, &MenuSave}, {12101, &MenuWrite}, {12102, &MenuNewFile}, {12103, &MenuOpenFile}};
    return defaults;
}

QHash<int, TeskMenuCommands::External>& ExternalCommands()
{
    // Starts as a copy of the defaults on first use. SetExternal changes this copy alone.
    static QHash<int, TeskMenuCommands::External> table = DefaultExternalCommands();
    return table;
}

const char* const ViewerModePrompt =
    "File Modified. A Hyperlink Jump in the Viewer Mode may Lose the Modifications. "
    "Do You Still Wish to Switch to the Viewer Mode?";

// Tested against the line's flags, while InFormBit is tested against paragraph flags. The two are
// not interchangeable.
constexpr int RuleLineBit = 0x100;
constexpr int InFormBit = 0x1000;
constexpr int PictureObject = 14;

bool InCommandRange(int id, int first, int last)
{
    return id >= first && id <= last;
}

} // namespace

void TeskMenuCommands::SetExternal(int id, External run)
{
    // Null gives the command back its own operation, if it has one.
    if (!run)
        run = DefaultExternalCommands().value(id, nullptr);
    // Passing null for 12100 arrives here with MenuSave and reinstates it. Passing null for 12110,
    // which has no default, removes the entry, and Command reaches its switch again for that id.
    if (run)
        ExternalCommands().insert(id, run);
    else
        ExternalCommands().remove(id);
}

int TeskMenuCommands::Reformat(KilnerWnd wnd)
{
    return TeskRtfConversion::Reformat(wnd);
}

int TeskMenuCommands::Command(TeskContext* context, KilnerWnd wnd, int id)
{
    IKilnerEditor* editor = MenuEditor();
    // 12120 is turned away before the handler table is read, so a handler registered under it does
    // not run. The same holds for ids outside the range.
    if (!editor || !InCommandRange(id, FirstCommand, LastCommand) || id == 12120)
        return 0;
    // A context without a root is its own root.
    TeskContext* root = context->root ? context->root : context;
    const KilnerWnd rootWnd = root->editorWnd;
    // A handler replaces the switch entirely. Its result is dropped: Command answers 1 even when,
    // for example, MenuSave finds no file name and answers 0.
    if (const External run = ExternalCommands().value(id, nullptr)) {
        run(wnd, rootWnd);
        return 1;
    }
    switch (id) {
    case 12097:
        editor->KilnerRunCommand(wnd, 645);
        return 1;
    case 12098:
        editor->KilnerRunCommand(wnd, 717);
        return 1;
    case 12099:
        editor->SendMessage(wnd, KilnerMsgCommand, 629, 0);
        return 1;
    case 12104:
        // Acts only on a real change of mode, so choosing the current mode again causes no
        // reformatting.
        if (root->viewMode) {
            root->viewMode = 0;
            TeskWindowState::SetReadOnly(rootWnd, 0);
            Reformat(rootWnd);
        }
        return 1;
    case 12105:
        if (!root->viewMode) {
            // The question is asked only for a modified document whose context lacks the 0x40
            // flag. If no prompt object is installed, the switch goes ahead unasked. The answer No
            // leaves the mode as it was but still counts as a command that ran.
            if (TeskWindowState::Modified(rootWnd) && !(root->flags & AskNoViewerPromptFlag)) {
                IKilnerPrompt* prompt = TeskLibrary::Instance().Prompt();
                if (prompt && prompt->MessageBox(wnd, ViewerModePrompt, "", IKilnerPrompt::YesNo) ==
                                  IKilnerPrompt::AnswerNo)
                    return 1;
            }
            root->viewMode = 1;
            TeskWindowState::SetReadOnly(rootWnd, 1);
            Reformat(rootWnd);
        }
        return 1;
    case 12106:
        editor->SendMessage(wnd, KilnerMsgCommand, 686, 0);
        return 1;
    case 12107:
        editor->SendMessage(wnd, KilnerMsgCommand, 692, 0);
        return 1;
    case 12108:
        TeskStyleFontCommands::SetFontDlg(context, wnd, -1);
        return 1;
    case 12109:
        TeskStyleFontCommands::SetLinkInfoDlg(context, wnd);
        return 1;
    case 12110:
        editor->KilnerEditorOp40(wnd, 1);
        return 1;
    case 12111:
        Reformat(rootWnd);
        return 1;
    case 12119:
    case 12121:
    case 12123:
        // 12119 passes 1, 12121 passes 4 and 12123 passes 2. MenuSelect compares the paragraph's
        // misc value with the same three codes.
        TeskParagraphCommands::SetMiscParaType(context, wnd, id == 12119 ? 1 : id == 12121 ? 4 : 2, 1);
        return 1;
    case 12122:
        TeskCharCommands::SetMiscCharType(context, wnd, 19, 1);
        return 1;
    case 12124:
        TeskParagraphCommands::ParaNormal(context, wnd, 1);
        return 1;
    case 12125:
    case 12126:
    case 12127:
    case 12128: {
        // Indexed by id - 12125, so 12126 passes 2 and 12127 passes 1. MenuSelect tests the bits
        // 2, 1 and 2048 from this table, so a changed value has to change there as well.
        const int alignments[4] = {1024, 2, 1, 2048};
        editor->KilnerSetParaAlignment(wnd, alignments[id - 12125], 1, 1);
        return 1;
    }
    case 12135:
        editor->KilnerSetCharStyle(wnd, 319, 0, 1);
        return 1;
    case 12136:
    case 12137:
        // 12136 passes list type 1 and 12137 type 2, the numbers MenuSelect gets back from the
        // same subtraction.
        TeskParagraphCommands::SetListEx(context, wnd, id - 12135, 0, 0, 0, 1);
        return 1;
    case 12145:
        TeskParagraphCommands::SetListEx(context, wnd, 0, 0, 0, 0, 1);
        return 1;
    case 12146:
    case 12147:
        // Both ids ask for list type 5 and differ in the fourth value, 1 for 12146 and 2 for
        // 12147. MenuSelect tells them apart by the 0x4000 flag.
        TeskParagraphCommands::SetListEx(context, wnd, 5, 0, id - 12145, 0, 1);
        return 1;
    case 12148:
    case 12149:
    case 12150:
    case 12151:
    case 12152: {
        // The codes do not rise with the ids: 12150 passes 16 and 12151 passes 14. MenuSelect
        // repeats the first four in separate cases. The 0 of 12152 has no case there, so that item
        // is never shown checked.
        const int elements[5] = {13, 15, 16, 14, 0};
        TeskCharCommands::SetMiscCharType(context, wnd, elements[id - 12148], 1);
        return 1;
    }
    case 12153:
        TeskRuleCommands::InsertRule(context, wnd, 1);
        return 1;
    case 12154:
        TeskRuleCommands::EditRule(context, wnd, 0, 0, 0, 1);
        return 1;
    case 12155:
        TeskPictureCommands::InsertPicture(context, wnd, nullptr, 0, 0, 0, 1);
        return 1;
    case 12156:
        TeskLinkCommands::InsertLink(context, wnd, nullptr, nullptr, nullptr, nullptr, 1);
        return 1;
    case 12158:
        // A toggle: a checked item passes 0 and an unchecked one passes 1. MenuSelect also answers
        // 0 when it cannot read the editor's state, and the command then passes 1.
        TeskFormCommands::SetForm(context, wnd, MenuSelect(context, wnd, 12158) == 0 ? 1 : 0, 1);
        return 1;
    case 12157:
        TeskFormCommands::EditFormId(context, wnd, 0, 0, 0, nullptr, 1);
        return 1;
    case 12159:
        TeskFormCommands::SetFormId(context, wnd, -1);
        return 1;
    case 12160:
        TeskFormCommands::InsertTextField(context, wnd, nullptr, 0, 0, 0, 0, nullptr, 1);
        return 1;
    case 12161:
        TeskFormCommands::InsertButtonField(context, wnd, nullptr, 0, 0, nullptr, 1);
        return 1;
    case 12163:
        TeskFormCommands::InsertSelectField(context, wnd, nullptr, 0, 0, 1);
        return 1;
    case 12164:
        TeskFormCommands::AddSelectionItem(context, wnd, -1, nullptr, nullptr, 1, 1);
        return 1;
    case 12165:
        TeskFormCommands::DelSelectionItem(context, wnd, -1);
        return 1;
    case 12162:
        TeskPictureCommands::InsertPicture(context, wnd, nullptr, 0, 0, 1, 1);
        return 1;
    case 12166:
        editor->KilnerEditorOp71(wnd, -1, -1, 1);
        return 1;
    case 12167:
    case 12168:
        editor->KilnerTableOp(wnd, 129, id == 12167 ? 1 : 0, 1, 0);
        return 1;
    case 12169:
    case 12172:
        editor->KilnerTableOp(wnd, 155, id == 12169 ? 3 : 2, 1, 0);
        return 1;
    case 12170:
    case 12171:
        editor->KilnerTableOp(wnd, 128, id == 12170 ? 1 : 0, 1, 1);
        return 1;
    case 12173:
        editor->SendMessage(wnd, KilnerMsgCommand, 628, 0);
        return 1;
    case 12174:
        editor->SendMessage(wnd, KilnerMsgCommand, 654, 0);
        return 1;
    case 12175:
        TeskCharCommands::SetFontSize(context, wnd, 0, 1, 1);
        return 1;
    case 12176:
        TeskLinkCommands::UpdateLinkEx(context, wnd, nullptr, nullptr, nullptr);
        return 1;
    case 12177:
        editor->KilnerTableOp(wnd, 187, 0, 0, 1);
        return 1;
    case 12178:
        // The same kind of toggle, driven by the paragraph's spacing. It passes 0 only if
        // MenuSelect finds space before or after of at least 1 and no paragraph flags.
        TeskParagraphCommands::SetParaSpace(context, wnd, MenuSelect(context, wnd, 12178) == 0 ? 1 : 0, 1);
        return 1;
    case 12179:
        editor->KilnerTableOp(wnd, 193, 0, 0, 1);
        return 0;
    default:
        break;
    }
    // The ranges are tried only after the switch, so an id given its own case above would no
    // longer arrive here. Header levels run from 1 for 12112 to 7 for 12118.
    if (InCommandRange(id, 12112, 12118)) {
        TeskParagraphCommands::SetHeader(context, wnd, id - 12111, 1);
        return 1;
    }
    if (InCommandRange(id, 12129, 12134)) {
        // One style bit per id, in menu order and not in bit order: 12131 sets 1 and 12134 sets 8.
        // MenuSelect holds a copy of this table that must stay the same.
        const int styles[6] = {2, 4, 1, 0x10, 0x20, 8};
        editor->KilnerSetCharStyle(wnd, styles[id - 12129], 1, 1);
        return 1;
    }
    if (InCommandRange(id, 12138, 12144)) {
        // Passes 1 for 12138 up to 7 for 12144, with the list type left at 0. MenuSelect compares
        // the same number with the third paragraph value.
        TeskParagraphCommands::SetListEx(context, wnd, 0, id - 12137, 0, 0, 1);
        return 1;
    }
    return 0;
}

// Decides by elimination, and the first test that matches an id settles it. The order therefore
// matters: read-only state outranks the kind of line, and the kind of line outranks the tests on
// the caret, the field and the cell.
int TeskMenuCommands::MenuEnable(TeskContext* context, KilnerWnd wnd, int id)
{
    IKilnerEditor* editor = MenuEditor();
    if (!editor || !context)
        return 0;
    const bool readOnly = editor->KilnerIsReadOnly(wnd) != 0;
    // Ids below 12112 are settled without looking at the caret. 12108 and 12109 are enabled only
    // while the window is read-only, and 12098 and 12099 follow the editor's own grayed state.
    if (id < 12112 || id > LastCommand) {
        if (id == 12108 || id == 12109)
            return readOnly ? 1 : 0;
        if (id == 12099)
            return editor->KilnerIsCommandGrayed(wnd, 629) ? 0 : 1;
        if (id == 12098)
            return editor->KilnerIsCommandGrayed(wnd, 717) ? 0 : 1;
        return 1;
    }
    KilnerEditState state;
    // From here on the commands edit the text, so a read-only window disables them all, as does a
    // state that cannot be read.
    if (readOnly || !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int line = state.GetInt(KilnerEditState::CaretLine);
    const int column = state.GetInt(KilnerEditState::CaretColumn);
    int lineFlags = 0;
    int cellId = 0;
    editor->KilnerGetLineFlags(wnd, line, nullptr, &cellId, &lineFlags);
    KilnerParaAttributes a;
    editor->KilnerGetParaAttribs(wnd, line, &a);
    int caretStyle = 0;
    editor->KilnerGetFontInfo(wnd, editor->KilnerGetCaretFont(wnd), nullptr, nullptr, &caretStyle);
    const int objectType = editor->KilnerGetFontObjectType(wnd, editor->KilnerGetFontIdAt(wnd, line, column));

    // On a rule line only the commands listed here are enabled. This has to come before the test
    // that turns 12154 off, because this is the one place where 12154 is enabled.
    if (lineFlags & RuleLineBit)
        return id == 12154 || id == 12157 || InCommandRange(id, 12167, 12172) || id == 12177 ? 1 : 0;
    // These character commands need a selection of kind 2; a bare caret is not enough.
    if (id == 12122 || InCommandRange(id, 12148, 12152) || id == 12175)
        return state.GetInt(KilnerEditState::SelectionKind) == 2 ? 1 : 0;
    if (id == 12154)
        return 0;
    // True when the caret's style has neither 0x4000 nor 0x40 and the object at the caret is not
    // of type 14. 12156 needs this and 12176 needs the opposite, so of the two just one is enabled
    // at this point.
    const bool plainCaret = !(caretStyle & (0x4000 | 0x40)) && objectType != PictureObject;
    if (id == 12156)
        return plainCaret ? 1 : 0;
    if (id == 12176)
        return plainCaret ? 0 : 1;
    if (id == 12159)
        return (a.paraFlags & InFormBit) ? 1 : 0;
    if (InCommandRange(id, 12160, 12163))
        return TeskFormCommands::CheckInForm(context, wnd, false);
    // Adding an item needs only a selection field, while deleting one also needs the field to hold
    // at least one option.
    if (id == 12164 || id == 12165) {
        const TeskFieldRecord* list = TeskFormCommands::SelectionField(context, wnd, -1);
        return list && (id == 12164 || list->OptionCount() > 0) ? 1 : 0;
    }
    if (id == 12166)
        return 1;
    // Table commands need the caret in a cell, which a cell id above 0 shows.
    if (InCommandRange(id, 12167, 12172) || id == 12177 || id == 12179)
        return cellId > 0 ? 1 : 0;
    if (id == 12173)
        return editor->KilnerIsCommandGrayed(wnd, 628) ? 0 : 1;
    // MenuSelect requires the same empty paragraph flags, so a disabled item is not shown checked.
    if (id == 12178)
        return a.paraFlags == 0 ? 1 : 0;
    // Ids without a rule of their own, such as 12157 and 12158, are enabled once the earlier tests
    // have let them pass.
    return 1;
}

int TeskMenuCommands::MenuSelect(TeskContext* context, KilnerWnd wnd, int id)
{
    IKilnerEditor* editor = MenuEditor();
    if (!editor || !context)
        return 0;
    // Answered from the editor's check state alone, before the reads below, whose failure would
    // otherwise give 0.
    if (id == 12098)
        return editor->KilnerGetCommandCheck(wnd, 717) == 8 ? 1 : 0;
    int style = 0;
    int auxiliaryId = 0;
    int header = 0, listType = 0, third = 0, flags = 0, misc = 0;
    KilnerEditState state;
    KilnerParaAttributes a;
    // Evaluated left to right, and the order counts: the edit state must be filled before its
    // caret line is used to fetch the paragraph's attributes. A failed read leaves the item
    // unchecked.
    if (!editor->FontStyleOf(wnd, editor->KilnerGetCaretFont(wnd), &style, &auxiliaryId) ||
        !TeskParagraphCommands::GetParaAttrib(context, wnd, &header, &listType, &third, &flags, &misc) ||
        !editor->KilnerGetEditState(wnd, state.Data()) ||
        !editor->KilnerGetParaAttribs(wnd, state.GetInt(KilnerEditState::CaretLine), &a))
        return 0;
    const int alignment = a.paraOptions;
    bool checked = false;
    switch (id) {
    case 12107:
        checked = state.GetInt(KilnerEditState::Availability1) != 0;
        break;
    case 12106:
        checked = state.GetInt(KilnerEditState::Availability2) != 0;
        break;
    case 12105:
    case 12104: {
        const TeskContext* root = context->root ? context->root : context;
        // One comparison serves both ids. In view mode 12105 gives true == true and is checked,
        // while 12104 gives true == false and is not. Outside view mode it is the reverse.
        checked = (root->viewMode != 0) == (id == 12105);
        break;
    }
    case 12124:
        checked = header == 0 && listType == 0 && misc == 0;
        break;
    case 12126:
        checked = alignment & 2;
        break;
    case 12127:
        checked = alignment & 1;
        break;
    case 12128:
        checked = alignment & 2048;
        break;
    case 12125:
        // The fallback alignment: checked when none of the other three bits is set. The 1024 that
        // Command passes for this id is not looked for.
        checked = !(alignment & (1 | 2 | 2048));
        break;
    case 12178:
        checked = (state.GetInt(KilnerEditState::SpaceBefore) >= 1 ||
                   state.GetInt(KilnerEditState::SpaceAfter) >= 1) &&
                  a.paraFlags == 0;
        break;
    case 12136:
    case 12137:
        checked = listType == id - 12135;
        break;
    case 12146:
        checked = listType == 5 && (flags & 0x4000);
        break;
    case 12147:
        checked = listType == 5 && !(flags & 0x4000);
        break;
    case 12145:
        checked = flags == 0x2000;
        break;
    case 12119:
        checked = misc == 1;
        break;
    case 12123:
        checked = misc == 2;
        break;
    case 12121:
        checked = misc == 4;
        break;
    case 12158:
        checked = flags & InFormBit;
        break;
    case 12148:
        // This and the next three cases compare with the codes Command passes for these ids. The
        // caret holds one such code, so at most one of them is checked.
        checked = auxiliaryId == 13;
        break;
    case 12149:
        checked = auxiliaryId == 15;
        break;
    case 12150:
        checked = auxiliaryId == 16;
        break;
    case 12151:
        checked = auxiliaryId == 14;
        break;
    case 12122:
        checked = auxiliaryId == 19;
        break;
    default:
        if (InCommandRange(id, 12129, 12134)) {
            const int styles[6] = {2, 4, 1, 0x10, 0x20, 8};
            // The bits are independent, so several items can be checked together: a style of 6
            // checks both 12129 and 12130.
            checked = style & styles[id - 12129];
        } else if (InCommandRange(id, 12112, 12118)) {
            checked = header == id - 12111;
        } else if (InCommandRange(id, 12138, 12144)) {
            checked = third == id - 12137;
        }
        break;
    }
    return checked ? 1 : 0;
}

/*
 * Inserts pictures at the caret, sets their use-map name and the page background, and writes files
 * for pictures that have none. InsertPicture makes its checks before it loads anything, takes the
 * file from its argument or from a dialog, then sets the attributes and places the picture.
 * NamePictureFile asks PictureFileStem for a name without number and extension, completes it and
 * has the editor save the picture. The editor comes from the shared library object, while names,
 * counters and dialog values live in the context.
 */
#include "TeskPictureCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskFormCommands.h"
#include "TeskInsertPlace.h"
#include "TeskLibrary.h"
#include "TeskText.h"
#include "TeskWindowState.h"

namespace {

IKilnerEditor* PictureEditor()
{
    return TeskLibrary::Instance().Editor();
}

constexpr int InvalidPicture = 12;
constexpr int HiddenBit = 0x40;
constexpr int HyperlinkBit = 0x4000;

// The 0 stores the name; NamePictureFile passes 1 in the same place to read it back.
void RecordPictureName(IKilnerEditor* editor, KilnerWnd wnd, int picture, const QByteArray& name)
{
    char buffer[TeskNameSize];
    TeskText::CopyOut(buffer, TeskNameSize, name.constData());
    editor->KilnerPictureName(wnd, picture, 0, buffer);
}

// The style starts at 0, so a font the editor gives no answer for counts as having no flags.
int StyleOfFont(IKilnerEditor* editor, KilnerWnd wnd, int font)
{
    int style = 0;
    editor->FontStyleOf(wnd, font, &style, nullptr);
    return style;
}

} // namespace

int TeskPictureCommands::LoadPicture(TeskContext* context, const char* fileName, int verticalAlign)
{
    IKilnerEditor* editor = PictureEditor();
    if (!context || !editor || !fileName || !*fileName)
        return 0;
    return editor->KilnerLoadPictureFile(context->editorWnd, fileName, verticalAlign);
}

int TeskPictureCommands::InsertPicture(TeskContext* context, KilnerWnd wnd, const char* file, int alignment,
                                       int serverMap, int formImage, int option)
{
    IKilnerEditor* editor = PictureEditor();
    if (!editor)
        return 0;
    // A place named by the option: the caret moves there first, and every
    // check below is made there; it comes back when the picture is refused.
    TeskInsertPlace place(editor, wnd, option);
    if (!place.Ready())
        return 0;
    if (formImage && !TeskFormCommands::CheckInForm(context, wnd, true))
        return 0;
    KilnerEditState state;
    if (!editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int line = state.GetInt(KilnerEditState::CaretLine);
    const int column = state.GetInt(KilnerEditState::CaretColumn);
    int lineFlags = 0;
    editor->KilnerGetLineFlags(wnd, line, nullptr, nullptr, &lineFlags);
    if (lineFlags & 0x100)
        return 0;
    // The characters of the caret line with their fonts, two bytes each.
    const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
    // The first call passes no buffers and only yields the count that sizes them; the text gets
    // one byte more for its end. With a count of 0 or less the second call is left out.
    QVector<std::uint16_t> fonts(count > 0 ? count : 0);
    QByteArray text(count > 0 ? count + 1 : 1, '\0');
    if (count > 0)
        editor->KilnerGetLineText(wnd, line, text.data(), fonts.data());
    // The ranges differ by one because the caret may stand behind the last character: with 5
    // characters and column 5 nothing is at the caret, and the character before it is number 4,
    // counted from 0.
    const int atCaret = column >= 0 && column < count ? StyleOfFont(editor, wnd, fonts[column]) : 0;
    const int beforeCaret = column > 0 && column <= count ? StyleOfFont(editor, wnd, fonts[column - 1]) : 0;
    if (atCaret & HiddenBit) {
        if (IKilnerPrompt* prompt = TeskLibrary::Instance().Prompt())
            prompt->Beep();
        return 0;
    }
    // An empty name counts as none, which brings up the dialog.
    if (file && !*file)
        file = nullptr;
    const bool useDialog = !file;
    TeskDialogExchange& x = context->dialog;
    QByteArray pictureFile(file ? file : "");
    int picture = 0;
    // With the dialog the loop asks again until a picture loads or the user gives up; a file
    // passed in gets one attempt and then an error report.
    for (;;) {
        if (useDialog) {
            // The dialog record works both ways: param3 tells the dialog about the form image, and
            // text1, param1 and param2 bring back the file, the server map and the alignment.
            x.param3 = formImage;
            if (TeskEditDialogs::Run(context, TeskEditDialogs::PictureParam, 0) <= 0)
                return 0;
            pictureFile = x.text1;
            serverMap = x.param1;
            alignment = x.param2;
        } else if (alignment < 1 || alignment > 4) {
            alignment = 0;
        }
        // Only middle and top are passed on. Alignments 3 and 4 mean floating, so such a picture
        // loads as bottom-aligned and is floated further down.
        picture =
            LoadPicture(context, pictureFile.constData(), alignment == 1 || alignment == 2 ? alignment : 0);
        if (picture)
            break;
        if (!useDialog)
            return TeskLibrary::Instance().ReportError(context, "Invalid Picture File", InvalidPicture);
    }
    RecordPictureName(editor, wnd, picture, pictureFile);
    int flags = PlainPictureFlags;
    if ((atCaret & HyperlinkBit) || formImage || (beforeCaret & HiddenBit))
        flags = LinkedPictureFlags;
    int mapKind = serverMap ? 1 : 0;
    if (formImage) {
        const int field = TeskFormCommands::NewFormField(context, wnd, TeskFormCommands::ImageFieldType);
        if (field < 0)
            return 0;
        // The count is read after NewFormField has run, and the result replaces the server-map
        // value set above.
        mapKind = context->fieldCount + 1;
    }
    editor->KilnerSetPictureAttrib(wnd, picture, flags, alignment, mapKind);
    if (alignment == 3 || alignment == 4)
        editor->KilnerSetPictureFloat(wnd, picture, alignment == 3 ? 1 : 2, 0);
    // At the caret (moved to the option's place): its line and column.
    KilnerEditState caret;
    editor->KilnerGetEditState(wnd, caret.Data());
    editor->KilnerInsertObject(wnd, picture,
                               (caret.GetInt(KilnerEditState::CaretLine) << 16) |
                                   (caret.GetInt(KilnerEditState::CaretColumn) & 0xFFFF));
    // The refusals above return without this call, and so give the caret its old place back.
    place.Keep();
    return picture;
}

int TeskPictureCommands::SetPictUseMap(TeskContext* context, int picture, const char* mapName)
{
    // One earlier record is cleared before the new one is added, so a second call replaces the
    // name given by the first.
    const int found = TeskWindowState::FindTagRecord(context, UseMapTagType, picture, 0);
    if (found >= 0)
        TeskWindowState::ClearTagRecord(context, found);
    TeskWindowState::AddTagRecord(context, UseMapTagType, picture, mapName ? mapName : "");
    return 1;
}

// The answer is 1 on every path, so it does not tell whether a file was loaded. When loading
// fails, both the background and its recorded name stay as they were; no file name clears both.
int TeskPictureCommands::SetBkPict(TeskContext* context, KilnerWnd wnd, const char* file)
{
    IKilnerEditor* editor = PictureEditor();
    if (!editor)
        return 1;
    if (file && *file) {
        const int picture = LoadPicture(context, file, 0);
        if (picture) {
            editor->KilnerSetBkPicture(wnd, picture, 2, 1);
            TeskText::CopyOut(context->bkPictureFile, TeskNameSize, file);
        }
        return 1;
    }
    editor->KilnerSetBkPicture(wnd, 0, 2, 1);
    context->bkPictureFile[0] = 0;
    return 1;
}

void TeskPictureCommands::PictureFileStem(TeskContext* context, const char* baseName, QByteArray* file,
                                          QByteArray* source)
{
    TeskLibrary& library = TeskLibrary::Instance();
    source->clear();
    if (baseName && *baseName) {
        const QByteArray base(baseName);
        // Walks back to just behind the last separator: "C:\out\report.htm" splits into "C:\out\"
        // and "report.htm", and the stem becomes "C:\out\repo_". The name is cut at its first dot,
        // so "a.b.htm" gives "a_".
        int cut = base.size();
        while (cut > 0 && base[cut - 1] != '\\' && base[cut - 1] != '/' && base[cut - 1] != ':')
            --cut;
        QByteArray name = base.mid(cut);
        const int dot = name.indexOf('.');
        if (dot >= 0)
            name.truncate(dot);
        *file = base.left(cut) + name.left(4) + "_";
    } else if (library.PictFolder().isEmpty()) {
        *file = QByteArray(context->pictFileBase);
    } else {
        // The file is written to the picture folder, but the document may refer to it through
        // another one; both names share the prefix so that they differ only in the folder.
        const QByteArray prefix = library.PictPrefix().isEmpty() ? QByteArray("tesk_") : library.PictPrefix();
        *file = library.PictFolder() + prefix;
        if (!library.ImageSrcFolder().isEmpty())
            *source = library.ImageSrcFolder() + prefix;
    }
}

int TeskPictureCommands::NamePictureFile(TeskContext* context, int picture, const char* baseName)
{
    IKilnerEditor* editor = PictureEditor();
    char recorded[TeskLongTextSize] = {};
    if (!editor || !editor->KilnerPictureName(context->editorWnd, picture, 1, recorded))
        return 0;
    if (recorded[0])
        return 1;
    // Counted before saving, so a failed save still uses up its number and the next picture gets
    // another.
    ++context->pictFileCount;
    QByteArray file;
    QByteArray source;
    PictureFileStem(context, baseName, &file, &source);
    const QByteArray number = QByteArray::number(context->pictFileCount);
    file += number;
    if (!source.isEmpty())
        source += number;
    struct Attempt
    {
        int format;
        const char* fileExtension;
        const char* sourceExtension;
    };
    // The metafile flag wins when both flags are set. Without either, the formats are tried in
    // this order and the first one the editor can save is kept.
    QList<Attempt> attempts;
    if (context->flags & MetafileFlag)
        attempts = {{KilnerPictureWmf, ".WMF", ".wmf"}};
    else if (context->flags2 & BitmapFlag2)
        attempts = {{KilnerPictureBmp, ".BMP", ".bmp"}};
    else
        attempts = {{KilnerPictureJpeg, ".JPG", ".jpg"},
                    {KilnerPictureGif, ".GIF", ".GIF"},
                    {KilnerPicturePng, ".PNG", ".PNG"}};
    for (const Attempt& attempt : attempts) {
        const QByteArray name = file + attempt.fileExtension;
        if (editor->KilnerSavePicture(context->editorWnd, picture, attempt.format, name.constData())) {
            // What gets recorded is the name the document will use, which differs from the saved
            // file's name when a source stem was given.
            RecordPictureName(editor, context->editorWnd, picture,
                              source.isEmpty() ? name : source + attempt.sourceExtension);
            return 1;
        }
    }
    return 0;
}

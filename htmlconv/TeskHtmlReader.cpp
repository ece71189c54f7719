/*
 * Runs one HTML read from input to finished document. ReadFromEditor makes sure the window has a
 * context and calls Read, which obtains the bytes from memory, a file or a download and fills a
 * fresh HtmlData. ReadPrepared then sets the starting state from the editor and brackets
 * ParseWords between the begin and end calls of the output. ParseWords takes each word from the
 * scanner and gives it to the tag parser, putting in table tags the page left out. While the read
 * runs, the context's currentRead points to its HtmlData.
 */
#include "TeskHtmlReader.h"

#include "HtmlData.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskFormScripts.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlScanner.h"
#include "TeskLibrary.h"
#include "TeskPaths.h"
#include "TeskReaderOutput.h"
#include "TeskStyleSheet.h"
#include "TeskTableReader.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "tesk.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <new>

namespace {

// A name that names a file of this machine, not a page beside a URL.
bool IsLocalName(const char* name)
{
    // The last test asks the file system, so a bare name that happens to exist here counts as
    // local even while the current page came from a URL.
    return TeskIsLocalFile(name) || name[0] == '/' || QFileInfo::exists(QFile::decodeName(name));
}

// What a read holds and gives back on every way out: the locked block, the
// open file, the downloaded copy.
struct ReadHandles
{
    // Zero as long as nothing is locked.
    std::uintptr_t lockedBlock = 0;
    std::unique_ptr<QTemporaryDir> downloadFolder;
    QFile file;

    // This body runs before the members are destroyed, so the file is closed by the time
    // downloadFolder removes the folder it lies in.
    ~ReadHandles()
    {
        if (lockedBlock)
            TeskGlobalMemory::Unlock(lockedBlock);
        file.close();
    }
};

// The word the scanner cut, kept while an implied tag is processed.
struct SavedWord
{
    // The copies in ProcessImplied take their length from these arrays, so their sizes must agree
    // with the matching arrays of HtmlData.
    char word[HtmlData::BufferSize + 1];
    char attributes[HtmlData::BufferSize + 1];
    int wordLength, isTag, opening, closing;
};

// Makes the parser see a tag that is not in the input: the current word is saved, the tag is put
// in its place and processed, and the word is put back. Only the word and its flags are restored;
// the levels and table state the tag changed stay changed, as they would after a real tag.
int ProcessImplied(TeskContext* context, HtmlData& data, const char* name, bool opening)
{
    auto saved = std::make_unique<SavedWord>();
    std::memcpy(saved->word, data.word, sizeof saved->word);
    std::memcpy(saved->attributes, data.attributes, sizeof saved->attributes);
    saved->wordLength = data.wordLength;
    saved->isTag = data.isTag;
    saved->opening = data.opening;
    saved->closing = data.closing;

    TeskText::CopyOut(data.word, int(sizeof data.word), name);
    data.attributes[0] = 0;
    data.wordLength = int(std::strlen(name));
    data.isTag = 1;
    data.opening = opening ? 1 : 0;
    data.closing = opening ? 0 : 1;
    // Set only while the made-up tag is processed, so code further down can tell it from a word of
    // the page.
    data.impliedWord = 1;
    // An opening tag has a level of its own, as the scanner gives one.
    if (opening)
        TeskHtmlScanner::PushHtmlGroup(context, data);
    const int result = TeskTagParser::ProcessHtmlWord(context, data);

    std::memcpy(data.word, saved->word, sizeof saved->word);
    std::memcpy(data.attributes, saved->attributes, sizeof saved->attributes);
    data.wordLength = saved->wordLength;
    data.isTag = saved->isTag;
    data.opening = saved->opening;
    data.closing = saved->closing;
    data.impliedWord = 0;
    return result;
}

bool Is(const char* word, const char* name)
{
    return qstricmp(word, name) == 0;
}

bool OnlySpaces(const char* text)
{
    // An empty text passes as well; tabs and line ends do not.
    for (; *text; ++text)
        if (*text != ' ' && *text != 14)
            return false;
    return true;
}

void ReportAbort(TeskContext* context, const HtmlData& data)
{
    // At most 40 bytes of the word go into the message, since a word can fill the whole buffer.
    const QByteArray word = QByteArray(data.word).left(40);
    const QByteArray text = "Read aborted, pos: " + QByteArray::number(data.inputPosition) +
                            ", control: " + QByteArray::number(data.isTag) +
                            ", beg group: " + QByteArray::number(data.opening) +
                            ", end group: " + QByteArray::number(data.closing) + ", word: " + word +
                            ", word len: " + QByteArray::number(data.wordLength);
    TeskLibrary::Instance().ReportError(context, text.constData(), 4);
}

} // namespace

int TeskHtmlReader::ParseWords(TeskContext* context, HtmlData& data)
{
    // Holds the name of the tag directly before the current word, and is empty after text.
    // Together with previousOpened it is all the rules below know of the past.
    char previous[HtmlGroup::TagNameSize] = {};
    bool previousOpened = false;
    while (TeskHtmlScanner::ScanHtmlWord(context, data)) {
        const char* w = data.word;
        const bool tag = data.isTag != 0;
        const bool opening = data.opening != 0;
        int result = TeskTagParser::Continue;
        // The table tags a page leaves out, each seen by the rules after it.
        const auto imply = [&](const char* name, bool open) {
            // Recording the implied tag as the previous one lets the rules chain. Cell text right
            // after an opening table tag first brings in tr; the rule for an open tr then sees
            // that and brings in td, and only then is the text processed.
            result = ProcessImplied(context, data, name, open);
            TeskText::CopyOut(previous, int(sizeof previous), name);
            previousOpened = open;
            return result == TeskTagParser::Continue;
        };
        const bool ok = [&] {
            if (!data.inTable)
                return true;
            // Worked out once for the word itself; implied tags put the word back, so these stay
            // right for all the rules.
            const bool cellContent = TeskReaderOutput::IsCellContent(data);
            const bool tdTag = tag && Is(w, "td");
            const bool openTable = tag && opening && Is(w, "table");
            // Content, a td or a nested table directly after an opening table tag needs a row
            // first.
            if (Is(previous, "table") && previousOpened && !(tag && Is(w, "tr")) &&
                (cellContent || tdTag || openTable) && !imply("tr", true))
                return false;
            // After a closed row, a new table does not nest: the current one is closed and the new
            // one follows it. inTable is tested again in each rule because an implied closing tag
            // may have left the table.
            if (data.inTable && Is(previous, "tr") && !previousOpened && openTable && !imply("table", false))
                return false;
            // After a closed row, text other than blanks, or a tag that is no table part, ends the
            // table. Its closing tag was left out, and what follows belongs after it.
            if (data.inTable && Is(previous, "tr") && !previousOpened &&
                ((!tag && w[0] && !OnlySpaces(w)) ||
                 (tag && !TeskReaderOutput::InCommaList("table,tr,td,th,tbody,thead", w))) &&
                !imply("table", false))
                return false;
            // A td after a closed row starts a new row.
            if (data.inTable && Is(previous, "tr") && !previousOpened && !(tag && Is(w, "tr")) &&
                (tdTag || openTable) && !imply("tr", true))
                return false;
            // An open row must have a cell before anything else, so even an opening row tag
            // followed directly by its closing tag gets one.
            if (data.inTable && Is(previous, "tr") && previousOpened &&
                !(tag && (Is(w, "td") || Is(w, "th"))) &&
                (cellContent || (tag && Is(w, "tr")) || openTable) && !imply("td", true))
                return false;
            // A row that starts right after a closed cell shows that the end of the last row was
            // left out.
            if (data.inTable && (Is(previous, "td") || Is(previous, "th")) && !previousOpened && tag &&
                opening && Is(w, "tr") && !imply("tr", false))
                return false;
            return true;
        }();
        // When an implied tag did not give Continue, the word itself is not processed and result
        // still holds the implied tag's answer, which the tests below act on.
        if (ok)
            result = TeskTagParser::ProcessHtmlWord(context, data);
        // A stop ends the loop silently, while an abort is reported with its input position.
        if (result == TeskTagParser::Stop)
            return result;
        if (result == TeskTagParser::Abort) {
            ReportAbort(context, data);
            return result;
        }
        // Any text word, one of blanks included, clears the name, so the rules act only on a tag
        // immediately before.
        if (data.isTag)
            TeskText::CopyOut(previous, int(sizeof previous), data.word);
        else
            previous[0] = 0;
        previousOpened = data.isTag && data.opening;
    }
    return TeskTagParser::Continue;
}

int TeskHtmlReader::ReadPrepared(TeskContext* context, HtmlData& data)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    const KilnerWnd wnd = context->editorWnd;
    // Gives code that holds only the HtmlData a way to write out the pending run.
    data.flushTextRun = &TeskReaderOutput::FlushTextRun;
    int width = 0;
    editor->KilnerGetPageExtent(wnd, 0, &width, &data.pageExtent);
    data.leftMargin = editor->KilnerGetSectionParam(wnd, 0, 15);
    KilnerEditState state;
    // If the editor gives no state, textAreaWidth keeps the value it was created with.
    if (editor->KilnerGetEditState(wnd, state.Data()))
        data.textAreaWidth =
            state.GetInt(KilnerEditState::TextAreaRight) - state.GetInt(KilnerEditState::TextAreaLeft);
    const int docCharSet = editor->KilnerGetDocValue(wnd, 60);
    data.rightToLeft = docCharSet == 177 || docCharSet == 178 ? 1 : 0;
    data.listNumberPoints = context->styleFonts[0].points;
    // Text starts in the context's character set; a meta element may change both fields during the
    // parse.
    data.runCharSet = data.nextCharSet = context->charSet;
    data.fontTop = -1;
    TeskReaderOutput::SaveParagraphFormat(data, 0, 1);

    TeskFormScripts::SetupWindowScript(context);
    int result = TeskTagParser::Continue;
    if (TeskReaderOutput::EditorOutput(context, TeskReaderOutput::BeginRead, data.Group(), &data, nullptr)) {
        result = ParseWords(context, data);
        // The order matters: the last text must be written while its cell is still open, then the
        // tables left open are closed, and only then is the output ended. This happens after a
        // stop or an abort too, so the part that was read ends as a whole document.
        TeskReaderOutput::FlushTextRun(context, &data);
        TeskTableReader::CloseAllTables(context, data);
        TeskReaderOutput::EditorOutput(context, TeskReaderOutput::EndRead, data.Group(), &data, nullptr);
    }
    TeskStyleSheet::ReleaseStyleText(context);
    // A stopped read counts as success; only an abort gives 0.
    return result == TeskTagParser::Abort ? 0 : 1;
}

int TeskHtmlReader::Read(KilnerWnd wnd, int fromMemory, const char* fileName, std::uintptr_t memory,
                         int memoryLength, const char* anchorName)
{
    TeskLibrary& library = TeskLibrary::Instance();
    TeskContext* context = library.ContextOrReport(wnd, true);
    if (!context || !library.Editor())
        return 0;
    IKilnerEditor* editor = library.Editor();
    const KilnerWnd window = context->editorWnd;
    // Fetched before the try block because the handler needs it.
    const bool catchExceptions = (context->flags2 & 0x80) != 0;
    try {
        ReadHandles handles;
        const unsigned char* block = nullptr;
        int blockLength = 0;
        if (fromMemory) {
            char* locked = TeskGlobalMemory::Lock(memory);
            if (!locked)
                return library.ReportError(context, "Error locking the input buffer", 1);
            // Noted only after the lock succeeded, so a failed lock is not unlocked on the way
            // out.
            handles.lockedBlock = memory;
            block = reinterpret_cast<const unsigned char*>(locked);
            // The length is cut to the real size of the block: 5000 asked of a block of 4096 gives
            // 4096. A negative length is passed on unchanged.
            blockLength =
                memoryLength < 0 ? memoryLength : qMin(memoryLength, TeskGlobalMemory::Size(memory));
            // Without a name left from an earlier page, later relative names are not joined to
            // that page's URL.
            if (!(context->readState & 1))
                context->fileName[0] = 0;
        } else {
            if (!fileName)
                return 0;
            // The limit applies to the name as given, before trailing blanks are trimmed; a name
            // of blanks alone is refused below.
            if (std::strlen(fileName) > std::size_t(NameMax))
                return library.ReportError(context, "File name too long!", 6);
            char name[TeskFileNameSize];
            TeskText::CopyOut(name, int(sizeof name), fileName);
            TeskText::TrimTrailingBlanks(name);
            if (!name[0])
                return 0;
            char joined[TeskLongTextSize];
            TeskText::CopyOut(joined, int(sizeof joined), name);
            const bool url = TeskIsHttpFile(name) != 0;
            // A plain name such as "page2.htm" is taken as relative only when the current page
            // came from a URL and the name is not found locally.
            const bool relative = !url && TeskIsHttpFile(context->fileName) && !IsLocalName(name);
            if (relative)
                TeskPaths::JoinUrl(context->fileName, name, joined, int(sizeof joined));
            QString path = QFile::decodeName(name);
            if (url || relative) {
                // The page goes to a private folder of this read.
                handles.downloadFolder = std::make_unique<QTemporaryDir>();
                if (!handles.downloadFolder->isValid())
                    return 0;
                path = handles.downloadFolder->filePath(QStringLiteral("TMP.HTM"));
                if (!TeskInternetGet(window, joined, QFile::encodeName(path).constData(), 1))
                    return 0;
            }
            handles.file.setFileName(path);
            if (!handles.file.open(QIODevice::ReadOnly))
                return 0;
            // Changed only once the file is open, so a failed read keeps the old name, and JoinUrl
            // above could still use it. For a download this is the URL, not the temporary path.
            TeskText::CopyOut(context->fileName, TeskFileNameSize, joined);
        }

        // The failures above return before the editor is told of a read.
        editor->KilnerMarkReadStart(window, 1);
        std::unique_ptr<HtmlData> data(new (std::nothrow) HtmlData);
        if (!data)
            return library.ReportError(context, "Ran out of memory for HTML data (HtmlRead).", 1);
        if (fromMemory) {
            data->block = block;
            data->blockLength = blockLength;
        } else {
            // Only borrowed: handles is declared before data and so outlives it.
            data->file = &handles.file;
        }
        const qint64 inputSize = fromMemory ? qMax(blockLength, 0) : handles.file.size();
        // The allowance for style work grows with the input; a negative block length counts as 0.
        data->styleWorkLeft += HtmlData::StyleWorkPerByte * qMax<qint64>(inputSize, 0);
        data->anchorName = anchorName;
        context->currentRead = data.get();
        // Declared after data and therefore destroyed first, so currentRead is null before the
        // HtmlData goes, also when an exception passes through.
        struct ClearCurrent
        {
            TeskContext* context;
            ~ClearCurrent() { context->currentRead = nullptr; }
        } clearCurrent{context};
        return ReadPrepared(context, *data);
    } catch (...) {
        // The file, lock and download folder have been released by now. Without the flag, the
        // exception goes on to the caller.
        if (!catchExceptions)
            throw;
        return 0;
    }
}

int TeskHtmlReader::ReadFromEditor(KilnerWnd wnd, int fromFile, const char* fileName, std::uintptr_t memory,
                                   int byteCount)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    if (!editor)
        return 0;
    // A window without a context is a normal case here, so it is looked up without creating or
    // reporting anything.
    TeskContext* context = library.GetContext(wnd, false);
    const bool temporary = context == nullptr;
    KilnerColor keptColor = 0;
    int keptStyle = 0;
    KilnerEditState state;
    if (temporary) {
        library.InitContext(wnd, 0, false, nullptr, nullptr, nullptr, nullptr);
        context = library.GetContext(wnd, false);
        if (!context)
            return library.ReportError(nullptr, "Html Not initialized!", 2);
        context->flags |= 16;
        // A temporary context has no link look of its own: it starts with this one, which is also
        // written to the window's edit state.
        context->linkColor = 0xFF0000;
        context->linkStyle = 1;
        if (editor->KilnerGetEditState(wnd, state.Data())) {
            state.SetInt(KilnerEditState::LinkStyle, 0x4080);
            state.SetInt(KilnerEditState::LinkColor, int(context->linkColor));
            editor->KilnerSetEditState(wnd, state.Data());
        }
        context->tempContext = 1;
        context->oneShot = 1;
    } else {
        // For an existing context it goes the other way: the read takes the window's present link
        // look, with bit 0x80 removed, and the context's own values are kept for finish.
        keptColor = context->linkColor;
        keptStyle = context->linkStyle;
        if (editor->KilnerGetEditState(wnd, state.Data())) {
            context->linkStyle = state.GetInt(KilnerEditState::LinkStyle) & ~0x80;
            context->linkColor = KilnerColor(state.GetInt(KilnerEditState::LinkColor));
        }
    }
    // The one-shot context goes, and a window's own link look comes back,
    // however the read ends.
    const auto finish = [&] {
        if (temporary) {
            library.EndOneShotContext(wnd);
        } else {
            context->linkColor = keptColor;
            context->linkStyle = keptStyle;
        }
    };
    int result = 0;
    try {
        // Read asks whether the input is in memory, the opposite of fromFile.
        result = Read(wnd, fromFile ? 0 : 1, fileName, memory, byteCount, nullptr);
    } catch (...) {
        // Read may throw when the context does not ask for exceptions to be caught, and the
        // clean-up is needed then too.
        finish();
        throw;
    }
    finish();
    // A successful read leaves the window unmodified; after a failed one the mark is not touched.
    // A temporary context has ended by now, so only the editor and wnd are used.
    if (result)
        editor->KilnerSetModified(wnd, 0);
    return result;
}

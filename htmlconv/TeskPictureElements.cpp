/*
 * Turns picture and image map tags into editor objects. Process hands an opening tag to
 * ReadPicture, which collects sizes, alignment, map and source, gets the picture from embedded
 * Base64 data or through LoadPictureFile, and then sets its attributes and appends it to the text.
 * LoadPictureFile lets the host answer first, then ResolvePictureFile finds or downloads the file
 * and ImportFile picks the editor call for its type. When no picture results, WriteAltText puts
 * the alternative text in its place. SetPicture later exchanges the file behind a picture already
 * in the document.
 */
#include "TeskPictureElements.h"

#include "HtmlData.h"
#include "TeskContext.h"
#include "TeskHtmlScanner.h"
#include "TeskInlineElements.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskPaths.h"
#include "TeskReaderOutput.h"
#include "TeskTableReader.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"
#include "TeskWindowState.h"
#include "tesk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct PictureExtension
{
    const char* extension;
    int type;
};
// Extensions stand in upper case because PictureTypeOf converts the name before it compares; a
// lower-case entry would never match.
const PictureExtension PictureExtensions[] = {
    {"BMP", TeskPictureElements::TypeBmp},   {"GIF", TeskPictureElements::TypeGif},
    {"WMF", TeskPictureElements::TypeWmf},   {"TIF", TeskPictureElements::TypeTiff},
    {"TIFF", TeskPictureElements::TypeTiff}, {"JPG", TeskPictureElements::TypeJpeg},
    {"JPEG", TeskPictureElements::TypeJpeg}, {"PNG", TeskPictureElements::TypePng},
};

// Indexed by picture type, so the order must follow the type numbers. DownloadPicture uses the
// empty entry 0 for a type outside 0 to 7.
const char* const PictureSuffixes[] = {"", ".bmp", ".gif", ".wmf", ".tif", ".jpg", ".png", ""};

// The -1 marks characters outside the alphabet, "=" among them; DecodeBase64 tests for "=" before
// it calls this.
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return qstrnicmp(text, prefix, uint(std::strlen(prefix))) == 0;
}

// An absolute folder: a drive or scheme, a network path, or the root.
bool IsAbsoluteFolder(const char* folder)
{
    return std::strchr(folder, ':') || std::strstr(folder, "//") || std::strncmp(folder, "\\\\", 2) == 0 ||
           folder[0] == '/' || folder[0] == '\\';
}

// Downloads an internet name into a private temporary file; the name
// becomes that file. The picture's type, or TypeNone.
int DownloadPicture(TeskContext* context, char* name, int size, int type, QTemporaryFile* download)
{
    // A caller that passes no file gets only the name back, so the file made here must outlive
    // this call: automatic removal is off, and deleting it is left to others.
    std::unique_ptr<QTemporaryFile> kept;
    if (!download) {
        kept = std::make_unique<QTemporaryFile>();
        kept->setAutoRemove(false);
        download = kept.get();
    }
    download->setFileTemplate(QDir::tempPath() + QStringLiteral("/tesk_pict_XXXXXX") +
                              QLatin1String(PictureSuffixes[type >= 0 && type <= 7 ? type : 0]));
    // Opening creates the file and settles its unique name; it is closed again so that the
    // download can write to it by name.
    if (!download->open())
        return TeskPictureElements::TypeNone;
    download->close();
    const QByteArray local = QFile::encodeName(download->fileName());
    if (!TeskInternetGet(context->editorWnd, name, local.constData(), 1)) {
        download->remove();
        return TeskPictureElements::TypeNone;
    }
    // A download that reports success but leaves an empty file counts as failed.
    if (QFileInfo(download->fileName()).size() <= 0) {
        download->remove();
        return TeskPictureElements::TypeNone;
    }
    // The name is overwritten only now, so after a failure it still holds the address.
    TeskText::CopyOut(name, size, local.constData());
    return type;
}

} // namespace

int TeskPictureElements::PictureTypeOf(const char* name)
{
    QByteArray text = QByteArray(name).toUpper();
    // A query or fragment of an address is no part of the extension.
    const int query = text.indexOf('?');
    if (query >= 0 && text.contains("://"))
        text.truncate(query);
    const int separator = qMax(qMax(text.lastIndexOf('/'), text.lastIndexOf('\\')), text.lastIndexOf(':'));
    const int dot = text.lastIndexOf('.');
    // The dot must come after the last separator: "pics.old/photo" has no extension. A name with
    // neither gives -1 for both and also ends here.
    if (dot <= separator)
        return TypeOther;
    const QByteArray extension = text.mid(dot + 1).trimmed();
    for (const PictureExtension& known : PictureExtensions)
        if (extension == known.extension)
            return known.type;
    return TypeOther;
}

// Works on the name in place: on success it is a file the editor can open, either local or
// downloaded. The order matters, since internet names leave first, then names on this machine are
// completed, and what remains is relative to an internet page.
int TeskPictureElements::ResolvePictureFile(TeskContext* context, char* name, int size,
                                            QTemporaryFile* download)
{
    if (!context || !name)
        return TypeNone;
    const QByteArray upper = QByteArray(name).toUpper();
    int type = TypeOther;
    // These are matched anywhere in the name, not only at its end. The type then stays TypeNone
    // through all the steps below, and ImportFile inserts nothing for it.
    if (upper.contains(".CSS") || upper.contains(".HTM"))
        type = TypeNone;
    else
        type = PictureTypeOf(name);

    if (TeskIsHttpFile(name))
        return DownloadPicture(context, name, size, type, download);
    // Drops the 12 characters of the prefix, and the + 1 moves the end of the text along:
    // "//LOCALHOST/C:/a.bmp" becomes "C:/a.bmp". Only this upper-case spelling matches.
    if (std::strncmp(name, "//LOCALHOST/", 12) == 0)
        std::memmove(name, name + 12, std::strlen(name + 12) + 1);

    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!TeskIsHttpFile(context->fileName) || TeskIsLocalFile(name)) {
        char folder[IKilnerEditor::KilnerTextSize] = {};
        const bool absolute =
            (editor->KilnerGetFileFolder(context->editorWnd, name, folder) && IsAbsoluteFolder(folder)) ||
            name[0] == '/' || name[0] == '\\';
        // A relative name goes behind the document's folder with nothing put between them, so the
        // folder must come with its separator. In a document without a file name, the name is
        // opened as it stands.
        if (!absolute && context->fileName[0]) {
            folder[0] = 0;
            if (editor->KilnerGetFileFolder(context->editorWnd, context->fileName, folder)) {
                const QByteArray joined = QByteArray(folder) + QByteArray(name);
                TeskText::CopyOut(name, size, joined.constData());
            }
        }
        // Only a regular file can hold a picture: a device or a pipe
        // would be read without end.
        QFile file(QFile::decodeName(name));
        if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
            return TypeNone;
        return type;
    }
    char joined[TeskLongTextSize];
    TeskPaths::JoinUrl(context->fileName, name, joined, int(sizeof joined));
    TeskText::CopyOut(name, size, joined);
    return DownloadPicture(context, name, size, type, download);
}

// Gives the editor's picture id, or 0 for TypeNone. GIF, JPEG and unknown types have no case of
// their own and go to the general image call, so a file with a missing or odd extension still gets
// a try.
int TeskPictureElements::ImportFile(TeskContext* context, int type, const char* file, int verticalAlign)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    const KilnerWnd wnd = context->editorWnd;
    switch (type) {
    case TypeNone:
        return 0;
    case TypeBmp:
        return editor->KilnerInsertBmpFile(wnd, file, verticalAlign, 0);
    case TypeWmf:
        return editor->KilnerInsertMetafile(wnd, file, verticalAlign, 0);
    case TypePng:
        return editor->KilnerInsertPngFile(wnd, file, verticalAlign, 0);
    case TypeTiff:
        return editor->KilnerInsertTiffFile(wnd, file, verticalAlign, 0);
    default:
        return editor->KilnerInsertImageFile(wnd, file, 0, verticalAlign, 0);
    }
}

int TeskPictureElements::LoadPictureFile(TeskContext* context, const char* source, int verticalAlign)
{
    if (!context || !source)
        return 0;
    char text[TeskLongTextSize];
    TeskText::CopyOut(text, int(sizeof text), source);
    TeskText::TrimTrailingBlanks(text);
    const std::size_t length = std::strlen(text);
    // Accepts the style sheet form: "url(a.gif)" has 10 characters, the ")" becomes the end and 7
    // bytes move down, leaving "a.gif". The minimum of 5 lets "url()" through, which becomes
    // empty.
    if (length >= 5 && StartsWithNoCase(text, "url(") && text[length - 1] == ')') {
        text[length - 1] = 0;
        std::memmove(text, text + 4, length - 3);
        TeskText::TrimBlanks(text);
    }
    if (std::strncmp(text, "./", 2) == 0)
        std::memmove(text, text + 2, std::strlen(text + 2) + 1);

    // The host gets the buffer itself and may replace the name in it; its answer is taken as the
    // picture's type.
    const std::intptr_t answer = TeskLibrary::Instance().NotifyHost(
        context, NotifyPictureSource, context->editorWnd, reinterpret_cast<std::intptr_t>(text));
    // Ends the text in case the host filled the whole buffer.
    text[sizeof text - 1] = 0;
    QTemporaryFile download;
    int type = int(answer);
    // A type named by the host is used directly, without looking for the file. An answer of 0 or
    // outside the known types, or an internet name or page, still goes through ResolvePictureFile;
    // TypeNone from the host suppresses the picture.
    if (answer == 0 || answer < 0 || answer > TypeNone || TeskIsHttpFile(text) ||
        TeskIsHttpFile(context->fileName))
        type = ResolvePictureFile(context, text, int(sizeof text), &download);
    // The download goes with this call: the editor has read it.
    return ImportFile(context, type, text, verticalAlign);
}

// The caller owns the buffer and releases it with TeskMemory::MemFree, as ReadPicture does. Null
// comes back only when memory runs out; a null text gives an empty buffer and a count of 0.
unsigned char* TeskPictureElements::DecodeBase64(TeskContext*, const char* text, std::size_t length,
                                                 std::size_t* count)
{
    if (count)
        *count = 0;
    if (!text)
        length = 0;
    // Three bytes for each four characters, plus 4 for a partial group and the end: 7 characters
    // reserve 7 bytes and need at most 3 + 2 + 1 = 6.
    auto* bytes = static_cast<unsigned char*>(TeskMemory::MemAlloc(length / 4 * 3 + 4));
    if (!bytes)
        return nullptr;
    std::size_t out = 0;
    unsigned int group = 0;
    int held = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=')
            break;
        const int value = Base64Value(c);
        // Line breaks and other foreign characters are passed over without taking a place in the
        // group.
        if (value < 0)
            continue;
        // Each character adds six bits, so four make three bytes: "TWFu" has the values 19, 22, 5
        // and 46, which give the bytes 77, 97 and 110.
        group = (group << 6) | unsigned(value);
        if (++held == 4) {
            bytes[out++] = static_cast<unsigned char>(group >> 16);
            bytes[out++] = static_cast<unsigned char>(group >> 8);
            bytes[out++] = static_cast<unsigned char>(group);
            group = 0;
            held = 0;
        }
    }
    // A last partial group: two characters hold one byte, three two.
    if (held == 2) {
        // Two characters are 12 bits, of which the last 4 are filling: "TQ==" gives the byte 77.
        // Three are 18 bits with 2 to drop. A single leftover character holds less than a byte and
        // is lost.
        bytes[out++] = static_cast<unsigned char>(group >> 4);
    } else if (held == 3) {
        bytes[out++] = static_cast<unsigned char>(group >> 10);
        bytes[out++] = static_cast<unsigned char>(group >> 2);
    }
    // The closing 0 is not part of the count.
    bytes[out] = 0;
    if (count)
        *count = out;
    return bytes;
}

int TeskPictureElements::Process(TeskContext* context, HtmlData& data)
{
    if (!data.opening)
        return TeskTagParser::Continue;
    if (!ReadPicture(context, data, data.Group()))
        return TeskTagParser::Abort;
    // A picture tag encloses nothing, so the level its opening made is closed at once.
    TeskTagParser::PopGroup(data);
    return TeskTagParser::Continue;
}

int TeskPictureElements::ProcessMap(TeskContext* context, HtmlData& data)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    char value[TeskTagParser::ValueSize];
    if (TeskTagParser::TagIs(data, "map")) {
        if (data.opening) {
            // The map's level stays open until its end tag, and the areas in between are added to
            // the id kept here.
            if (TeskTagParser::Attribute(context, data, "name", value) && value[0])
                data.currentImageMap = editor->KilnerCreateImageMap(context->editorWnd, value);
            return TeskTagParser::Continue;
        }
        data.currentImageMap = 0;
        TeskTagParser::PopGroup(data);
        return TeskTagParser::Continue;
    }
    // area. An end tag of its own holds no area and opened no level: it
    // would add an empty area and close the level of what encloses the map.
    if (!data.opening)
        return TeskTagParser::Continue;
    // An area outside a named map is skipped, but its level still has to be closed below.
    if (data.currentImageMap > 0) {
        int coords[4] = {0, 0, 0, 0};
        if (TeskTagParser::Attribute(context, data, "coords", value))
            TeskInlineElements::ReadCoords(value, coords);
        char alt[TeskTagParser::ValueSize];
        char href[TeskTagParser::ValueSize];
        char target[TeskTagParser::ValueSize];
        TeskTagParser::Attribute(context, data, "alt", alt);
        TeskTagParser::Attribute(context, data, "href", href);
        TeskTagParser::Attribute(context, data, "target", target);
        editor->KilnerAddMapArea(context->editorWnd, data.currentImageMap, alt, href, target, coords[0],
                                 coords[1], coords[2], coords[3]);
    }
    TeskTagParser::PopGroup(data);
    return TeskTagParser::Continue;
}

int TeskPictureElements::WriteAltText(TeskContext* context, HtmlData& data, const char* alt,
                                      const char* source)
{
    // Text already waiting is written out first, so that the field set below covers the
    // alternative text alone.
    if (!TeskReaderOutput::FlushTextRun(context, &data))
        return 0;
    bool fieldSet = false;
    // The picture's source travels with the text as field data. A field already open, such as a
    // link's, is left in place, and the text then belongs to that one.
    if (data.fieldCodeType == 0 && source) {
        data.fieldCodeType = AltTextField;
        TeskPaths::WidenText(data.fieldCodeData, source);
        fieldSet = true;
    }
    const int room = HtmlData::BufferSize - data.textRunLength;
    if (data.utf8) {
        auto narrow = std::make_unique<char[]>(std::size_t(HtmlData::BufferSize) + 1);
        auto wide = std::make_unique<std::uint16_t[]>(std::size_t(HtmlData::BufferSize) + 1);
        const int multiByte =
            TeskHtmlScanner::DecodeUtf8String(alt, narrow.get(), wide.get(), HtmlData::BufferSize);
        // Text that does not fit into the rest of the run is cut off.
        const int n = qMin(int(std::strlen(narrow.get())), room);
        std::memcpy(data.textRun + data.textRunLength, narrow.get(), std::size_t(n));
        if (multiByte) {
            // The wide form is copied at the same positions and with the same length as the narrow
            // one, so both runs stay in step.
            std::memcpy(data.textRunWide + data.textRunLength, wide.get(),
                        std::size_t(n) * sizeof(std::uint16_t));
            data.runHasWide = 1;
        }
        data.textRunLength += n;
    } else {
        const int n = qMin(int(std::strlen(alt)), room);
        std::memcpy(data.textRun + data.textRunLength, alt, std::size_t(n));
        data.textRunLength += n;
    }
    data.textRun[data.textRunLength] = 0;
    if (fieldSet) {
        // Written out while the field is still set; the field is then cleared, even after a
        // failure, so that following text does not carry it. Without a field the text just waits
        // in the run for the next flush.
        const int written = TeskReaderOutput::FlushTextRun(context, &data);
        data.fieldCodeType = 0;
        data.fieldCodeData[0] = 0;
        return written;
    }
    return 1;
}

// An answer of 0 makes Process abort the reading, so it is kept for failed writes to the document.
// A hidden, missing or unreadable picture is no such failure.
int TeskPictureElements::ReadPicture(TeskContext* context, HtmlData& data, HtmlGroup& group)
{
    if ((group.charFlags & 0x40) || group.hidden)
        return 1;
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    const KilnerWnd wnd = context->editorWnd;
    data.atParagraphStart = 0;
    data.lineBreakPending = 0;
    HtmlTableLevel* level = nullptr;
    if (data.inTable && data.tableDepth >= 0) {
        // Tables nested deeper than the array share its last level.
        level = &data.tables[std::min(data.tableDepth, HtmlData::TableLevels - 1)];
        // The cell must exist before the picture is appended, because the append call needs its
        // id.
        if ((!level->cellOpen || level->cellId == 0) && !TeskReaderOutput::CreateTableCell(context, data))
            return 0;
    }
    const int cellId = level ? level->cellId : 0;

    char value[TeskTagParser::ValueSize];
    int verticalAlign = 0;
    int floatSide = 0;
    // One attribute serves two purposes: middle and top set the vertical position, left and right
    // make the picture float. Other values leave it at the bottom and in the line.
    if (TeskTagParser::Attribute(context, data, "align", value)) {
        if (qstricmp(value, "middle") == 0)
            verticalAlign = 1;
        else if (qstricmp(value, "top") == 0)
            verticalAlign = 2;
        else if (qstricmp(value, "left") == 0)
            floatSide = 1;
        else if (qstricmp(value, "right") == 0)
            floatSide = 2;
    }
    // Sizes: pixels, or minus a percentage.
    const auto length = [&](const char* text, bool horizontal) {
        int percent = 0;
        const int twips = TeskValues::ParseLength(context, &data, text, horizontal, true, &percent);
        // There are 1440 twips to an inch: 720 twips at 96 dots per inch give 48 pixels. A
        // percentage comes as a negative number and passes through unchanged.
        if (twips > 0)
            return TeskText::MulDiv(twips, horizontal ? context->dpiX : context->dpiY, 1440);
        return twips;
    };
    int width = 0;
    int height = 0;
    if (TeskTagParser::Attribute(context, data, "width", value) && value[0])
        width = length(value, true);
    if (TeskTagParser::Attribute(context, data, "height", value) && value[0])
        height = length(value, false);
    char style[TeskTagParser::ValueSize];
    // Read after the attributes, so a size in the style replaces theirs.
    if (TeskTagParser::StyleAttribute(context, data, style)) {
        if (TeskValues::GetCssProperty(context, style, "width", value))
            width = length(value, true);
        if (TeskValues::GetCssProperty(context, style, "height", value))
            height = length(value, true);
    }

    const bool serverMap = TeskTagParser::Attribute(context, data, "ismap", value);
    char mapName[TeskTagParser::ValueSize] = {};
    int map = 0;
    if (TeskTagParser::Attribute(context, data, "usemap", value) && value[0]) {
        // The leading "#" of the reference is not part of the map's name.
        TeskText::CopyOut(mapName, int(sizeof mapName), value[0] == '#' ? value + 1 : value);
        map = editor->KilnerFindImageMap(wnd, mapName);
    }

    char source[TeskTagParser::ValueSize] = {};
    const bool hasSource = TeskTagParser::Attribute(context, data, "src", source);
    TeskText::TrimBlanks(source);
    unsigned char* bytes = nullptr;
    std::size_t byteCount = 0;
    if (StartsWithNoCase(source, "data:image") && !data.dataUrl.isEmpty()) {
        bytes = DecodeBase64(context, data.dataUrl.constData(), std::size_t(data.dataUrl.size()), &byteCount);
        // Emptied once decoded, so a later picture cannot pick up these bytes.
        data.dataUrl = QByteArray();
    } else {
        const std::size_t n = std::strlen(source);
        // A drive letter after three slashes keeps no slash; a path of
        // this machine keeps its root.
        if (n > 8 && StartsWithNoCase(source, "file:///") &&
            std::isalpha(static_cast<unsigned char>(source[8])) && source[9] == ':')
            std::memmove(source, source + 8, n - 7);
        else if (n > 17 && StartsWithNoCase(source, "file://localhost/"))
            std::memmove(source, source + 16, n - 15);
        else if (n > 7 && StartsWithNoCase(source, "file://"))
            std::memmove(source, source + 7, n - 6);
        else if (n > 5 && StartsWithNoCase(source, "file:"))
            std::memmove(source, source + 5, n - 4);
        TeskPaths::DecodePercent(source);
    }

    // A picture in a coloured cell is laid on the cell's colour.
    if (data.inTable) {
        // The colour is a setting of the editor and not of one picture, so it must be set before
        // the picture is loaded; both ways out below put the default back.
        const KilnerColor cellColor = TeskTableReader::CurrentTableLevel(data).cellBackground;
        if (cellColor != 0xFFFFFF)
            editor->KilnerSetPictureBkColor(wnd, cellColor);
    }
    int picture = 0;
    if (bytes) {
        // The editor takes the size as an int, so empty or larger data gives no picture. The
        // buffer is freed in either case.
        picture = byteCount > 0 && byteCount < std::size_t(INT_MAX)
                      ? editor->KilnerInsertPictureBuffer(wnd, bytes, int(byteCount), verticalAlign, 0)
                      : 0;
        TeskMemory::MemFree(bytes);
    } else if (source[0]) {
        picture = LoadPictureFile(context, source, verticalAlign);
        // Records the source as the page names it, not the resolved or temporary file, which may
        // be gone after this call.
        if (picture)
            editor->KilnerPictureName(wnd, picture, 0, source);
    }
    char alt[TeskTagParser::ValueSize];
    const bool hasAlt = TeskTagParser::Attribute(context, data, "alt", alt);
    if (!picture) {
        editor->KilnerSetPictureBkColor(wnd, PictureBackground);
        // Without an alt attribute, a picture that failed to load leaves nothing in the document.
        return hasAlt ? (WriteAltText(context, data, alt, hasSource ? source : nullptr) ? 1 : 0) : 1;
    }
    editor->KilnerSetPictureBkColor(wnd, PictureBackground);

    if (width != 0 || height > 0) {
        // Keeps the size the page asked for, so that SetPicture can apply it again to another
        // file.
        const int index = TeskWindowState::AddTagRecord(context, SizeRecord, picture, "");
        if (TeskTagRecord* record = TeskWindowState::TagRecord(context, index)) {
            record->value1 = width;
            record->value2 = qMax(height, 0);
        }
    }
    if (mapName[0])
        TeskWindowState::AddTagRecord(context, MapRecord, picture, mapName);

    int flags = 128;
    // The same bit marks a picture in a link and one with a server-side map.
    if (group.linkHasHref || serverMap)
        flags |= 0x4000;
    if (group.linkOpen)
        data.linkContentWritten = 1;
    // Map kind: 1 a server-side map, 2 or more the image field of that index + 2.
    const int mapKind = data.pictureField >= 0 ? data.pictureField + ImageFieldMapKind : serverMap ? 1 : 0;
    editor->KilnerSetPictureAttrib(wnd, picture, flags, verticalAlign, mapKind);

    const int widthPercent = width < 0 ? -width : 0;
    const int heightPercent = height < 0 ? -height : 0;
    // The percentage has been saved above, so the pixel size only needs a mark: a width of -50
    // becomes 50 percent and -1. The size call is made only when at least one side is in pixels.
    width = width < 0 ? -1 : width;
    height = height < 0 ? -1 : height;
    if (width > 0 || height > 0)
        editor->KilnerSetObjectSize(wnd, picture, width, height);
    if (level && heightPercent && level->rowHeight > 0 &&
        editor->KilnerGetFontParam(wnd, picture, 4) > level->rowHeight) {
        height = TeskText::MulDiv(level->rowHeight, context->dpiX, 1440);
        editor->KilnerSetObjectSize(wnd, picture, width, height);
    }
    if (widthPercent || heightPercent)
        editor->KilnerSetPictureRelSize(wnd, picture, widthPercent, heightPercent, data.inTable ? 1 : 0, 0);
    if (floatSide)
        editor->KilnerSetPictureFloat(wnd, picture, floatSide, 0);
    if (map)
        editor->KilnerSetPictureMap(wnd, picture, map);
    if (data.fieldCodeType > 0) {
        // The editor answers with another id that carries the field; it replaces the picture's id
        // for the append, the host's notice and the alternative text. An answer of 0 or less keeps
        // the old id.
        const int withField =
            editor->KilnerFontIdWithField(wnd, picture, data.fieldCodeType, data.fieldCodeData);
        if (withField > 0)
            picture = withField;
    }
    // In the text a picture is one object character whose font id is the picture's id.
    const char object[2] = {char(KilnerObject), 0};
    if (!editor->KilnerAppendText(wnd, object, picture, -1, cellId, group.textFrame, group.tableCell,
                                  group.parentFrame, 0))
        return 0;
    // The host hears of the picture only once it stands in the document.
    library.NotifyHost(context, NotifyPicturePlaced, wnd, picture);
    if (hasAlt)
        editor->KilnerPictureAltText(wnd, picture, 0, alt);
    return 1;
}

// Replaces the file of an existing picture while keeping its flags, vertical position, map kind
// and requested size. The file name is used as given, without the search that LoadPictureFile
// makes.
int TeskPictureElements::SetPicture(KilnerWnd wnd, int picture, int type, const char* fileName)
{
    TeskLibrary& library = TeskLibrary::Instance();
    TeskContext* context = library.ContextOrReport(wnd, true);
    IKilnerEditor* editor = library.Editor();
    if (!context || !editor || !fileName)
        return 0;
    const KilnerWnd window = context->editorWnd;
    int flags = 0;
    int rect[4] = {0, 0, 0, 0};
    int verticalAlign = 0;
    int mapKind = 0;
    // The old settings have to be read before the picture is released; they are put on the new one
    // at the end.
    if (!editor->KilnerGetFontStyle(window, picture, &flags, rect, &verticalAlign, &mapKind))
        return 0;
    // Checked before the release, so an unsupported type leaves the old picture untouched.
    if (type < TypeBmp || type > TypePng || (type == TypeTiff && !editor->KilnerTiffAvailable(window)))
        return 0;
    if (!editor->KilnerReleasePicture(window, picture))
        return 0;
    // From here on the new id is used, for the size record as well as for the attributes.
    const int replaced = ImportFile(context, type, fileName, verticalAlign);
    if (!replaced)
        return 0;
    const int index = TeskWindowState::FindTagRecord(context, SizeRecord, replaced, 0);
    if (const TeskTagRecord* record = index >= 0 ? TeskWindowState::TagRecord(context, index) : nullptr) {
        // A negative value was a percentage, so the old picture's extent stands in for it: with
        // -50 recorded and a rectangle from 10 to 210, the width is 200.
        const int width = record->value1 < 0 ? rect[2] - rect[0] : record->value1;
        const int height = record->value2 < 0 ? rect[3] - rect[1] : record->value2;
        editor->KilnerSetObjectSize(window, replaced, width, height);
    }
    editor->KilnerSetPictureAttrib(window, replaced, flags, verticalAlign, mapKind);
    editor->KilnerRepaint(window, 0);
    return 1;
}

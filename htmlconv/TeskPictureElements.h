#pragma once

#include "IKilnerEditor.h"

#include <cstddef>

class QTemporaryFile;
struct HtmlData;
struct HtmlGroup;
struct TeskContext;

// Pictures while reading: an img element becomes an editor picture (its
// alignment, size, image map and alternative text), its source a local file,
// a file beside the document, a downloaded copy of an internet address, a
// picture the host supplies, or the bytes of a base64 data: URL. A source
// that gives no picture leaves its alternative text in the text instead.
// Also the image maps (map, area) and replacing the file of a picture.
class TeskPictureElements
{
public:
    // Picture types, from the extension of the file's name.
    enum PictureType
    {
        TypeOther = 0,
        TypeBmp = 1,
        TypeGif = 2,
        TypeWmf = 3,
        TypeTiff = 4,
        TypeJpeg = 5,
        TypePng = 6,
        TypeNone = 7, // not found, not downloaded, or a document
    };
    // Notifications to the host: a picture's source before it is looked
    // for (the host may rewrite it and answer the picture type), and the
    // id of a picture after it was placed.
    static constexpr unsigned NotifyPictureSource = 3276;
    static constexpr unsigned NotifyPicturePlaced = 3278;
    // The field a picture's alternative text carries its source in.
    static constexpr int AltTextField = 20;
    static constexpr KilnerColor PictureBackground = 0xFDFDFD;
    // Tag-data records: a picture's given size, its client-side map.
    static constexpr int SizeRecord = 2;
    static constexpr int MapRecord = 4;

    // The tag parser's entries: img; map and area.
    static int Process(TeskContext* context, HtmlData& data);
    static int ProcessMap(TeskContext* context, HtmlData& data);

    // Reads the img tag of the current level; 1, or 0 when the editor
    // refused the picture's character.
    static int ReadPicture(TeskContext* context, HtmlData& data, HtmlGroup& group);
    // The map kind of the picture of image field 0; field i has this + i.
    static constexpr int ImageFieldMapKind = 2;
    // The picture of a source text, 0 when none.
    static int LoadPictureFile(TeskContext* context, const char* source, int verticalAlign);
    // The type of the picture a name gives; the name (a buffer of `size`
    // bytes) becomes the local file to read. A download goes into
    // `download` when given, else into a temporary file left on disk.
    static int ResolvePictureFile(TeskContext* context, char* name, int size,
                                  QTemporaryFile* download = nullptr);
    // The type an extension gives: that of the name's last extension.
    static int PictureTypeOf(const char* name);
    // The bytes of base64 text: characters outside the alphabet are
    // skipped, decoding stops at "=" or the end, a last partial group gives
    // the bytes it holds. A block of count + 1 bytes (the last 0) from
    // TeskMemory, null when none could be had; the caller frees it.
    static unsigned char* DecodeBase64(TeskContext* context, const char* text, std::size_t length,
                                       std::size_t* count);
    // Replaces the file of a picture; 1 on success.
    static int SetPicture(KilnerWnd wnd, int picture, int type, const char* fileName);

private:
    static int ImportFile(TeskContext* context, int type, const char* file, int verticalAlign);
    static int WriteAltText(TeskContext* context, HtmlData& data, const char* alt, const char* source);
};

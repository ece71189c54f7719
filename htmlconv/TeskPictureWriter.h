#pragma once

#include <QByteArray>

struct HtmlWriteState;
struct TeskContext;

// The XHTML of the objects the editor keeps as characters of its text or as
// anchored drawing objects: a picture as img (with its client-side map
// written before it) or as an image button of a form, an embedded object as
// object with its param elements (or its raw data), and a positioned text
// frame as the start tag of a div. The character walk calls these for each
// object character and each text frame it meets; each answers 0 as soon as
// a write or an editor query it needs failed.
class TeskPictureWriter
{
public:
    // Notification to the host before a picture's src is written: it may
    // rewrite the source text (a buffer of TeskLongTextSize bytes).
    static constexpr unsigned NotifyPictureSource = 3286;
    // The tag-data record that keeps a picture's map name.
    static constexpr int MapRecord = 4;

    // A picture's element. isRule becomes 1 when the character was a thin
    // drawn rule (written by the rule writer). lineRecord is the editor
    // state record of the paragraph's first line.
    static int WritePicture(TeskContext* context, HtmlWriteState& state, int font, const char* lineRecord,
                            int* isRule);
    // The object element or the raw data of an embedded object, as the
    // option bits ask; 1 when something was written.
    static int WriteEmbeddedObject(TeskContext* context, HtmlWriteState& state, int font);
    static int WriteObjectElement(TeskContext* context, HtmlWriteState& state, int font);
    static int WriteObjectData(TeskContext* context, HtmlWriteState& state, int font);
    // The name a picture is written under (a picture without a file is
    // named and saved first, its name then forgotten by the editor): a drive
    // path as a file address, only the file's name with flags bit 4. False
    // when the editor does not know the picture.
    static bool PictureSource(TeskContext* context, int picture, QByteArray* source);
    // The start tag of the div of a positioned text frame; the walk closes it.
    static int WriteFrameDiv(TeskContext* context, HtmlWriteState& state, int line, int frameObject);

    // Gives a picture without a file a new one and records its name (the
    // picture commands' naming unless another is set; null gives it back);
    // 1 when the picture has a file then.
    using PictureNamerFn = int (*)(TeskContext* context, int picture, const char* baseName);
    static void SetPictureNamer(PictureNamerFn namer);
};

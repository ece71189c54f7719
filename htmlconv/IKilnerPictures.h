#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers pictures and
// objects of the text: picture files and buffers, their names, sizes, floats
// and image maps, drawn rules and drawing objects, embedded objects and their
// properties. A picture is an object character 24 whose font id is the
// picture's id.
class IKilnerPictures
{
public:
    virtual ~IKilnerPictures() = default;

    // A drawing object: its size, line width and flags (0x100 a drawn rule,
    // 8 centred, 4 right-aligned); 0 for an object that does not exist.
    virtual int KilnerGetObjectInfo(KilnerWnd wnd, int object, int* width, int* height, int* lineWidth,
                                    int* reserved, int* reserved2, int* flags) = 0;
    // A drawing object's attribute: 7 width mode, 8 vertical position, 12
    // flags, 16 colour, 19 height (9999 where it is not set).
    virtual int KilnerGetObjectAttr(KilnerWnd wnd, int object, int item) = 0;

    // Objects of the text: a horizontal rule (width negative: per cent), a
    // text frame, a frame's parameter, a block box. Each answers its id, 0
    // when it could not be made.
    virtual int KilnerCreateHorizontalRule(KilnerWnd wnd, int reserved, int width, int height,
                                           KilnerColor color, int flags) = 0;
    // Picture files by kind; each answers the new picture's id, 0 when the
    // file cannot be read as that kind.
    virtual int KilnerInsertBmpFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    virtual int KilnerInsertMetafile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    virtual int KilnerInsertPngFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    virtual int KilnerInsertImageFile(KilnerWnd wnd, const char* file, int reserved, int verticalAlign,
                                      int reserved2) = 0;
    virtual int KilnerInsertTiffFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    // A picture from the bytes of a picture file.
    virtual int KilnerInsertPictureBuffer(KilnerWnd wnd, const unsigned char* bytes, int count,
                                          int verticalAlign, int reserved) = 0;
    // Nonzero when TIFF pictures can be read.
    virtual int KilnerTiffAvailable(KilnerWnd wnd) = 0;
    // Drops a picture's image, keeping its place in the text.
    virtual int KilnerReleasePicture(KilnerWnd wnd, int picture) = 0;
    // The background the next pictures are drawn on.
    virtual int KilnerSetPictureBkColor(KilnerWnd wnd, KilnerColor color) = 0;
    // A picture's file name: get 1 copies it into buffer, get 0 sets it from buffer.
    virtual int KilnerPictureName(KilnerWnd wnd, int picture, int get, char* buffer) = 0;
    // A picture's alternative text, got (1) or set (0) like its name.
    virtual int KilnerPictureAltText(KilnerWnd wnd, int picture, int get, char* text) = 0;
    // Flags (0x4000 the picture is a link or a server-side map), vertical
    // alignment (0 bottom, 1 middle, 2 top) and map kind (1 server-side, 2
    // and above an image button of a form).
    virtual int KilnerSetPictureAttrib(KilnerWnd wnd, int picture, int flags, int verticalAlign,
                                       int mapKind) = 0;
    // A font's style bits (0x80 a picture) with, for a picture, its flags as
    // set above, its rectangle (left, top, right, bottom in pixels),
    // vertical alignment and auxiliary id (its map kind: 1 server-side map,
    // 2 or more an image field, field index + 2), and for a text font its
    // auxiliary id (the element it was made for); each out pointer may be
    // null. 0 for an unknown font.
    virtual int KilnerGetFontStyle(KilnerWnd wnd, int font, int* flags, int* rect, int* verticalAlign,
                                   int* auxiliaryId) = 0;
    // Size in pixels; a width or height of -1 keeps that dimension.
    virtual int KilnerSetObjectSize(KilnerWnd wnd, int picture, int width, int height) = 0;
    // Size in percent of the page or cell (0: not relative).
    virtual int KilnerSetPictureRelSize(KilnerWnd wnd, int picture, int widthPercent, int heightPercent,
                                        int inTable, int reserved) = 0;
    // Float side: 0 none, 1 left, 2 right.
    virtual int KilnerSetPictureFloat(KilnerWnd wnd, int picture, int side, int reserved) = 0;
    virtual int KilnerGetPictureFloat(KilnerWnd wnd, int picture) = 0;
    // Nonzero when the picture is raised or lowered from the base line.
    virtual int KilnerGetFontOffset(KilnerWnd wnd, int picture) = 0;
    // Image maps by name; areas with their texts and rectangle.
    virtual int KilnerCreateImageMap(KilnerWnd wnd, const char* name) = 0;
    virtual int KilnerFindImageMap(KilnerWnd wnd, const char* name) = 0;
    virtual int KilnerAddMapArea(KilnerWnd wnd, int map, const char* alt, const char* href,
                                 const char* target, int x1, int y1, int x2, int y2) = 0;
    virtual int KilnerSetPictureMap(KilnerWnd wnd, int picture, int map) = 0;
    virtual int KilnerGetPictureMap(KilnerWnd wnd, int picture) = 0;
    virtual int KilnerGetImageMapInfo(KilnerWnd wnd, int map, char* name, int* areaCount) = 0;
    virtual int KilnerGetMapArea(KilnerWnd wnd, int map, int index, char* alt, char* href, char* target,
                                 int* x1, int* y1, int* x2, int* y2) = 0;
    // An embedded object behind a picture id: its class id in braces (0
    // when the id is no object), and its properties: index -1 answers their
    // count; an index answers its type (1 boolean, 2 integer, 3 text), name
    // (KilnerTextSize bytes) and integer, and the text's length for a text
    // (copied when `text` is not null), 1 for the others; 0 past the end.
    virtual int KilnerGetObjectClassId(KilnerWnd wnd, int picture, char* buffer) = 0;
    virtual int KilnerGetControlProperty(KilnerWnd wnd, int picture, int index, int* type, char* name,
                                         int* value, char* text) = 0;
    // Loads a picture file (vertical alignment 0 bottom, 1 middle, 2 top);
    // its id, 0 when the file holds no picture.
    virtual int KilnerLoadPictureFile(KilnerWnd wnd, const char* fileName, int verticalAlign) = 0;
    // Writes a picture to a file in a format (KilnerPictureFormat); 0 when it cannot.
    virtual int KilnerSavePicture(KilnerWnd wnd, int picture, int format, const char* fileName) = 0;
    virtual int KilnerSetMapArea(KilnerWnd wnd, int map, int area, const char* alt, const char* href,
                                 const char* target) = 0;
    // Makes an embedded object of a class (its id in braces) shown at
    // width × height pixels (0 or less: the editor's own size). Its id, which
    // its object character 24 carries as its font id like a picture's; 0
    // when refused.
    virtual int KilnerCreateObject(KilnerWnd wnd, const char* classId, int width, int height) = 0;
    // Adds a property to an embedded object, as KilnerGetControlProperty
    // answers it: type 1 boolean and 2 integer (value), 3 text (text). 1; 0
    // for an unknown object or type.
    virtual int KilnerAddControlProperty(KilnerWnd wnd, int object, int type, const char* name, int value,
                                         const char* text) = 0;
};

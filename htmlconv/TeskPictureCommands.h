#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>

struct TeskContext;

// Pictures at the caret: inserting one (plain, in a hyperlink, floating, or
// as the image of a form's submit field), its use-map, the page's
// background picture, and the naming and saving of a picture's file for
// pictures that have none yet.
class TeskPictureCommands
{
public:
    static constexpr int PlainPictureFlags = 0x80;
    static constexpr int LinkedPictureFlags = 0x4080;
    static constexpr int UseMapTagType = 4;
    static constexpr int MetafileFlag = 0x200;
    static constexpr int BitmapFlag2 = 0x800;

    // Loads a picture file (vertical alignment 0 bottom, 1 middle, 2 top);
    // the picture's id, 0 when the file holds none.
    static int LoadPicture(TeskContext* context, const char* fileName, int verticalAlign);

    // Alignment 0 bottom, 1 middle, 2 top, 3 floating left, 4 floating right;
    // the option puts the picture at the caret or at a place (TeskInsertPlace).
    static int InsertPicture(TeskContext* context, KilnerWnd wnd, const char* file, int alignment,
                             int serverMap, int formImage, int option);
    static int SetPictUseMap(TeskContext* context, int picture, const char* mapName);
    static int SetBkPict(TeskContext* context, KilnerWnd wnd, const char* file);

    // Gives a picture without a file one: named from the base name (its
    // folder and the first four characters of its file name and "_"), or
    // the window's picture file base, or the library's picture folder and
    // prefix, numbered by the window's picture count, and written there. 1
    // when the picture has its file; 0 when its name cannot be read or no
    // format could be written.
    static int NamePictureFile(TeskContext* context, int picture, const char* baseName);
    // The name a picture file gets before its number and extension, and the
    // name the document refers to it by (empty: the same).
    static void PictureFileStem(TeskContext* context, const char* baseName, QByteArray* file,
                                QByteArray* source);
};

#pragma once

#include "IKilnerPictures.h"
#include "ZKilnerModelCore.h"
#include "ZKilnerPictureStore.h"

#include <QSize>

class QImage;
class ZKilnerFormControls;
class ZKilnerWriteQueries;

// The pictures, image maps, drawing objects and embedded objects of the
// in-memory editor's documents: each operation of the picture interface
// recorded and run on the window's picture store (ZKilnerPictureStore).
class ZKilnerModelPictures : public virtual IKilnerPictures
{
public:
    // The style bit of a font that is a picture.
    static constexpr int PictureFontStyle = 0x80;
    // An object made without a size is shown at this many pixels each way.
    static constexpr int DefaultObjectSize = 32;

    // The windows and call record of `core`; the picture fonts and object
    // sizes of the form controls; the fonts' styles as `writing` answers
    // them. All outlive this.
    ZKilnerModelPictures(ZKilnerModelCore& core, ZKilnerFormControls& formControls,
                         const ZKilnerWriteQueries& writing);
    ZKilnerModelPictures(const ZKilnerModelPictures&) = delete;
    ZKilnerModelPictures& operator=(const ZKilnerModelPictures&) = delete;

    // The pictures, maps and embedded objects of an editor window; null for
    // another window.
    ZKilnerPictureStore* Pictures(KilnerWnd wnd);
    // An embedded object of this size placed as a picture; its id.
    int AddEmbeddedObject(KilnerWnd wnd, const ZKilnerPictureStore::EmbeddedObject& object,
                          const QSize& size);
    // The zoom KilnerGetZoom answers (100 by default).
    void SetZoom(KilnerWnd wnd, int percent);
    // A picture made from an image (a null image makes none): its id.
    int InsertPicture(KilnerWnd wnd, const QImage& image, int verticalAlign);

    int KilnerGetObjectAttr(KilnerWnd wnd, int object, int item) override;
    int KilnerCreateHorizontalRule(KilnerWnd wnd, int reserved, int width, int height, KilnerColor color,
                                   int flags) override;
    int KilnerGetObjectInfo(KilnerWnd wnd, int object, int* width, int* height, int* lineWidth, int* reserved,
                            int* reserved2, int* flags) override;
    int KilnerInsertBmpFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) override;
    int KilnerInsertMetafile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) override;
    int KilnerInsertPngFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) override;
    int KilnerInsertImageFile(KilnerWnd wnd, const char* file, int reserved, int verticalAlign,
                              int reserved2) override;
    int KilnerInsertTiffFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) override;
    int KilnerInsertPictureBuffer(KilnerWnd wnd, const unsigned char* bytes, int count, int verticalAlign,
                                  int reserved) override;
    int KilnerTiffAvailable(KilnerWnd wnd) override;
    int KilnerReleasePicture(KilnerWnd wnd, int picture) override;
    int KilnerSetPictureBkColor(KilnerWnd wnd, KilnerColor color) override;
    int KilnerPictureName(KilnerWnd wnd, int picture, int get, char* buffer) override;
    int KilnerPictureAltText(KilnerWnd wnd, int picture, int get, char* text) override;
    int KilnerSetPictureAttrib(KilnerWnd wnd, int picture, int flags, int verticalAlign,
                               int mapKind) override;
    int KilnerGetFontStyle(KilnerWnd wnd, int font, int* flags, int* rect, int* verticalAlign,
                           int* auxiliaryId) override;
    int KilnerSetObjectSize(KilnerWnd wnd, int picture, int width, int height) override;
    int KilnerSetPictureRelSize(KilnerWnd wnd, int picture, int widthPercent, int heightPercent, int inTable,
                                int reserved) override;
    int KilnerSetPictureFloat(KilnerWnd wnd, int picture, int side, int reserved) override;
    int KilnerGetPictureFloat(KilnerWnd wnd, int picture) override;
    int KilnerGetFontOffset(KilnerWnd wnd, int picture) override;
    int KilnerCreateImageMap(KilnerWnd wnd, const char* name) override;
    int KilnerFindImageMap(KilnerWnd wnd, const char* name) override;
    int KilnerAddMapArea(KilnerWnd wnd, int map, const char* alt, const char* href, const char* target,
                         int x1, int y1, int x2, int y2) override;
    int KilnerSetPictureMap(KilnerWnd wnd, int picture, int map) override;
    int KilnerGetPictureMap(KilnerWnd wnd, int picture) override;
    int KilnerGetImageMapInfo(KilnerWnd wnd, int map, char* name, int* areaCount) override;
    int KilnerGetMapArea(KilnerWnd wnd, int map, int index, char* alt, char* href, char* target, int* x1,
                         int* y1, int* x2, int* y2) override;
    int KilnerGetObjectClassId(KilnerWnd wnd, int picture, char* buffer) override;
    int KilnerGetControlProperty(KilnerWnd wnd, int picture, int index, int* type, char* name, int* value,
                                 char* text) override;
    int KilnerLoadPictureFile(KilnerWnd wnd, const char* fileName, int verticalAlign) override;
    int KilnerSavePicture(KilnerWnd wnd, int picture, int format, const char* fileName) override;
    int KilnerSetMapArea(KilnerWnd wnd, int map, int area, const char* alt, const char* href,
                         const char* target) override;
    int KilnerCreateObject(KilnerWnd wnd, const char* classId, int width, int height) override;
    int KilnerAddControlProperty(KilnerWnd wnd, int object, int type, const char* name, int value,
                                 const char* text) override;

private:
    ZKilnerModelCore& m_core;
    ZKilnerFormControls& m_formControls;
    const ZKilnerWriteQueries& m_writing;
};

/*
 * Runs the picture, image map, drawing object and embedded object calls of an editor window on
 * state held in memory. Each interface call first records itself in the core and then looks the
 * window up, so a refused call still shows in the record. Most calls end in the window's picture
 * store, while a horizontal rule goes to the document structure and the line facts, and several
 * file and link commands go to an Ops object built over the window. Font styles and object sizes
 * are tried on the store first and then on the form controls. The four helpers without the Kilner
 * prefix do not record.
 */
#include "ZKilnerModelPictures.h"

#include "IKilnerControlView.h"
#include "ZKilnerFormControls.h"
#include "ZKilnerModelWindow.h"
#include "ZKilnerWriteQueries.h"

#include <QImageReader>

#include <QImage>

#include <algorithm>

ZKilnerModelPictures::ZKilnerModelPictures(ZKilnerModelCore& core, ZKilnerFormControls& formControls,
                                           const ZKilnerWriteQueries& writing)
    : m_core(core), m_formControls(formControls), m_writing(writing)
{
}

// The common end of the insert calls and of AddEmbeddedObject. The store receives the window's
// structure along with the image. The answer 0 covers both a window that is no editor and an image
// that made no picture, so callers test only for 0.
int ZKilnerModelPictures::InsertPicture(KilnerWnd wnd, const QImage& image, int verticalAlign)
{
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->pictures.Insert(w->structure, image, verticalAlign) : 0;
}

// Points at the store inside the window's own entry, so the caller does not own it. The calls here
// fetch it afresh each time instead of keeping it.
ZKilnerPictureStore* ZKilnerModelPictures::Pictures(KilnerWnd wnd)
{
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? &w->pictures : nullptr;
}

// The object is placed as an ordinary picture with a blank white face, and its data is then
// attached under that picture's id. The id therefore works with the picture calls as well as with
// the object property calls.
int ZKilnerModelPictures::AddEmbeddedObject(KilnerWnd wnd, const ZKilnerPictureStore::EmbeddedObject& object,
                                            const QSize& size)
{
    // An image with a zero or negative side would be a null QImage, and no picture would be made
    // from it. Such a size becomes 1 by 1 as a whole: 0 by 20 gives 1 by 1, not 1 by 20.
    QImage face(size.isValid() && !size.isEmpty() ? size : QSize(1, 1), QImage::Format_RGB32);
    // A QImage built from a size has uninitialised pixels, so it has to be filled before it is
    // stored.
    face.fill(Qt::white);
    const int id = InsertPicture(wnd, face, 0);
    // A nonzero id proves that the window was found, so Pictures cannot answer null here.
    if (id)
        Pictures(wnd)->SetObject(id, object);
    return id;
}

// A window that is no editor is passed over silently, since there is no result to report it with.
void ZKilnerModelPictures::SetZoom(KilnerWnd wnd, int percent)
{
    if (ZKilnerPictureStore* store = Pictures(wnd))
        store->SetZoom(percent);
}

// Reads the attributes that were kept with the drawing object. NotSet is the answer in three
// cases: no editor window, no such object, or an object without this item. A caller cannot tell
// them apart.
int ZKilnerModelPictures::KilnerGetObjectAttr(KilnerWnd wnd, int object, int item)
{
    m_core.Record("KilnerGetObjectAttr", wnd, {object, item});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    const ZKilnerLineFacts::DrawingObject* o = w ? w->facts.Object(object) : nullptr;
    return o ? o->attributes.value(item, ZKilnerLineFacts::NotSet) : ZKilnerLineFacts::NotSet;
}

// Adds the rule twice: to the structure with the width as given, and to the line facts in the form
// that KilnerGetObjectInfo and KilnerGetObjectAttr read back.
int ZKilnerModelPictures::KilnerCreateHorizontalRule(KilnerWnd wnd, int reserved, int width, int height,
                                                     KilnerColor color, int flags)
{
    m_core.Record("KilnerCreateHorizontalRule", wnd, {reserved, width, height, qint64(color), flags});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // A negative width is a percentage, so -100 is the lowest allowed. A positive width is in
    // twips and has no upper limit here. A width or height of 0 passes.
    if (!w || width < -100 || height < 0)
        return 0;
    w->structure.AddRule({width, height, flags});
    // The rule is also a drawn object of the text: its width (per cent, or
    // twips with width mode 1), its thickness, a vertical position of 0.
    ZKilnerLineFacts::DrawingObject drawn;
    // The sign is dropped here: -50 is kept as 50 and 1440 stays 1440. What tells per cent from
    // twips afterwards is attribute 7, set below.
    drawn.width = width < 0 ? -width : width;
    drawn.lineWidth = height;
    // Only bits 2 and 3 of the caller's flags survive, and 0x100 is added to them: flags of 0x7
    // give 0x104.
    drawn.flags = (flags & 0xC) | 0x100;
    drawn.attributes = {{8, 0}, {12, 0x100}, {19, height}};
    // Only a width in twips sets attribute 7. For a percentage or a width of 0,
    // KilnerGetObjectAttr answers NotSet for that item.
    if (width > 0)
        drawn.attributes.insert(7, 1);
    // The object must be stored under the same id that is returned, so the counter advances only
    // in the return: with nextObjectId at 5, the rule is object 5 and the next one is 6. A refused
    // rule uses up no id.
    w->facts.SetDrawingObject(w->nextObjectId, drawn);
    return w->nextObjectId++;
}

// The reader is given the format name, and its image goes straight to InsertPicture. A file that
// yields a null image therefore ends as 0.
int ZKilnerModelPictures::KilnerInsertBmpFile(KilnerWnd wnd, const char* file, int verticalAlign,
                                              int reserved)
{
    m_core.Record("KilnerInsertBmpFile", wnd, {verticalAlign, reserved}, ZKilnerModelCore::TextOf(file));
    return InsertPicture(wnd, ZKilnerPictureStore::ReadFile(file, "BMP"), verticalAlign);
}

int ZKilnerModelPictures::KilnerInsertMetafile(KilnerWnd wnd, const char* file, int verticalAlign,
                                               int reserved)
{
    // The model draws no metafiles: every one is refused.
    m_core.Record("KilnerInsertMetafile", wnd, {verticalAlign, reserved}, ZKilnerModelCore::TextOf(file));
    return 0;
}

int ZKilnerModelPictures::KilnerInsertPngFile(KilnerWnd wnd, const char* file, int verticalAlign,
                                              int reserved)
{
    m_core.Record("KilnerInsertPngFile", wnd, {verticalAlign, reserved}, ZKilnerModelCore::TextOf(file));
    return InsertPicture(wnd, ZKilnerPictureStore::ReadFile(file, "PNG"), verticalAlign);
}

// Passes no format name to the reader, unlike the BMP, PNG and TIFF calls. Note that verticalAlign
// comes after a reserved argument here, not directly after the file.
int ZKilnerModelPictures::KilnerInsertImageFile(KilnerWnd wnd, const char* file, int reserved,
                                                int verticalAlign, int reserved2)
{
    m_core.Record("KilnerInsertImageFile", wnd, {reserved, verticalAlign, reserved2},
                  ZKilnerModelCore::TextOf(file));
    return InsertPicture(wnd, ZKilnerPictureStore::ReadFile(file, nullptr), verticalAlign);
}

// Asks through the public KilnerTiffAvailable, so one TIFF insert leaves two entries in the
// record: its own and then that of the query. Without TIFF support the file is not read at all.
int ZKilnerModelPictures::KilnerInsertTiffFile(KilnerWnd wnd, const char* file, int verticalAlign,
                                               int reserved)
{
    m_core.Record("KilnerInsertTiffFile", wnd, {verticalAlign, reserved}, ZKilnerModelCore::TextOf(file));
    return KilnerTiffAvailable(wnd)
               ? InsertPicture(wnd, ZKilnerPictureStore::ReadFile(file, "TIFF"), verticalAlign)
               : 0;
}

int ZKilnerModelPictures::KilnerInsertPictureBuffer(KilnerWnd wnd, const unsigned char* bytes, int count,
                                                    int verticalAlign, int reserved)
{
    // Only the count is recorded, not the bytes themselves.
    m_core.Record("KilnerInsertPictureBuffer", wnd, {count, verticalAlign, reserved});
    // A null pointer or a count of 0 or less is turned away before decoding. Qt works out the
    // format from the data, and data it cannot decode gives a null image and so the answer 0.
    return bytes && count > 0 ? InsertPicture(wnd, QImage::fromData(bytes, count), verticalAlign) : 0;
}

int ZKilnerModelPictures::KilnerTiffAvailable(KilnerWnd wnd)
{
    m_core.Record("KilnerTiffAvailable", wnd, {});
    // TIFF support in Qt comes from an image plugin, so the answer can differ between
    // installations. The list holds lower-case names, and the comparison is case-sensitive.
    return m_core.FindEditor(wnd) && QImageReader::supportedImageFormats().contains("tiff") ? 1 : 0;
}

int ZKilnerModelPictures::KilnerReleasePicture(KilnerWnd wnd, int picture)
{
    m_core.Record("KilnerReleasePicture", wnd, {picture});
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->Release(picture) : 0;
}

// Sets one colour for the whole store, not for a single picture, which is why no picture id is
// taken. The result says only whether the window is an editor.
int ZKilnerModelPictures::KilnerSetPictureBkColor(KilnerWnd wnd, KilnerColor color)
{
    m_core.Record("KilnerSetPictureBkColor", wnd, {qint64(color)});
    ZKilnerPictureStore* store = Pictures(wnd);
    if (store)
        store->SetPictureBackground(color);
    return store ? 1 : 0;
}

int ZKilnerModelPictures::KilnerPictureName(KilnerWnd wnd, int picture, int get, char* buffer)
{
    // When get is set, buffer is where the answer goes and may hold no valid text yet, so it is
    // not read for the record. When setting, it holds the new name, which is recorded.
    m_core.Record("KilnerPictureName", wnd, {picture, get},
                  get ? QByteArray() : ZKilnerModelCore::TextOf(buffer));
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->Name(picture, get, buffer) : 0;
}

int ZKilnerModelPictures::KilnerPictureAltText(KilnerWnd wnd, int picture, int get, char* text)
{
    // As with KilnerPictureName, text is read for the record only when it is an input.
    m_core.Record("KilnerPictureAltText", wnd, {picture, get},
                  get ? QByteArray() : ZKilnerModelCore::TextOf(text));
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->AltText(picture, get, text) : 0;
}

int ZKilnerModelPictures::KilnerSetPictureAttrib(KilnerWnd wnd, int picture, int flags, int verticalAlign,
                                                 int mapKind)
{
    m_core.Record("KilnerSetPictureAttrib", wnd, {picture, flags, verticalAlign, mapKind});
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->SetAttributes(picture, flags, verticalAlign, mapKind) : 0;
}

// Tries three sources in order and stops at the first that knows the font: the picture store, the
// form controls, then the text fonts. A null store only skips the first step. Where rect is given,
// it must have room for four ints.
int ZKilnerModelPictures::KilnerGetFontStyle(KilnerWnd wnd, int font, int* flags, int* rect,
                                             int* verticalAlign, int* auxiliaryId)
{
    m_core.Record("KilnerGetFontStyle", wnd, {font});
    // A picture of the store, or a picture font a host declared for its
    // controls.
    ZKilnerPictureStore* store = Pictures(wnd);
    // Here the store fills the outputs itself, so the clearing below must not run for its
    // pictures.
    if (store && store->Style(font, flags, rect, verticalAlign, auxiliaryId))
        return PictureFontStyle;
    // Neither of the remaining sources is handed flags, so it is cleared once for both.
    if (flags)
        *flags = 0;
    // A style of 0 from the form controls means that the font is not one of theirs, and the search
    // goes on.
    if (const int style = m_formControls.GetFontStyle(wnd, font, rect, verticalAlign, auxiliaryId))
        return style;
    // A text font: its style bits and the element it was made for.
    if (rect)
        std::fill(rect, rect + 4, 0);
    // The text font query receives neither rect nor verticalAlign, so both are cleared here and do
    // not keep what the caller had in them.
    if (verticalAlign)
        *verticalAlign = 0;
    return m_writing.GetFontStyle(wnd, font, auxiliaryId);
}

// Answers 1 when either owner of the id takes the size. The store is asked first, so an id known
// to both would resize the picture and leave the control object alone.
int ZKilnerModelPictures::KilnerSetObjectSize(KilnerWnd wnd, int picture, int width, int height)
{
    m_core.Record("KilnerSetObjectSize", wnd, {picture, width, height});
    // A picture of the store, or a control object of a form.
    ZKilnerPictureStore* store = Pictures(wnd);
    if (store && store->SetSize(picture, width, height))
        return 1;
    if (!m_formControls.SetObjectSize(wnd, picture, width, height))
        return 0;
    // A control shown as a widget takes its object's new size.
    const ZKilnerFormControls::ControlObject* object = m_formControls.Object(wnd, picture);
    // The object is looked up after the resize, so the view is told once the new size is in place.
    // An object without a control, a missing view or a control that the core no longer finds only
    // skips the notice; the size stays set and the answer is still 1.
    if (object && object->control && m_core.ControlView() && m_core.Find(object->control))
        m_core.ControlView()->ControlChanged(object->control);
    return 1;
}

int ZKilnerModelPictures::KilnerSetPictureRelSize(KilnerWnd wnd, int picture, int widthPercent,
                                                  int heightPercent, int inTable, int reserved)
{
    m_core.Record("KilnerSetPictureRelSize", wnd, {picture, widthPercent, heightPercent, inTable, reserved});
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->SetRelativeSize(picture, widthPercent, heightPercent) : 0;
}

int ZKilnerModelPictures::KilnerSetPictureFloat(KilnerWnd wnd, int picture, int side, int reserved)
{
    m_core.Record("KilnerSetPictureFloat", wnd, {picture, side, reserved});
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->SetFloat(picture, side) : 0;
}

// The answer 0 also stands for a missing window or an unknown picture, not only for a picture
// whose side is 0. KilnerGetFontOffset and KilnerGetPictureMap share this rule.
int ZKilnerModelPictures::KilnerGetPictureFloat(KilnerWnd wnd, int picture)
{
    m_core.Record("KilnerGetPictureFloat", wnd, {picture});
    const ZKilnerPictureStore* store = Pictures(wnd);
    const ZKilnerPictureStore::Picture* p = store ? store->PictureById(picture) : nullptr;
    return p ? p->floatSide : 0;
}

int ZKilnerModelPictures::KilnerGetFontOffset(KilnerWnd wnd, int picture)
{
    m_core.Record("KilnerGetFontOffset", wnd, {picture});
    const ZKilnerPictureStore* store = Pictures(wnd);
    const ZKilnerPictureStore::Picture* p = store ? store->PictureById(picture) : nullptr;
    return p ? p->offset : 0;
}

int ZKilnerModelPictures::KilnerCreateImageMap(KilnerWnd wnd, const char* name)
{
    m_core.Record("KilnerCreateImageMap", wnd, {}, ZKilnerModelCore::TextOf(name));
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->CreateMap(ZKilnerModelCore::TextOf(name)) : 0;
}

int ZKilnerModelPictures::KilnerFindImageMap(KilnerWnd wnd, const char* name)
{
    m_core.Record("KilnerFindImageMap", wnd, {}, ZKilnerModelCore::TextOf(name));
    const ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->FindMap(ZKilnerModelCore::TextOf(name)) : 0;
}

// The record keeps the href as its text, but not alt or target. The area is built in the order
// alt, href, target and then the corners, which has to match the fields it initialises.
int ZKilnerModelPictures::KilnerAddMapArea(KilnerWnd wnd, int map, const char* alt, const char* href,
                                           const char* target, int x1, int y1, int x2, int y2)
{
    m_core.Record("KilnerAddMapArea", wnd, {map, x1, y1, x2, y2}, ZKilnerModelCore::TextOf(href));
    ZKilnerPictureStore* store = Pictures(wnd);
    return store && store->AddArea(map, {ZKilnerModelCore::TextOf(alt), ZKilnerModelCore::TextOf(href),
                                         ZKilnerModelCore::TextOf(target), x1, y1, x2, y2})
               ? 1
               : 0;
}

int ZKilnerModelPictures::KilnerSetPictureMap(KilnerWnd wnd, int picture, int map)
{
    m_core.Record("KilnerSetPictureMap", wnd, {picture, map});
    ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->SetMap(picture, map) : 0;
}

int ZKilnerModelPictures::KilnerGetPictureMap(KilnerWnd wnd, int picture)
{
    m_core.Record("KilnerGetPictureMap", wnd, {picture});
    const ZKilnerPictureStore* store = Pictures(wnd);
    const ZKilnerPictureStore::Picture* p = store ? store->PictureById(picture) : nullptr;
    return p ? p->map : 0;
}

int ZKilnerModelPictures::KilnerGetImageMapInfo(KilnerWnd wnd, int map, char* name, int* areaCount)
{
    m_core.Record("KilnerGetImageMapInfo", wnd, {map});
    const ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->MapInfo(map, name, areaCount) : 0;
}

int ZKilnerModelPictures::KilnerGetMapArea(KilnerWnd wnd, int map, int index, char* alt, char* href,
                                           char* target, int* x1, int* y1, int* x2, int* y2)
{
    m_core.Record("KilnerGetMapArea", wnd, {map, index});
    // Index -1: the link of the map as a whole, as the link commands keep it.
    if (index == -1) {
        ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
        return w ? ZKilnerModelCore::Ops(*w).GetMapArea(map, index, alt, href, target) : 0;
    }
    const ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->MapArea(map, index, alt, href, target, x1, y1, x2, y2) : 0;
}

int ZKilnerModelPictures::KilnerGetObjectClassId(KilnerWnd wnd, int picture, char* buffer)
{
    m_core.Record("KilnerGetObjectClassId", wnd, {picture});
    const ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->ClassId(picture, buffer) : 0;
}

int ZKilnerModelPictures::KilnerGetControlProperty(KilnerWnd wnd, int picture, int index, int* type,
                                                   char* name, int* value, char* text)
{
    // The record notes whether a text buffer was given, as 1 or 0, and nothing of its contents,
    // since it is an output.
    m_core.Record("KilnerGetControlProperty", wnd, {picture, index, text ? 1 : 0});
    const ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->ObjectProperty(picture, index, type, name, value, text) : 0;
}

int ZKilnerModelPictures::KilnerLoadPictureFile(KilnerWnd wnd, const char* fileName, int verticalAlign)
{
    // QByteArray is given "" in place of null for the record, while the command itself still
    // receives the pointer unchanged. KilnerSavePicture does the same.
    m_core.Record("KilnerLoadPictureFile", wnd, {verticalAlign}, QByteArray(fileName ? fileName : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).LoadPictureFile(fileName, verticalAlign) : 0;
}

int ZKilnerModelPictures::KilnerSavePicture(KilnerWnd wnd, int picture, int format, const char* fileName)
{
    m_core.Record("KilnerSavePicture", wnd, {picture, format}, QByteArray(fileName ? fileName : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).SavePicture(picture, format, fileName) : 0;
}

// Goes through Ops like the index -1 case of KilnerGetMapArea, not through the store as
// KilnerAddMapArea does.
int ZKilnerModelPictures::KilnerSetMapArea(KilnerWnd wnd, int map, int area, const char* alt,
                                           const char* href, const char* target)
{
    m_core.Record("KilnerSetMapArea", wnd, {map, area}, QByteArray(href ? href : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).SetMapArea(map, area, alt, href, target) : 0;
}

int ZKilnerModelPictures::KilnerCreateObject(KilnerWnd wnd, const char* classId, int width, int height)
{
    m_core.Record("KilnerCreateObject", wnd, {width, height}, ZKilnerModelCore::TextOf(classId));
    // A class id is required: a null or empty one makes no object, and nothing is placed in the
    // document.
    if (!m_core.FindEditor(wnd) || !classId || !classId[0])
        return 0;
    ZKilnerPictureStore::EmbeddedObject object;
    object.classId = classId;
    // Each side is settled on its own: 0 or less becomes 32, and anything above 32767 is cut to
    // that. A request of 200 by 0 gives 200 by 32, and 40000 gives 32767. The size is thus never
    // empty, and the 1 by 1 fallback of AddEmbeddedObject is not reached from here.
    const auto side = [](int pixels) { return pixels > 0 ? std::min(pixels, 0x7FFF) : DefaultObjectSize; };
    return AddEmbeddedObject(wnd, object, QSize(side(width), side(height)));
}

// The object is named by the id that KilnerCreateObject returned. The record holds the property's
// name, type and value, but not its text.
int ZKilnerModelPictures::KilnerAddControlProperty(KilnerWnd wnd, int object, int type, const char* name,
                                                   int value, const char* text)
{
    m_core.Record("KilnerAddControlProperty", wnd, {object, type, value}, ZKilnerModelCore::TextOf(name));
    ZKilnerPictureStore* store = Pictures(wnd);
    if (!store)
        return 0;
    ZKilnerPictureStore::Property property;
    property.type = type;
    property.name = ZKilnerModelCore::TextOf(name);
    property.value = value;
    property.text = text ? QByteArray(text) : QByteArray();
    return store->AddObjectProperty(object, property);
}

// Outputs are written only when the object exists, and each pointer may be null. For a rule made
// with width -50 and height 30, the width is 50 and the thickness 30 arrives in lineWidth, not in
// height.
int ZKilnerModelPictures::KilnerGetObjectInfo(KilnerWnd wnd, int object, int* width, int* height,
                                              int* lineWidth, int* reserved, int* reserved2, int* flags)
{
    m_core.Record("KilnerGetObjectInfo", wnd, {object});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    const ZKilnerLineFacts::DrawingObject* o = w ? w->facts.Object(object) : nullptr;
    if (!o)
        return 0;
    for (int* out : {reserved, reserved2})
        if (out)
            *out = 0;
    if (width)
        *width = o->width;
    if (height)
        *height = o->height;
    if (lineWidth)
        *lineWidth = o->lineWidth;
    if (flags)
        *flags = o->flags;
    return 1;
}

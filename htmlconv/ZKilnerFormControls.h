#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRect>

class ZKilnerDocumentModel;

// The form-control side of the in-memory editor: child controls shown as
// object characters of the text (their ids from FirstObjectId on; a class
// other than Edit, Button, ComboBox and ListBox makes an edit box that
// KilnerGetControlInfo does not know, like an outside control), their
// window procedures, the keyboard's Shift key, messages posted with a text
// the queue owns, and picture fonts a test declares for clicks on images.
class ZKilnerFormControls
{
public:
    static constexpr int FirstObjectId = 30000;
    static constexpr int KeyShift = 16;

    struct ControlObject
    {
        KilnerWnd wnd = 0;
        KilnerWnd control = 0;
        int object = 0;
        int controlId = 0;
        QByteArray className;
        int style = 0;
        int width = 0;  // twips
        int height = 0; // twips
        int pixelWidth = -1;
        int pixelHeight = -1;
    };
    struct PostedMessage
    {
        KilnerWnd wnd = 0;
        unsigned message = 0;
        std::uintptr_t wparam = 0;
        QByteArray text;
    };

    explicit ZKilnerFormControls(ZKilnerDocumentModel& model);

    int InsertControl(KilnerWnd wnd, const char* className, int style, int width, int height, int controlId);
    int SetObjectSize(KilnerWnd wnd, int object, int width, int height);
    int InsertObject(KilnerWnd wnd, int object, int position);
    int FindControlPos(KilnerWnd wnd, int controlId);
    int PositionToPoint(KilnerWnd wnd, int position, int* x, int* y);
    int SetCaretPos(KilnerWnd wnd, int position);
    int FindControlObject(KilnerWnd wnd, int controlId) const;
    int GetControlInfo(KilnerWnd wnd, int object, char* name, int* type, int* state);
    int GetControlItems(KilnerWnd wnd, int object, char* text, int size);
    int FindStyledText(KilnerWnd wnd, int kind, int* line, int* column, int* length);
    int GetFontControl(KilnerWnd wnd, int font) const;
    int GetFontStyle(KilnerWnd wnd, int font, int* rect, int* verticalAlign, int* auxiliaryId) const;
    const ControlObject* Object(KilnerWnd wnd, int object) const;
    const ControlObject* ObjectOfControl(KilnerWnd wnd, int controlId) const;

    // A picture font of a window: its rectangle and auxiliary id (1 server
    // map, 2 + field index an image field).
    void SetPictureFont(KilnerWnd wnd, int font, const QRect& rect, int auxiliaryId);

    // Window procedures of controls; null: the control's own handling.
    KilnerCallbackProc SetWindowProc(KilnerWnd control, KilnerCallbackProc proc);
    KilnerCallbackProc WindowProc(KilnerWnd control) const { return m_procs.value(control, nullptr); }

    void SetShiftDown(bool down) { m_shiftDown = down; }
    int KeyState(int key) const { return key == KeyShift && m_shiftDown ? -128 : 0; }

    int Post(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, const char* text);
    const QList<PostedMessage>& Posted() const { return m_posted; }
    // Delivers the posted messages in order to their windows (the text
    // lives until the delivery returns); the count delivered.
    int DispatchPosted();

    int RedisplayCount(KilnerWnd wnd) const { return m_redisplays.value(wnd, 0); }
    void NoteRedisplay(KilnerWnd wnd) { m_redisplays[wnd] += 1; }

    // The window goes: its objects, pictures and procedures go with it.
    void ReleaseWindow(KilnerWnd wnd);

private:
    struct Picture
    {
        QRect rect;
        int auxiliaryId = 0;
    };

    // The control objects of a window, found by object id and by control id.
    struct WindowObjects
    {
        QList<ControlObject> list;
        QHash<int, int> byObject;
        QHash<int, int> byControl;
    };

    ZKilnerDocumentModel& m_model;
    QHash<KilnerWnd, WindowObjects> m_objects;
    QMap<KilnerWnd, QMap<int, Picture>> m_pictures;
    QMap<KilnerWnd, KilnerCallbackProc> m_procs;
    QList<PostedMessage> m_posted;
    QMap<KilnerWnd, int> m_redisplays;
    bool m_shiftDown = false;
    int m_nextObject = FirstObjectId;
};

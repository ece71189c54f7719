#pragma once

#include "TeskFormTables.h"
#include "TeskReaderFixture.h"
#include "support/TestTimeScale.h"
#include "tesk.h"

#include <QByteArray>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QByteArray& text, std::ostream* out)
{
    *out << '"' << text.constData() << '"';
}

// A window that reads HTML with forms: a fixed font of 8 × 16 pixels, and
// with scripts a script engine whose watchdog stops a handler after 100 ms
// (scaled for slow machines; every other call takes far less).
class TeskFormTest : public TeskReaderTest
{
protected:
    static constexpr int WatchdogMs = 100;

    KilnerWnd FormWindow(bool scripts = false, bool readOnly = false)
    {
        if (scripts)
            TeskSetFlags(0, 0, TeskLibrary::NoScriptsFlag);
        model.Scripts().SetTimeout(ScaledMs(WatchdogMs));
        notify = notify ? notify : NewWindow();
        ZKilnerDocumentModel::WindowOptions options;
        options.readOnly = readOnly;
        const KilnerWnd wnd = NewWindow(options);
        EXPECT_EQ(TeskInitialize(wnd, notify), 1);
        TeskSetFlags(0, 1, TeskLibrary::NoScriptsFlag);
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        TeskContext* context = Context(wnd);
        context->fixedCharWidth = 8;
        context->fixedCharHeight = 16;
        return wnd;
    }

    TeskFieldRecord* FieldOf(KilnerWnd wnd, int index) { return TeskFormTables::Field(Context(wnd), index); }
    TeskFormRecord* FormOf(KilnerWnd wnd, int index) { return TeskFormTables::Form(Context(wnd), index); }

    KilnerWnd ControlOf(KilnerWnd wnd, int index)
    {
        return TeskFormTables::ControlWindow(Context(wnd), FieldOf(wnd, index));
    }
    QByteArray ControlText(KilnerWnd wnd, int index)
    {
        return TeskFormTables::ControlText(Context(wnd), FieldOf(wnd, index));
    }
    int Checked(KilnerWnd wnd, int index)
    {
        return int(model.SendMessage(ControlOf(wnd, index), KilnerMsgButtonGetCheck, 0, 0));
    }
    // The field's control sends its command (a click) to the editor's callback.
    std::intptr_t Click(KilnerWnd wnd, int index, int code = 0)
    {
        return KilnerCallback(wnd, KilnerMsgCommand, std::uintptr_t(FieldOf(wnd, index)->controlId), code);
    }

    QList<QByteArray> ScriptErrorBoxes() const
    {
        QList<QByteArray> texts;
        for (const auto& box : prompt.Boxes()) {
            if (box.caption == "Script Error")
                texts.append(box.text);
        }
        return texts;
    }

    KilnerWnd notify = 0;
};

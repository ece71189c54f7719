// The in-memory editor's RTF reader over any bytes, then the classification
// that turns the document into HTML structure: a fresh window each time,
// checked for what both must leave (text without zero bytes, every line but
// the last ended, the paragraph flags' fields within their ranges).
#include "TeskLibrary.h"
#include "ZKilnerDocumentModel.h"
#include "ZKilnerRtfReader.h"
#include "tesk.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZKilnerDocumentModel model;
    model.SetRecording(false);
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, nullptr);

    const KilnerWnd wnd = model.CreateEditorWindow();
    ZKilnerRtfReader reader(model, wnd);
    reader.Read(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (TeskInitialize(wnd, 0) != 1 || TeskRtfToHtml(wnd, 0) != 1)
        std::abort();
    const int lines = model.LineCount(wnd);
    for (int line = 0; line < lines; ++line) {
        const QByteArray text = model.LineTextOf(wnd, line);
        if (text.contains('\0'))
            std::abort();
        const char last = text.isEmpty() ? 0 : text.back();
        const bool ended = last == 21 || last == 15 || last == 12 || last == 18 || last == 19;
        if (line + 1 < lines && !ended)
            std::abort();
        KilnerParaAttributes a;
        if (!model.KilnerGetParaAttribs(wnd, line, &a))
            std::abort();
        const int listType = (a.paraFlags >> 3) & 7;
        const int miscType = (a.paraFlags >> 9) & 7;
        if ((listType != 0 && listType != 1 && listType != 2) || (miscType != 0 && miscType != 3))
            std::abort();
    }
    if (TeskContext* context = library.GetContext(wnd))
        library.ReleaseContextData(context);
    model.DestroyWindow(wnd);
    return 0;
}

#pragma once

#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "TeskReaderFixture.h"
#include "tesk.h"

#include <QByteArray>

// Pages read into fresh windows and written back to memory, for checking
// that what the writer writes reads back to the same document.
class TeskRoundTripTest : public TeskReaderTest
{
protected:
    KilnerWnd QuietReaderWindow()
    {
        const KilnerWnd wnd = ReaderWindow();
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        return wnd;
    }

    // The window's whole document as XHTML; empty when the write failed.
    static QByteArray WrittenDocument(KilnerWnd wnd)
    {
        std::uintptr_t block = 0;
        int size = -1;
        if (!TeskWrite(wnd, 1, nullptr, &block, &size, 0))
            return QByteArray();
        QByteArray html(TeskGlobalMemory::Lock(block), size);
        TeskGlobalMemory::Unlock(block);
        TeskGlobalMemory::Free(block);
        return html;
    }

    // The page read into a new window (flags2 bits set first) and written.
    QByteArray ReadAndWrite(const QByteArray& page, int flags2 = 0, KilnerWnd* window = nullptr)
    {
        const KilnerWnd wnd = QuietReaderWindow();
        if (flags2)
            TeskSetFlags2(wnd, 1, flags2);
        if (window)
            *window = wnd;
        EXPECT_EQ(ReadHtml(wnd, page), 1);
        return WrittenDocument(wnd);
    }

    // The body of a written document.
    static QByteArray BodyOf(const QByteArray& document)
    {
        const int start = document.indexOf("<body>");
        const int end = document.lastIndexOf("</body>");
        return start < 0 || end < start ? document : document.mid(start + 6, end - start - 6);
    }
};

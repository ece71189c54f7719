#pragma once

#include "TeskGlobalMemory.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <QByteArray>
#include <QString>

#include <cstring>

// An initialised window of the in-memory editor that HTML is read into.
class TeskReaderTest : public TeskTest
{
protected:
    KilnerWnd ReaderWindow()
    {
        const KilnerWnd wnd = NewWindow();
        EXPECT_EQ(TeskInitialize(wnd, 0), 1);
        return wnd;
    }

    // TeskRead from a global memory block holding the HTML.
    static int ReadHtml(KilnerWnd wnd, const QByteArray& html, const char* anchor = nullptr)
    {
        const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
        std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
        TeskGlobalMemory::Unlock(block);
        const int result = TeskRead(wnd, 1, nullptr, block, html.size(), anchor);
        TeskGlobalMemory::Free(block);
        return result;
    }

    // The document as text: each line end as "\n", a non-breaking space as
    // " ", objects as "#".
    QString DocumentText(KilnerWnd wnd) const
    {
        QString text;
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            for (quint16 c : model.LineUnicode(wnd, line)) {
                if (c == KilnerParaEnd || c == KilnerLineBreak || c == KilnerPageBreak || c == KilnerRowEnd ||
                    c == KilnerCellEnd)
                    text += QLatin1Char('\n');
                else if (c == 14)
                    text += QLatin1Char(' ');
                else if (c == KilnerObject)
                    text += QLatin1Char('#');
                else
                    text += QChar(c);
            }
        }
        return text;
    }

    // The calls of one operation in the log.
    QList<ZKilnerDocumentModel::Call> CallsOf(const QByteArray& name) const
    {
        QList<ZKilnerDocumentModel::Call> calls;
        for (const auto& call : model.Calls())
            if (call.name == name)
                calls.append(call);
        return calls;
    }
};

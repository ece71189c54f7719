#pragma once

#include "HtmlWriteState.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlSink.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstring>
#include <memory>

// A write state on a real window's context (errors kept quiet), its output
// in a memory block.
class TeskWriterTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        wnd = NewWindow();
        ASSERT_EQ(TeskInitialize(wnd, NewWindow()), 1);
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        context = Context(wnd);
        ASSERT_NE(context, nullptr);
        state = std::make_unique<HtmlWriteState>();
        std::memset(state.get(), 0, sizeof(HtmlWriteState));
        state->outCharset = -1;
        ASSERT_EQ(TeskHtmlSink::BeginMemoryOutput(context, *state), 1);
    }

    void TearDown() override
    {
        TeskGlobalMemory::SetLimit(-1);
        if (state && state->memHandle)
            TeskGlobalMemory::Free(state->memHandle);
        TeskTest::TearDown();
    }

    // Everything written so far, the pending line flushed.
    QByteArray Written()
    {
        EXPECT_EQ(TeskHtmlSink::FlushHtmlLine(context, *state), 1);
        return QByteArray(state->memData, state->memLength);
    }

    // The body, inside an XHTML document, passes xmllint (skipped where
    // libxml2-utils is not installed).
    static void ExpectWellFormedXhtml(const QByteArray& body)
    {
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                   "Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>");
        file.write(body);
        file.write("</body></html>\n");
        file.close();
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"), file.fileName()});
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData() << "\n" << body.constData();
    }

    // The editor state record of a line, filled as the paragraph walk fills
    // it: the line's facts, its number in the caret-line field.
    const char* LineRecord(int line)
    {
        lineRecord = KilnerEditState();
        model.KilnerGetEditState(wnd, lineRecord.Data());
        model.KilnerGetLineInfo(wnd, lineRecord.Data(), line);
        lineRecord.SetInt(KilnerEditState::CaretLine, line);
        return lineRecord.Data();
    }

    // Starts the output again.
    void ClearOutput()
    {
        TeskHtmlSink::FlushHtmlLine(context, *state);
        state->memLength = 0;
    }

    KilnerWnd wnd = 0;
    TeskContext* context = nullptr;
    std::unique_ptr<HtmlWriteState> state;
    KilnerEditState lineRecord;
};

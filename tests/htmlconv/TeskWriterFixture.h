#pragma once

#include "HtmlWriteState.h"
#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlSink.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <QByteArray>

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

    // Starts the output again.
    void ClearOutput()
    {
        TeskHtmlSink::FlushHtmlLine(context, *state);
        state->memLength = 0;
    }

    KilnerWnd wnd = 0;
    TeskContext* context = nullptr;
    std::unique_ptr<HtmlWriteState> state;
};

#pragma once

#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <functional>

// An in-memory editor with an editor window and a dialog, seen through one
// of its area interfaces (`area`) as a part of the library that knows only
// that interface would call it.
template <typename Area> class KilnerModelAreaTest : public ::testing::Test
{
protected:
    int Font(const char* face, int points, int style = 0, KilnerColor color = 0)
    {
        return model.KilnerSetFontEntry(wnd, -1, 1, face, points, style, color, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    }
    int Append(const char* text, int font = 0, int para = 0, int cell = 0)
    {
        return model.KilnerAppendText(wnd, text, font, para, cell, 0, 0, 0, 0);
    }
    // Each call is recorded under its name, once for a dialog (no editor)
    // and once for an unknown handle, and both answer `refused`.
    void ExpectRecordedAndRefused(const char* name, const std::function<long long(KilnerWnd)>& call,
                                  long long refused = 0)
    {
        model.ClearCalls();
        EXPECT_EQ(call(dialog), refused) << name;
        EXPECT_EQ(call(0x7777), refused) << name;
        EXPECT_EQ(model.CallCount(name), 2) << name;
    }

    ZKilnerDocumentModel model;
    Area& area = model;
    KilnerWnd wnd = model.CreateEditorWindow();
    KilnerWnd dialog = model.CreateDialog();
};

#pragma once

#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <QList>

// A fresh library over an in-memory editor and a headless prompt; every
// window made through NewWindow is released and closed at the end.
class TeskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library().ProcessStart();
        library().Attach(&model, &prompt);
    }

    void TearDown() override
    {
        for (KilnerWnd wnd : windows) {
            if (TeskContext* context = library().GetContext(wnd))
                library().ReleaseContextData(context);
            model.DestroyWindow(wnd);
        }
        library().Wep();
        library().Attach(nullptr, nullptr);
        library().ProcessStart();
    }

    static TeskLibrary& library() { return TeskLibrary::Instance(); }

    KilnerWnd NewWindow(const ZKilnerDocumentModel::WindowOptions& options = {})
    {
        const KilnerWnd wnd = model.CreateEditorWindow(options);
        windows.append(wnd);
        return wnd;
    }

    TeskContext* Context(KilnerWnd wnd) { return library().GetContext(wnd); }

    ZKilnerDocumentModel model;
    ZHeadlessPrompt prompt;
    QList<KilnerWnd> windows;
};

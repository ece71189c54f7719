#include "tesk.h"

#include "TeskLibrary.h"
#include "TeskText.h"

int WEP()
{
    return TeskLibrary::Instance().Wep();
}

int TeskLoadControl()
{
    return 1;
}

int TeskInitialize(KilnerWnd wnd, KilnerWnd notifyWnd)
{
    return TeskLibrary::Instance().InitContext(wnd, notifyWnd, true, nullptr, nullptr, nullptr, nullptr);
}

int TeskInitialize2(KilnerWnd wnd, KilnerWnd notifyWnd, const char* scriptName, const char* parentScriptName,
                    const char* windowId, void* scriptObject)
{
    return TeskLibrary::Instance().InitContext(wnd, notifyWnd, true, scriptName, parentScriptName, windowId,
                                               scriptObject);
}

std::intptr_t KilnerCallback(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    if (message == TeskLibrary::NotifyClosing)
        return TeskLibrary::Instance().WindowClosing(wnd, wparam, lparam);
    return 0;
}

KilnerWnd TeskGetTopWin(KilnerWnd wnd)
{
    if (wnd == 0)
        return 0;
    const TeskContext* context = TeskLibrary::Instance().ContextOrReport(wnd, true);
    return context ? context->topWnd : 0;
}

int TeskGetLastMessage(KilnerWnd wnd, char* text)
{
    return TeskGetLastMessageSized(wnd, text, TeskLegacyBufferSize);
}

int TeskGetLastMessageSized(KilnerWnd wnd, char* text, int size)
{
    const TeskContext* context = TeskLibrary::Instance().GetContext(wnd, false);
    if (!context)
        return 0;
    TeskText::CopyOut(text, size, context->lastMessage);
    return context->lastErrorCode;
}

int TeskSetBkColor(KilnerColor color)
{
    TeskLibrary::Instance().SetDefaultBkColor(color);
    return 1;
}

int TeskSetFontSizeTbl(int s1, int s2, int s3, int s4, int s5, int s6, int s7)
{
    const int sizes[TeskTables::HtmlSizeCount] = {s1, s2, s3, s4, s5, s6, s7};
    return TeskTables::SetFontSizes(sizes) ? 1 : 0;
}

#include "tesk.h"

#include "TeskDownloadCache.h"
#include "TeskLibrary.h"
#include "TeskPaths.h"
#include "TeskText.h"

#include <cstring>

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

namespace {

// A folder as the setters keep it: with its separator appended.
QByteArray FolderSetting(const char* folder)
{
    char text[TeskNameSize];
    TeskText::CopyOut(text, int(sizeof text), folder ? folder : "");
    TeskPaths::AppendSeparator(text, int(sizeof text));
    return QByteArray(text);
}

void SetDownloadFolder(const QByteArray& folder)
{
    TeskLibrary& library = TeskLibrary::Instance();
    library.SetDownloadDir(folder);
    library.SetPictFileBase(folder + "tesk_");
}

} // namespace

int TeskSetPictFileBase(const char* text)
{
    TeskLibrary::Instance().SetPictFileBase(QByteArray(text ? text : ""));
    return 1;
}

int TeskSetPictFileBase2(KilnerWnd wnd, const char* text)
{
    TeskContext* context = TeskLibrary::Instance().GetContext(wnd, true);
    if (!context)
        return 0;
    TeskText::CopyOut(context->pictFileBase, TeskNameSize, text ? text : "");
    return 1;
}

int TeskSetPictPrefix(const char* text)
{
    TeskLibrary::Instance().SetPictPrefix(QByteArray(text ? text : ""));
    return 1;
}

int TeskSetPictFolder(const char* folder)
{
    TeskLibrary::Instance().SetPictFolder(FolderSetting(folder));
    return 1;
}

int TeskSetImageSrcFolder(const char* folder)
{
    TeskLibrary::Instance().SetImageSrcFolder(FolderSetting(folder));
    return 1;
}

int TeskSetDownloadDir(const char* folder)
{
    SetDownloadFolder(FolderSetting(folder));
    return 1;
}

int TeskSetDownloadDir2(KilnerWnd wnd, const char* folder)
{
    TeskContext* root = TeskLibrary::Instance().GetRootContext(wnd);
    if (!root)
        return 0;
    const QByteArray setting = FolderSetting(folder);
    TeskText::CopyOut(root->downloadDir, TeskNameSize, setting.constData());
    SetDownloadFolder(setting);
    return 1;
}

int TeskIsHttpFile(const char* text)
{
    return text && (std::strncmp(text, "http:", 5) == 0 || std::strncmp(text, "https:", 6) == 0) ? 1 : 0;
}

int TeskIsLocalFile(const char* text)
{
    if (!text)
        return 0;
    return ((text[0] && text[1] == ':') || std::strchr(text, '\\')) ? 1 : 0;
}

int TeskGetCurPath(KilnerWnd wnd, char* buffer)
{
    TeskContext* context = TeskLibrary::Instance().GetContext(wnd);
    if (!context)
        return 0;
    if (buffer)
        TeskPaths::SplitPath(context->fileName, buffer, nullptr, TeskLegacyBufferSize);
    return 1;
}

int TeskInternetGet(KilnerWnd wnd, const char* url, const char* destination, int useCache)
{
    return TeskDownloadCache::Instance().InternetGet(wnd, url, destination, useCache);
}

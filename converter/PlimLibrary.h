#pragma once

#include "IPlimConverter.h"

#include <QLibrary>
#include <QString>

#include <map>
#include <string>

// The converter library on the disk: loaded when its first function is
// called, each function looked up by name on its first use. A library or a
// function that cannot be found fails the call with a ConverterError.
class PlimLibrary : public IPlimConverter
{
public:
    explicit PlimLibrary(const QString& fileName);
    ~PlimLibrary() override;

    PlimLibrary(const PlimLibrary&) = delete;
    PlimLibrary& operator=(const PlimLibrary&) = delete;

    int PlimNewSession() override;
    int PlimEndSession(int session) override;
    int PlimConvertFile(int session, const char* inFile, const char* outFile, int xlateType) override;
    int PlimConvertBuffer(int session, const char* data, int length, int* outLength, int xlateType) override;
    int PlimHandleToStr(char* buffer, int length, int handle) override;
    int PlimSetDownloadDir(int session, const char* folder) override;
    int PlimSetImageSrcFolder(int session, const char* folder) override;
    int PlimSetPictPrefix(int session, const char* prefix) override;
    int PlimSetPictFolder(int session, const char* folder) override;
    int PlimSetPaperSize(int session, int paperSize, int paperWidth, int paperHeight) override;
    int PlimSetPaperOrient(int session, int paperOrient) override;
    int PlimSetPageMargin(int session, int left, int right, int top, int bottom) override;
    int PlimSetFlags(int session, int setReset, int flags) override;
    int PlimSetHdrFtrText(int session, int hfId, int hfType, const char* text) override;
    int PlimGetLastMessage(int session, char* message, char* debugMessage) override;
    int PlimResetLastMessage(int session) override;
    int PlimGetPictCount(int session) override;
    int PlimGetPictName(int session, int index, char* buffer) override;

private:
    template <typename Function>
    Function Resolve(const char* name);

    QLibrary m_library;
    std::map<std::string, QFunctionPointer> m_functions;
};

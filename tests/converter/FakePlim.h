#pragma once

#include "IPlimConverter.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A converter that keeps a journal of its calls and answers what the test
// scripted. A function marked missing fails as a library lacking it does;
// one marked out of memory throws std::bad_alloc.
// Output buffers are filled to exactly the size the converter object
// promises, so an undersized buffer shows under AddressSanitizer.
class FakePlim : public IPlimConverter
{
public:
    struct Call
    {
        std::string name;
        std::vector<long long> numbers;
        std::vector<QByteArray> texts;
    };

    std::vector<Call> journal;
    std::set<std::string> missing;
    // Functions that run out of memory (throw std::bad_alloc) when called.
    std::set<std::string> outOfMemory;

    int nextSession = 41;
    int sessionEnded = 1;
    int handle = 7;
    int outLength = 0;
    // Written into the result buffer by PlimHandleToStr (outLength bytes at
    // most are promised; the fake writes what it holds).
    QByteArray result;
    int messageResult = 1;
    QByteArray message;
    QByteArray debugMessage;
    // Called with the buffers PlimGetLastMessage receives, before the fake
    // writes its message into them.
    std::function<void(const char*, const char*)> seeMessageBuffers;
    int pictureResult = 0;
    QByteArray pictureName;
    int plainResult = 1;

    // The calls by name, in order.
    std::vector<Call> CallsNamed(const std::string& name) const;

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
    void Record(const char* name, std::vector<long long> numbers, std::vector<QByteArray> texts = {});
};

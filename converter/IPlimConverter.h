#pragma once

// The outside document converter the converter object forwards to: one
// operation per function of the converter library, the conversion session
// first. Texts are zero-terminated 8-bit strings in the object's code page;
// output buffers have the sizes given below (the converter may fill each
// completely, terminator included).
class IPlimConverter
{
public:
    // The buffers the converter object hands out for texts coming back.
    static constexpr int kMessageBufferSize = 1000;
    static constexpr int kPictureNameBufferSize = 300;

    virtual ~IPlimConverter() = default;

    virtual int PlimNewSession() = 0;
    virtual int PlimEndSession(int session) = 0;
    virtual int PlimConvertFile(int session, const char* inFile, const char* outFile, int xlateType) = 0;
    // Converts length bytes of data; answers a handle of the result (0 when
    // the conversion failed) and its length in outLength.
    virtual int PlimConvertBuffer(int session, const char* data, int length, int* outLength, int xlateType) = 0;
    // Copies at most length bytes of a converted result into buffer, which
    // holds length + 1 bytes, and releases the handle.
    virtual int PlimHandleToStr(char* buffer, int length, int handle) = 0;
    virtual int PlimSetDownloadDir(int session, const char* folder) = 0;
    virtual int PlimSetImageSrcFolder(int session, const char* folder) = 0;
    virtual int PlimSetPictPrefix(int session, const char* prefix) = 0;
    virtual int PlimSetPictFolder(int session, const char* folder) = 0;
    virtual int PlimSetPaperSize(int session, int paperSize, int paperWidth, int paperHeight) = 0;
    virtual int PlimSetPaperOrient(int session, int paperOrient) = 0;
    virtual int PlimSetPageMargin(int session, int left, int right, int top, int bottom) = 0;
    virtual int PlimSetFlags(int session, int setReset, int flags) = 0;
    virtual int PlimSetHdrFtrText(int session, int hfId, int hfType, const char* text) = 0;
    // message and debugMessage hold kMessageBufferSize bytes at least.
    virtual int PlimGetLastMessage(int session, char* message, char* debugMessage) = 0;
    virtual int PlimResetLastMessage(int session) = 0;
    virtual int PlimGetPictCount(int session) = 0;
    // buffer holds kPictureNameBufferSize bytes.
    virtual int PlimGetPictName(int session, int index, char* buffer) = 0;
};

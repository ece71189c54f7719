/*
 * Plays the converter from values a test sets beforehand and keeps a journal of the calls made to
 * it. The Plim functions pass through Record first, which either throws as the test has asked or
 * notes the call with its numbers and copies of its texts; only then do they write outputs and
 * return the prepared result. Tests read the journal through CallsNamed. Output buffers are filled
 * to their full promised size, so a caller that allocates too little or reads past a zero is found
 * out.
 */
#include "FakePlim.h"

#include "ConverterError.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Writes text into a buffer of exactly size bytes: the text, a zero, and the
// rest of the buffer filled, so every promised byte is touched.
void FillExactly(char* buffer, int size, const QByteArray& text)
{
    std::memset(buffer, 'x', size_t(size));
    // A text of the buffer's size or more is cut and leaves no room for a zero. With size 5, "abc"
    // gives abc, a zero and one x, while "wxyzQ" gives five characters and no zero.
    const int length = std::min(int(text.size()), size);
    std::memcpy(buffer, text.constData(), size_t(length));
    if (length < size)
        buffer[length] = '\0';
}

} // namespace

// A call that is to fail throws before it is noted, so the journal holds only calls that went
// through. When a name is in both sets, the missing function wins.
void FakePlim::Record(const char* name, std::vector<long long> numbers, std::vector<QByteArray> texts)
{
    if (missing.count(name) > 0)
        throw ConverterError(std::string("The converter library has no function ") + name + ".");
    if (outOfMemory.count(name) > 0)
        throw std::bad_alloc();
    journal.push_back(Call{name, std::move(numbers), std::move(texts)});
}

// Returns copies in call order, so the result stays valid when later calls grow the journal. It is
// empty for a function not called, and callers using back() must rule that out.
std::vector<FakePlim::Call> FakePlim::CallsNamed(const std::string& name) const
{
    std::vector<Call> calls;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(calls),
                 [&](const Call& call) { return call.name == name; });
    return calls;
}

int FakePlim::PlimNewSession()
{
    Record("PlimNewSession", {});
    // Counted up after Record, so a call that throws uses up no session number.
    return nextSession++;
}

int FakePlim::PlimEndSession(int session)
{
    Record("PlimEndSession", {session});
    return sessionEnded;
}

int FakePlim::PlimConvertFile(int session, const char* inFile, const char* outFile, int xlateType)
{
    Record("PlimConvertFile", {session, xlateType}, {inFile, outFile});
    return plainResult;
}

int FakePlim::PlimConvertBuffer(int session, const char* data, int length, int* outLengthOut, int xlateType)
{
    // Reads every byte it is told about: a length past the copy shows.
    Record("PlimConvertBuffer", {session, length, xlateType}, {QByteArray(data, length)});
    *outLengthOut = outLength;
    // The length is written even when the handle is 0, so a caller must look at the handle before
    // it uses the length.
    return handle;
}

int FakePlim::PlimHandleToStr(char* buffer, int length, int handleIn)
{
    Record("PlimHandleToStr", {length, handleIn});
    // The buffer holds length + 1 bytes.
    FillExactly(buffer, length + 1, result);
    if (int(result.size()) >= length + 1)
        std::memcpy(buffer, result.constData(), size_t(length + 1));
    // Counts the bytes of the result without the terminator's place: "wxyzQ" with length 4 returns
    // 4, though five bytes were written.
    return std::min(int(result.size()), length);
}

int FakePlim::PlimSetDownloadDir(int session, const char* folder)
{
    Record("PlimSetDownloadDir", {session}, {folder});
    return plainResult;
}

int FakePlim::PlimSetImageSrcFolder(int session, const char* folder)
{
    Record("PlimSetImageSrcFolder", {session}, {folder});
    return plainResult;
}

int FakePlim::PlimSetPictPrefix(int session, const char* prefix)
{
    Record("PlimSetPictPrefix", {session}, {prefix});
    return plainResult;
}

int FakePlim::PlimSetPictFolder(int session, const char* folder)
{
    Record("PlimSetPictFolder", {session}, {folder});
    return plainResult;
}

int FakePlim::PlimSetPaperSize(int session, int paperSize, int paperWidth, int paperHeight)
{
    Record("PlimSetPaperSize", {session, paperSize, paperWidth, paperHeight});
    return plainResult;
}

int FakePlim::PlimSetPaperOrient(int session, int paperOrient)
{
    Record("PlimSetPaperOrient", {session, paperOrient});
    return plainResult;
}

int FakePlim::PlimSetPageMargin(int session, int left, int right, int top, int bottom)
{
    Record("PlimSetPageMargin", {session, left, right, top, bottom});
    return plainResult;
}

int FakePlim::PlimSetFlags(int session, int setReset, int flags)
{
    Record("PlimSetFlags", {session, setReset, flags});
    return plainResult;
}

int FakePlim::PlimSetHdrFtrText(int session, int hfId, int hfType, const char* text)
{
    Record("PlimSetHdrFtrText", {session, hfId, hfType}, {text});
    return plainResult;
}

int FakePlim::PlimGetLastMessage(int session, char* messageBuffer, char* debugBuffer)
{
    // Both buffers are read as zero-terminated texts here, so the caller has to fill them before
    // the call. This and the hook come before the writing, which destroys what was passed in.
    Record("PlimGetLastMessage", {session}, {messageBuffer, debugBuffer});
    if (seeMessageBuffers)
        seeMessageBuffers(messageBuffer, debugBuffer);
    FillExactly(messageBuffer, kMessageBufferSize, message);
    FillExactly(debugBuffer, kMessageBufferSize, debugMessage);
    return messageResult;
}

int FakePlim::PlimResetLastMessage(int session)
{
    Record("PlimResetLastMessage", {session});
    return plainResult;
}

int FakePlim::PlimGetPictCount(int session)
{
    Record("PlimGetPictCount", {session});
    return plainResult;
}

int FakePlim::PlimGetPictName(int session, int index, char* buffer)
{
    Record("PlimGetPictName", {session, index});
    // A refusal leaves the buffer as it was, so the caller cannot count on finding a zero written
    // there.
    if (pictureResult != 0)
        FillExactly(buffer, kPictureNameBufferSize, pictureName);
    return pictureResult;
}

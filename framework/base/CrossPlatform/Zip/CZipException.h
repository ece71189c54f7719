#pragma once

#include <QString>

#include <exception>
#include <string>

// The one exception of the zip layer: a code (the layer's own codes below, a
// compression library's mapped result, or a C library error number from a
// file operation), the path of the file concerned and the thread's errno when
// it was made.
class CZipException : public std::exception
{
public:
    enum Code : int
    {
        GenericError = 200,
        BadZipFile = 201,
        BadCrc = 202,
        NoCallback = 203,
        NoVolumeSize = 204,
        AbortedDiskChange = 205,
        AbortedAction = 206,
        AbortedSafely = 207,
        NonRemovable = 208,
        TooManyVolumes = 209,
        TooLongData = 211,
        BadPassword = 213,
        InternalError = 215,
        FileError = 216,
        FileNotFound = 217,
        NotRemoved = 218,
        NotRenamed = 219,
        PlatformNotSupported = 220,
        CentralDirNotFound = 221,
        Zip64RecordNotFound = 222,
        Zip64WithLeadingOffset = 223,
        BadAesAuthCode = 224,
        TooManyItems = 227,
        // zlib results 1, 2, -1 ... -6.
        ZlibStreamEnd = 500,
        ZlibNeedDict = 501,
        ZlibErrNo = 502,
        ZlibStreamError = 503,
        ZlibDataError = 504,
        ZlibMemError = 505,
        ZlibBufError = 506,
        ZlibVersionError = 507,
        // bzip2 results -1 ... -9.
        Bzip2SequenceError = 600,
        Bzip2ParamError = 601,
        Bzip2MemError = 602,
        Bzip2DataError = 603,
        Bzip2DataErrorMagic = 604,
        Bzip2IoError = 605,
        Bzip2UnexpectedEof = 606,
        Bzip2OutbuffFull = 607,
        Bzip2ConfigError = 608,
        Bzip2InternalError = 609,
    };

    explicit CZipException(int code, const QString& path = QString());

    int GetCode() const { return m_code; }
    const QString& GetFilePath() const { return m_path; }
    // errno of the thread when the exception was made.
    int GetSystemError() const { return m_systemError; }
    const char* what() const noexcept override { return m_message.c_str(); }

    [[noreturn]] static void Throw(int code, const QString& path = QString());

private:
    QString m_path;
    int m_code;
    int m_systemError;
    std::string m_message;
};

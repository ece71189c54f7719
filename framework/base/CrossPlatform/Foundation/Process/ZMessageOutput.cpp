/*
 * Points the standard error stream at a log file and has Qt's messages written to that stream, one
 * line each. Install works out the path, creates the folder, redirects the stream and sets the
 * handler last, so its own failure notes go straight to the stream. After that Qt calls
 * MessageHandler, which formats and writes the line without any state other than the stream.
 */
#include "Foundation/Process/ZMessageOutput.h"

#include "Platform/ZStandardError.h"
#include "Platform/ZStandardFolders.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

namespace {

const char* Prefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug: ";
    case QtWarningMsg:
        return "Warning: ";
    case QtCriticalMsg:
        return "Critical: ";
    case QtFatalMsg:
        return "Fatal: ";
    case QtInfoMsg:
        return "Info:  ";
    }
    // Reached for a value outside the enumeration; FormatLine turns the null into an empty line,
    // which WriteMessage drops.
    return nullptr;
}

// Writes to the standard error stream as it is now (used before the handler is
// in place, so the note reaches whatever the stream points at).
void WriteNote(const QString& note)
{
    const QByteArray bytes = note.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

QString ZMessageOutput::GetLogFilePath(const QString& name)
{
    return GetLogFilePath(name, ZStandardFolders());
}

QString ZMessageOutput::GetLogFilePath(const QString& name, const IStandardFolders& folders)
{
    QString folder = folders.GetCommonAppDataFolder();
    // The user's folder stands in when there is no common one. With neither, the path is just the
    // file name, such as "app.log", which Install resolves against the current directory.
    if (folder.isEmpty())
        folder = folders.GetUserDataFolder();
    if (folder.isEmpty())
        qDebug("ZMessageOutput could not find a folder to write log file!");
    else
        folder += QStringLiteral("/Norva Vozadivovo/");
    return QDir::toNativeSeparators(folder + name + QStringLiteral(".log"));
}

bool ZMessageOutput::Install(const QString& name)
{
    return Install(name, ZStandardFolders());
}

bool ZMessageOutput::Install(const QString& name, const IStandardFolders& folders)
{
    ZStandardError standardError;
    return Install(name, folders, standardError);
}

bool ZMessageOutput::Install(const QString& name, const IStandardFolders& folders,
                             IStandardError& standardError)
{
    const QString path = GetLogFilePath(name, folders);
    const QString folder = QFileInfo(path).absolutePath();
    bool opened = false;
    // mkpath also succeeds when the folder already exists, so only a real failure skips the
    // redirection.
    if (!QDir().mkpath(folder)) {
        WriteNote(QStringLiteral("ZMessageOutput could not create the log folder ") + folder);
    } else {
        switch (standardError.RedirectToFile(path)) {
        case IStandardError::RedirectResult::Redirected:
            opened = true;
            break;
        case IStandardError::RedirectResult::FileNotOpened:
            WriteNote(QStringLiteral("ZMessageOutput could not open the log file ") + path);
            break;
        case IStandardError::RedirectResult::NotRedirected:
            WriteNote(QStringLiteral("ZMessageOutput could not redirect the standard error stream to ") +
                      path);
            break;
        }
    }
    // Set whatever happened above, so that messages still reach the standard error stream when the
    // file could not be used.
    qInstallMessageHandler(&ZMessageOutput::MessageHandler);
    return opened;
}

void ZMessageOutput::MessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    WriteMessage(stderr, type, text);
    // The line has been flushed by now, so the fatal text is out before abort, which need not
    // flush open streams.
    if (type == QtFatalMsg)
        std::abort();
}

QByteArray ZMessageOutput::FormatLine(QtMsgType type, const QString& text)
{
    const char* prefix = Prefix(type);
    if (!prefix)
        return QByteArray();
    // Plain concatenation: a "%1" inside the message stays as it is.
    QByteArray line(prefix);
    line += text.toUtf8();
    line += '\n';
    return line;
}

void ZMessageOutput::WriteMessage(FILE* stream, QtMsgType type, const QString& text)
{
    // Formatted before the stream is locked, so other threads wait only for the write and the
    // flush.
    const QByteArray line = FormatLine(type, text);
    if (line.isEmpty())
        return;
    // One locked write and flush per line, so concurrent lines never interleave and
    // a line survives an abrupt end of the process.
    flockfile(stream);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fflush(stream);
    funlockfile(stream);
}

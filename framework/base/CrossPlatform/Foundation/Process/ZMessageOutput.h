#pragma once

// Threads: MessageHandler and WriteMessage may be called from any thread, several
// at once; each line is written and flushed as one unit. Install runs once, first
// thing in main, before other threads exist.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

class IStandardError;
class IStandardFolders;
class QMessageLogContext;

// Sends every Qt message to the log file of the run: "<name>.log" in the folder
// "Norva Vozadivovo" of the common data folder, one line per message, no time stamp.
class ZMessageOutput
{
public:
    ZMessageOutput() = delete;

    // The log file path for the name, with native separators.
    static QString GetLogFilePath(const QString& name);
    static QString GetLogFilePath(const QString& name, const IStandardFolders& folders);

    // Creates the log folder, points the standard error stream at the log file
    // (emptied, unless another running copy writes it too: then both append)
    // and installs the message handler. When the file cannot be opened the
    // standard error stream stays as it was (the failure is written to it) and the
    // answer is false; the handler is installed either way.
    static bool Install(const QString& name);
    static bool Install(const QString& name, const IStandardFolders& folders);
    static bool Install(const QString& name, const IStandardFolders& folders, IStandardError& standardError);

    // Qt message handler: writes the line to the standard error stream and ends
    // the process after a fatal message.
    static void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    // "Debug: ", "Info:  ", "Warning: ", "Critical: " or "Fatal: ", the text and a
    // line feed, in UTF-8; empty for an unknown type.
    static QByteArray FormatLine(QtMsgType type, const QString& text);
    // Writes the line of the message to the stream and flushes it.
    static void WriteMessage(FILE* stream, QtMsgType type, const QString& text);
};

#pragma once

#include <QByteArray>
#include <QString>

class QObject;

// How the factory makes converter objects: the converter library's file and
// the 8-bit code page of the texts handed to it. Read from the environment:
// "TARNEL_PLIM_LIBRARY" (default: the reference converter beside this
// library) and "TARNEL_CODE_PAGE" (default "UTF-8").
struct ConverterSettings
{
    QString libraryFile;
    QByteArray codePage;

    static ConverterSettings FromEnvironment();
};

// The name the factory makes converter objects by.
inline constexpr const char* kConverterProgId = "Tarnel.converter";

extern "C" {

// A new converter object for progId "Tarnel.converter", with its session
// open; nullptr for any other name or when the converter cannot be reached
// (ConverterLastError says why). The caller owns it: ConverterRelease ends
// its session.
QObject* ConverterCreate(const char* progId);
void ConverterRelease(QObject* object);
// Why the last ConverterCreate on this thread failed; "" after a success.
const char* ConverterLastError();
}

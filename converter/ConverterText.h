#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The texts that cross to the converter library: 8-bit copies in one code
// page (UTF-8 unless configured), and texts coming back cut where the
// library ended them.
class ConverterText
{
public:
    // A codec Qt knows by this name, or nullptr.
    static QTextCodec* CodecNamed(const QByteArray& name);
    // Whether the codec writes texts as 8-bit strings the converter can
    // take: ASCII as itself, and no zero byte inside a character (UTF-16
    // and UTF-32 do not).
    static bool IsEightBit(QTextCodec* codec);

    explicit ConverterText(QTextCodec* codec);

    // The 8-bit copy of text; a null text gives an empty string. Characters
    // the code page lacks are lost (the codec's replacement).
    QByteArray ToEightBit(const QString& text) const;
    // The first length bytes of bytes, cut at the first zero byte.
    QString FromEightBit(const QByteArray& bytes, int length) const;

private:
    QTextCodec* m_codec;
};

// The part of text before its first zero character; all of it when it has
// none.
QString CutAtNul(const QString& text);

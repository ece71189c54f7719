/*
 * Converts texts to and from one 8-bit code page, and tests whether a codec suits that.
 */
#include "ConverterText.h"

#include <QTextCodec>

#include <algorithm>

QTextCodec* ConverterText::CodecNamed(const QByteArray& name)
{
    return QTextCodec::codecForName(name);
}

bool ConverterText::IsEightBit(QTextCodec* codec)
{
    if (codec == nullptr)
        return false;
    // IgnoreHeader keeps a byte order mark from spoiling the comparison; UTF-16 still fails,
    // giving 14 bytes for these 7 characters.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString probe = QStringLiteral("Az09 <>");
    return codec->fromUnicode(probe.constData(), probe.size(), &state) == QByteArray("Az09 <>");
}

ConverterText::ConverterText(QTextCodec* codec)
    : m_codec(codec != nullptr ? codec : QTextCodec::codecForName("UTF-8"))
{
}

QByteArray ConverterText::ToEightBit(const QString& text) const
{
    if (text.isEmpty())
        return QByteArray("");
    return m_codec->fromUnicode(text);
}

QString ConverterText::FromEightBit(const QByteArray& bytes, int length) const
{
    // With 4 bytes held, a length of 10 reads 4 and a length of -1 reads none.
    const int available = std::clamp(length, 0, int(bytes.size()));
    return CutAtNul(m_codec->toUnicode(bytes.constData(), available));
}

QString CutAtNul(const QString& text)
{
    const int zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

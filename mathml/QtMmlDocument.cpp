/*
 * Gives a MmlDocument the form of a copyable QObject, forwarding each call to it. The calls use
 * m_doc without a check, so the constructors and the assignment must leave it set.
 */
#include "QtMmlDocument.h"

#include "MmlDocument.h"

QtMmlDocument::QtMmlDocument() : m_doc(std::make_unique<MmlDocument>()) {}

// QObject cannot be copied, so the copy starts with a fresh base: parent, object name and
// connections stay with the original. The formula's document is duplicated, and the two objects
// share no MmlDocument.
QtMmlDocument::QtMmlDocument(const QtMmlDocument& other)
    : QObject(),
      m_doc(other.m_doc ? std::make_unique<MmlDocument>(*other.m_doc) : std::make_unique<MmlDocument>())
{
}

QtMmlDocument& QtMmlDocument::operator=(const QtMmlDocument& other)
{
    // The new document is complete before the old one is released, so an exception while copying
    // leaves this object as it was.
    if (this != &other)
        m_doc = other.m_doc ? std::make_unique<MmlDocument>(*other.m_doc) : std::make_unique<MmlDocument>();
    return *this;
}

// Defined here because unique_ptr needs the full MmlDocument type to delete it, and the header
// only declares that class.
QtMmlDocument::~QtMmlDocument() = default;

void QtMmlDocument::clear()
{
    m_doc->clear();
}

bool QtMmlDocument::setContent(const QString& text, QString* errorMsg, int* errorLine, int* errorColumn)
{
    return m_doc->setContent(text, errorMsg, errorLine, errorColumn);
}

void QtMmlDocument::paint(QPainter* painter, const QPoint& pos) const
{
    m_doc->paint(painter, pos);
}

QSize QtMmlDocument::size() const
{
    return m_doc->size();
}

QString QtMmlDocument::fontName(Mml::FontRole role) const
{
    return m_doc->fontName(role);
}

void QtMmlDocument::setFontName(Mml::FontRole role, const QString& name)
{
    m_doc->setFontName(role, name);
}

int QtMmlDocument::baseFontPointSize() const
{
    return m_doc->baseFontPointSize();
}

void QtMmlDocument::setBaseFontPointSize(int size)
{
    m_doc->setBaseFontPointSize(size);
}

int QtMmlDocument::baseFontPixelSize() const
{
    return m_doc->baseFontPixelSize();
}

void QtMmlDocument::setBaseFontPixelSize(int size)
{
    m_doc->setBaseFontPixelSize(size);
}

void QtMmlDocument::setPixelSizeMode(bool pixels)
{
    m_doc->setPixelSizeMode(pixels);
}

QString QtMmlDocument::toMathML() const
{
    return m_doc->toMathML();
}

void QtMmlDocument::dump() const
{
    m_doc->dump();
}

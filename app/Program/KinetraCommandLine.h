#pragma once

#include <QString>
#include <QStringList>

// What the program's command line asks for: the document to open at start-up,
// the user-interface language and the string-id display. Arguments it does not
// recognise are ignored without a message.
class KinetraCommandLine
{
public:
    // Walks every argument in order, the program path included:
    // - an argument containing ".kn" (any case) is a document argument and is
    //   examined for nothing else; a leading "-Open:" (any case) is removed, and
    //   when the rest ends in ".kn" (any case) and names a regular readable
    //   file it becomes the start document, replacing an earlier one;
    // - "StringID" (exactly) turns the string-id display on;
    // - an argument containing "lang-" followed by exactly three letters after
    //   its last occurrence names the language ("lang-deu", "/lang-fra").
    static KinetraCommandLine Parse(const QStringList& arguments);

    QString GetStartDocument() const { return m_startDocument; }
    QString GetLanguage() const { return m_language; }
    bool GetShowStringIds() const { return m_showStringIds; }

private:
    QString m_startDocument;
    QString m_language;
    bool m_showStringIds = false;
};

#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct HtmlData;
struct StyleRule;
struct StyleRuleKey;
struct TeskContext;

// The style sheets of a read: text collected from style elements, linked and
// imported files and media blocks for the chosen medium, parsed into the
// context's rule table (StyleRule records in TeskContext::styleRules). The
// declarations of one rule are read by TeskCssDeclarations; the rules are
// applied to elements by TeskClassStyles.
//
// Imports and media blocks nest at most MaxNesting deep, and a file already
// read during one parse is not read again, so a sheet that imports itself
// (or a cycle of sheets) ends.
class TeskStyleSheet
{
public:
    static constexpr int MaxNesting = 8;
    // Bytes of one sheet file, and of the collected text, that are read.
    static constexpr int SheetMax = 4 * 1024 * 1024;

    // Appends text to the context's style text (created on first use); 1,
    // also for an empty text, which is ignored; 0 past SheetMax bytes.
    static int AppendStyleText(TeskContext* context, HtmlData* data, const char* text, int length);
    // Releases style text no parse took (a style element left open at the
    // end of a read).
    static void ReleaseStyleText(TeskContext* context);
    // Parses the context's style text into rules and releases it; 1.
    // `sheetKey`, when given, is the ReadSheetFile name of the file the text
    // came from, so that an import of that file is not read again.
    static int ParseStyleSheet(TeskContext* context, HtmlData* data, const QString& sheetKey = QString());
    // Reads and parses the file an import rule names (the text from
    // "import" to its semicolon); 1 when read and parsed, else 0.
    static int ImportStyleSheet(TeskContext* context, HtmlData* data, const char* importText);
    // A media block starting at the at-sign `at` of `text`: its rules are
    // parsed when the medium is the one read for ("screen", or "print" with
    // flags2 bit 0x200000). Answers the position of the block's closing
    // brace, or, for a block that is not recognised, the position after the
    // words read.
    static int ParseMediaBlock(TeskContext* context, HtmlData* data, const char* text, int at, int length);
    // The next word of `text` from `position` (blanks, carriage returns and
    // line feeds skipped, at most `size` - 1 characters) into `word`; the
    // position after it.
    static int NextCssWord(const char* text, int position, int length, char* word, int size);
    // Adds one rule per selector of a comma-separated selector text, each
    // with a copy of `properties`; 1, 0 when the table cannot grow.
    static int AddStyleRules(TeskContext* context, HtmlData* data, const char* selectors, int length,
                             const StyleRule& properties);

    // The rule table.
    static int RuleCount(const TeskContext* context);
    static const StyleRule* Rule(const TeskContext* context, int index);
    // The match keys of the rules, one per rule; null without rules.
    static const StyleRuleKey* RuleKeys(const TeskContext* context);

    // The bytes of a sheet file named in a page or an import, resolved
    // against the document's file name (a URL is downloaded, a local name
    // must be a regular file), with carriage returns, line feeds and tabs
    // turned into blanks. False when it cannot be had. `key` receives the
    // name that tells one sheet from another (its URL, or its canonical path).
    static bool ReadSheetFile(TeskContext* context, const char* name, QByteArray* bytes, QString* key);

private:
    struct ParseChain
    {
        std::vector<QString> visited;
        int depth = 0;
    };
    static int ParseText(TeskContext* context, HtmlData* data, const QByteArray& text, ParseChain& chain);
    static int Import(TeskContext* context, HtmlData* data, const char* importText, ParseChain& chain);
    static int MediaBlock(TeskContext* context, HtmlData* data, const char* text, int at, int length,
                          ParseChain& chain);
    static StyleRule* GrowRuleTable(TeskContext* context);
};

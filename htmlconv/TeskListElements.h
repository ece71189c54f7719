#pragma once

struct HtmlData;
struct HtmlGroup;
struct TeskContext;

// Lists: ol, ul, menu, dir and dl with their items li, dt and dd; the list
// state kept in the levels, the indents of items, and the editor's list
// definitions of numbered and bulleted lists.
class TeskListElements
{
public:
    // List types (bits 3-5 of the paragraph kind word).
    static constexpr int Ordered = 1;
    static constexpr int Bulleted = 2;
    static constexpr int Menu = 3;
    static constexpr int Directory = 4;
    static constexpr int Definition = 5;
    static constexpr int MaxLevel = 7;
    // Numbering codes.
    static constexpr int Decimal = 0;
    static constexpr int UpperRoman = 1;
    static constexpr int LowerRoman = 2;
    static constexpr int UpperLetter = 3;
    static constexpr int LowerLetter = 4;
    static constexpr int LeadingZero = 22;
    static constexpr int Bullet = 23;
    static constexpr int NoNumber = 255;

    static int Process(TeskContext* context, HtmlData& data);
    // The numbering code of an ol type attribute (compared with case), -1 for none.
    static int NumberingOfType(const char* type);
    // The numbering code of a list-style-type of an ol.
    static int NumberingOfStyle(const char* value);

private:
    static int OpenList(TeskContext* context, HtmlData& data, int type);
    static int CloseList(TeskContext* context, HtmlData& data);
    static int ListItem(TeskContext* context, HtmlData& data);
    static int DefinitionItem(TeskContext* context, HtmlData& data, bool term);
    static void TakeNumberFormat(TeskContext* context, HtmlData& data, const HtmlGroup& level);
    static void NumberStyle(TeskContext* context, HtmlData& data, const char* style);
};

#pragma once

// The tokens of the expression language as the scanner hands them to the
// grammar: their codes, their values and their locations in the text.

#include <QByteArray>
#include <QUuid>
#include <QtGlobal>

struct CalcSymbol;

namespace CalcToken {
enum Code : int
{
    EndOfInput = 0,
    Lexeme = 258, // every token in tokenize mode
    Number = 259,
    Degrees = 260,
    Superscript = 261,
    Infinity = 262,
    Name = 263,
    BuiltinFunction = 264,
    UserFunction = 265,
    Column = 266,
    LeftParenthesis = 267,
    RightParenthesis = 268,
    OpenBracket = 269,  // recorded for a "[" that opens no column name
    CloseBracket = 270, // recorded for a "]" that closes none
    LeftBrace = 271,
    RightBrace = 272,
    NewLine = 273,
    If = 274, // no text produces the branch tokens
    Then = 275,
    Else = 276,
    RelationalOperator = 279,
    Assign = 280,
    Minus = 281,
    Plus = 282,
    Divide = 284,
    Times = 285,
    UnaryPlus = 286,
    UnaryMinus = 287,
    Caret = 288,
    Comma = 289,
    Semicolon = 290,
    RangeDots = 291,
    Reals = 292
};
} // namespace CalcToken

// A location in the text: lines and columns counted from 1, columns in bytes;
// the end column is one past the last byte.
struct CalcLocation
{
    int beginLine = 1;
    int beginColumn = 1;
    int endLine = 1;
    int endColumn = 1;
};

// Bytes of a token's text; they stay valid until the parse ends.
struct CalcTokenText
{
    const char* data;
    int size;
};

// A bracketed column name as the parser resolved it: its data-source symbol (null
// when unresolved, the text then kept), the unit code it names (-1 for none) and
// the data set of a run it names (null for the current run).
struct CalcColumnRecord
{
    CalcSymbol* symbol = nullptr;
    qint32 unitCode = -1;
    QUuid identity;
    QByteArray text;
};

// The value of one token: the text of literals, the symbol of names and
// functions, the column record of a column name, the node type of a comparison.
struct CalcTokenValue
{
    CalcTokenText text = {nullptr, 0};
    CalcSymbol* symbol = nullptr;
    CalcColumnRecord* column = nullptr;
    qint32 relation = 0;
};

// One token recorded in tokenize mode: its code, its text and its byte offset.
struct CalcRecordedToken
{
    int code = 0;
    QByteArray text;
    int offset = 0;
};

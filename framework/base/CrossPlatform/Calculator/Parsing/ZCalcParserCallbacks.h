#pragma once

#include "Calculator/Parsing/CalcTokens.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>

struct CalcColumnRecord;
struct CalcNode;
struct CalcSymbol;
struct CalcSymbolCell;
class ZCalcParser;

// What the scanner and the grammar call back into while a parser runs: the
// tokens noted and recorded, the scanner's and the grammar's errors with
// their spans, the lookups of names, functions and columns, and the builders
// of the tree's nodes. Made over one parser for the length of a call; the
// parser's callbacks of the same names come here, and everything they make or
// record is the parser's (its node and symbol pools, its tokens, its check
// record).
class ZCalcParserCallbacks
{
public:
    explicit ZCalcParserCallbacks(ZCalcParser& parser) : m_parser(parser) {}
    ZCalcParserCallbacks(const ZCalcParserCallbacks&) = delete;
    ZCalcParserCallbacks& operator=(const ZCalcParserCallbacks&) = delete;

    // ---- the scanner's tokens and errors ----
    int NoteToken(bool prefixFlag, int token);
    void CloseParenthesis(const CalcLocation& location);
    void ScannerError(int code, const QByteArray& text, const CalcLocation& location);
    void RecordErrorToken(int code, const QByteArray& text, const CalcLocation& location, int offset);
    void RecordToken(int code, const QByteArray& text, int offset);
    void SetErrorSpan(const CalcLocation& location);
    void ReportSyntaxError(const CalcLocation& location);
    void ReportGrammarError(const CalcLocation& location, const std::string& message);
    int NextToken(CalcTokenValue& value, CalcLocation& location);

    // ---- names and columns ----
    CalcSymbol* LookupFunction(const QByteArray& name);
    CalcSymbol* LookupOrCreateName(const QByteArray& name);
    CalcSymbol* LookupOrCreateName(const QByteArray& name, int scope, bool tryColumns);
    CalcColumnRecord* ResolveColumn(const QByteArray& text);

    // ---- the grammar's nodes ----
    CalcNode* BuildNode(qint32 type, CalcNode* left, CalcNode* right);
    CalcNode* BuildBinary(qint32 type, CalcNode* left, CalcNode* right);
    CalcNode* BuildReference(CalcSymbol* symbol);
    CalcNode* BuildColumnReference(CalcColumnRecord* column);
    CalcNode* BuildNumber(CalcTokenText text, bool degrees, bool keepDigits);
    CalcNode* BuildInfinity(CalcTokenText text);
    CalcNode* BuildParentheses(CalcNode* inner);
    CalcNode* BuildAssignment(CalcSymbol* symbol, CalcNode* expression);
    CalcNode* BuildCall(CalcSymbol* function, CalcNode* arguments);
    CalcNode* BuildFunctionDefinition(CalcSymbol* symbol, CalcSymbolCell* parameters, CalcNode* body);
    CalcNode* BuildExpressionString(const QByteArray& text);
    CalcNode* BuildBadAssignment(CalcSymbol* symbol, const QByteArray& text);
    CalcNode* BuildBranch(CalcNode* condition, CalcNode* thenBranch, CalcNode* elseBranch);
    CalcNode* BuildModelRange(CalcNode* low, CalcNode* high, CalcNode* count);
    CalcNode* BuildEmptyParameter();
    CalcSymbol* NewPlaceholderSymbol();
    CalcSymbolCell* BuildParameterCell(CalcSymbol* symbol, CalcSymbolCell* next);

private:
    ZCalcParser& m_parser;
};

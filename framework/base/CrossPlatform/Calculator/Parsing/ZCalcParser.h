#pragma once

// The parser front end through which every calculator expression is parsed. It
// owns the parse options, its table of function names and the state of one
// parse: the nodes built so far, the recorded tokens, the error span and status,
// and the expression the last parse produced. It runs the scanner and the
// grammar over a text, and turns a failed parse into an expression that keeps
// the text with a precise status and span. The scanner's token actions and the
// grammar's rule actions call back into it (scanner callbacks, node builders).
//
// Names are resolved through the scopes installed with SetNameScopes; without
// them the parser keeps names in a table of its own, which lives as long as the
// parser. Threads: GUI thread only. All parse state lives in the object, so two
// parsers never share anything and a parse leaves nothing behind for the next.

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Parsing/CalcNodeList.h"
#include "Calculator/Parsing/CalcTokens.h"
#include "Calculator/Parsing/ICalcScannerCallbacks.h"
#include "Calculator/Parsing/ICalculationParser.h"
#include "Calculator/Parsing/ICalculationParserConfiguration.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <QHash>
#include <QVector>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct CalcNode;
struct CalcSymbol;
struct CalcSymbolCell;
class ICalcNameScopes;
class ICalcTreeSink;
class ZCalcExpression;
class ZCalcLocalization;
class ZCalcScanner;

// A marked span of the text: lines and byte columns counted from 0, the end
// column one past the last byte.
struct CalcErrorSpan
{
    int beginLine = 0;
    int beginColumn = 0;
    int endLine = 0;
    int endColumn = 0;
};

class ZCalcParser : public ZCalcParserLib::ICalculationParserConfiguration,
                    public ZCalcParserLib::ICalculationParser,
                    public ICalcScannerCallbacks
{
public:
    ZCalcParser();
    ~ZCalcParser() override;
    ZCalcParser(const ZCalcParser&) = delete;
    ZCalcParser& operator=(const ZCalcParser&) = delete;

    // ICalculationParserConfiguration
    bool GetDecimalComma() const override { return m_usesDC; }
    void SetDecimalComma(bool decimalComma) override { m_usesDC = decimalComma; }
    bool GetUsesDeg() const override { return m_usesDeg; }
    void SetUsesDeg(bool usesDeg) override { m_usesDeg = usesDeg; }
    bool GetUsesTM() const override { return m_usesTM; }
    void SetUsesTM(bool usesTM) override { m_usesTM = usesTM; }
    void GetOptions(CalcExpressionOptions& options) const override;
    void SetFourthOption(bool option) override { m_fourthOption = option; }
    bool GetFourthOption() const override { return m_fourthOption; }

    // ICalculationParser
    bool AddFunction(const QByteArray& name, qint32 functionId, qint32 argumentCount,
                     quint16 languageId) override;
    CalcSymbol* FindDataSourceSymbol(const QByteArray& name) override;
    void Reset() override;
    int Parse(const QString& text, bool keepTarget) override;
    int Parse(const QByteArray& text, bool keepTarget) override;
    bool SplitAssignmentText(QString& text, QString& name, int& kind) override;
    void CommitPrivateTarget(bool copyValue) override;
    bool DefineEmptyName(const QByteArray& name, bool flag) override;
    bool GetUndefinedSymbols(QStringList& names) const override;
    bool IsUndefinedSymbol(const CalcSymbol* symbol) const override;
    bool RewriteNegCalls() override;
    int GetCurrentScope() const override { return m_currentScope; }
    void SetCurrentScope(int scope) override { m_currentScope = scope; }
    int GetRootType() const override;
    void GetCheckRecord(CalcCheckResult& record) const override;
    CalcSymbol* GetAssignedSymbol(bool wantSource) const override;
    bool GetAssignedEUID(QUuid& identity, bool& valueSet) const override;
    bool RetargetAssignment(const QByteArray& name, int scope) override;
    int GetStatus() const override;
    int GetResultKind() const override;
    void GetCheckRecordOfParser(CalcCheckResult& record) const override { record = m_check; }

    // Names and functions.
    void SetNameScopes(ICalcNameScopes* scopes) { m_scopes = scopes; }
    ICalcNameScopes* GetNameScopes() const { return m_scopes; }
    // Enters the built-in names (localised where the language sets a name) with
    // their ASCII lower-case forms.
    void RegisterBuiltInFunctions(const ZCalcLocalization& localization);
    // Removes the function entry of the name when it carries the id.
    bool RemoveFunction(const QByteArray& name, qint32 functionId);
    // A disabled function is not found by name ("neg", which the manager hides).
    void SetFunctionDisabled(qint32 functionId, bool disabled);
    const CalcSymbolTable& GetFunctionTable() const { return m_functions; }

    // The expression of the last parse, owned by the parser until taken.
    ZCalcExpression* GetCurrentExpression() const { return m_expression; }
    ZCalcExpression* TakeCurrentExpression();
    // Where the first error of the last parse lies.
    const CalcErrorSpan& GetErrorSpan() const { return m_errorSpan; }
    // Splits the text into tokens without building a tree (tokenize mode); the
    // tokens carry their byte offsets in the text.
    void Tokenize(const QByteArray& text);
    const std::vector<CalcRecordedToken>& GetTokens() const { return m_tokens; }
    // For a symbol named after a spelled-out Greek letter, the name as written.
    const QHash<const CalcSymbol*, QByteArray>& GetNamesAsWritten() const { return m_namesAsWritten; }
    // Emits the current tree into the sink (the test view); false without one.
    bool DumpTree(ICalcTreeSink& sink) const;
    // At most this many nodes per parse (negative: no limit); more fails the parse.
    void SetNodeAllocationLimit(qint64 limit) { m_nodes.SetAllocationLimit(limit); }

    // The symbol of a name: a spelled-out Greek letter becomes the letter, other
    // names are normalised (quotes, subscripts); then the scope chain from the
    // scope, the constant and column sources, and finally a new symbol in the
    // scope. Null when the scope cannot hold one.
    CalcSymbol* LookupOrCreateName(const QByteArray& name, int scope, bool tryColumns);

    // ICalcScannerCallbacks
    bool UsesDecimalComma() const override { return m_usesDC; }
    int NoteToken(bool prefixFlag, int token) override;
    bool GetPrefixFlag() const override { return m_prefixFlag; }
    bool InRangeCount() const override { return m_prefixFlag && m_rangeState == 3; }
    void OpenParenthesis() override { ++m_parenDepth; }
    void CloseParenthesis(const CalcLocation& location) override;
    void ScannerError(int code, const QByteArray& text, const CalcLocation& location) override;
    void RecordErrorToken(int code, const QByteArray& text, const CalcLocation& location,
                          int offset) override;
    void RecordToken(int code, const QByteArray& text, int offset) override;
    void SetErrorSpan(const CalcLocation& location) override;
    CalcSymbol* LookupFunction(const QByteArray& name) override;
    CalcSymbol* LookupOrCreateName(const QByteArray& name) override;
    CalcColumnRecord* ResolveColumn(const QByteArray& text) override;

    // Node builders of the grammar; every node goes into the node list of the parse.
    CalcNode* BuildNode(qint32 type, CalcNode* left, CalcNode* right);
    CalcNode* BuildBinary(qint32 type, CalcNode* left, CalcNode* right);
    CalcNode* BuildReference(CalcSymbol* symbol);
    CalcNode* BuildColumnReference(CalcColumnRecord* column);
    CalcNode* BuildNumber(CalcTokenText text, bool degrees = false, bool keepDigits = false);
    // The Number of a superscript exponent (its ASCII form, digits kept).
    CalcNode* BuildExponent(CalcTokenText text) { return BuildNumber(text, false, true); }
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

    // Grammar hooks.
    int NextToken(CalcTokenValue& value, CalcLocation& location);
    void ReportGrammarError(const CalcLocation& location, const std::string& message);
    void StatementDone(CalcNode* root);
    // Records the first syntax error of the parse (status 3, its span).
    void ReportSyntaxError(const CalcLocation& location);

private:
    friend class ZCalcParserCallbacks;

    // Forgets the last parse; the token list only with clearTokens.
    void ResetParse(bool clearTokens);
    int ParseFromString(const QByteArray& text, bool keepTarget);
    // Runs the scanner and the grammar over the text (a line break is appended);
    // true when the grammar accepted it.
    bool RunGrammar(const QByteArray& text);
    void Recover(const QByteArray& text);
    void BuildExpression(CalcNode* root, quint32 flags);
    void SetCurrentExpression(ZCalcExpression* expression);
    void OutOfMemory();
    CalcSymbol* FindOrCreateInScope(const QByteArray& name, int scope);
    void SetStatusText(const QByteArray& text);

    // Options.
    bool m_usesDeg = false;
    bool m_usesDC = false;
    bool m_usesTM = false;
    bool m_fourthOption = true;

    // State of one parse.
    bool m_errorReported = false;
    bool m_keepTarget = false;
    quint8 m_checkPassed = 0;
    CalcCheckResult m_check;
    ZCalcExpression* m_expression = nullptr;
    bool m_ownsExpression = true;
    CalcSymbol* m_assignedUndefined = nullptr;
    std::unique_ptr<CalcSymbol> m_privateTarget;
    CalcSymbol* m_privateTargetSource = nullptr;
    int m_parenDepth = 0;
    int m_badCharacterSize = 0;
    CalcErrorSpan m_errorSpan;
    CalcPointerList<CalcSymbol> m_undefined;
    CalcNodeList m_nodes;
    std::vector<CalcRecordedToken> m_tokens;
    bool m_prefixFlag = true;
    int m_rangeState = 0;
    QHash<const CalcSymbol*, QByteArray> m_namesAsWritten;

    // What the scanner and the grammar hand around during one run, kept until it ends.
    ZCalcScanner* m_scanner = nullptr;
    std::deque<CalcColumnRecord> m_columns;
    std::deque<CalcSymbolCell> m_cells;
    std::vector<std::unique_ptr<CalcSymbol>> m_placeholders;

    // Names.
    ICalcNameScopes* m_scopes = nullptr;
    CalcSymbolTable m_functions;
    CalcSymbolTable m_ownNames;
    int m_currentScope = 2;
    QVector<qint32> m_disabled;
};

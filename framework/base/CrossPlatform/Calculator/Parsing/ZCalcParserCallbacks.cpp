/*
 * Turns what the scanner and the grammar find into parser state and tree nodes. Results are
 * written through the parser reference, so the object holds no state of its own. During scanning,
 * names and columns become symbols and records, which the builders later hang into nodes from the
 * parser's pool. Errors meet in ReportSyntaxError, where the first one fixes span and status. A
 * caller wanting a more exact status checks m_errorReported first, reports, then overwrites the
 * status. BuildExpressionString reads the span the scan left behind, so its result depends on when
 * it is called.
 */
#include "Calculator/Parsing/ZCalcParserCallbacks.h"

#include "Calculator/Parsing/CalcCharacters.h"
#include "Calculator/Parsing/CalcNumberText.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Parsing/ZCalcScanner.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Texts/CalcColumnText.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeDebug.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"

#include <QString>
#include <new>

namespace {

using namespace CalcNodeType;

// An owned copy of the text for a node; memory failures fail the parse.
char* NodeText(const QByteArray& text)
{
    char* copy = CopyCalcText(text.constData(), text.size());
    if (copy == nullptr)
        throw std::bad_alloc();
    return copy;
}

// Takes ownership of the text and returns its replacement: "2" becomes "-2", and null counts as
// empty and gives "-". The caller must store the result over the pointer it passed, which has been
// freed by then.
char* PrependMinus(char* text)
{
    const QByteArray negated = QByteArray("-") + (text ? text : "");
    char* copy = NodeText(negated);
    // Freed only once the copy exists, so if the allocation throws, the node still holds a valid
    // text.
    FreeCalcText(text);
    return copy;
}

} // namespace

// Keeps two pieces of context and hands the token back unchanged, so the scanner can return the
// call's result directly. The flag tells the scanner whether a minus coming next is a prefix sign.
int ZCalcParserCallbacks::NoteToken(bool prefixFlag, int token)
{
    m_parser.m_prefixFlag = prefixFlag;
    // Follows a model range through its punctuation: in "{ a .. b ; n }" the state goes 0, 1, 2, 3
    // and back to 0. A token that is not the next one expected leaves the state as it is.
    if (token == CalcToken::LeftBrace && m_parser.m_rangeState == 0)
        m_parser.m_rangeState = 1;
    else if (token == CalcToken::RangeDots && m_parser.m_rangeState == 1)
        m_parser.m_rangeState = 2;
    else if (token == CalcToken::Semicolon && m_parser.m_rangeState == 2)
        m_parser.m_rangeState = 3;
    else if (token == CalcToken::RightBrace && m_parser.m_rangeState == 3)
        m_parser.m_rangeState = 0;
    return token;
}

// Counts one level down and reports a parenthesis that closes nothing: from depth 0, a ")" leads
// to -1. The depth is lowered even after an earlier error, but the report is then left out.
void ZCalcParserCallbacks::CloseParenthesis(const CalcLocation& location)
{
    --m_parser.m_parenDepth;
    if (m_parser.m_parenDepth < 0 && !m_parser.m_errorReported) {
        ReportSyntaxError(location);
        // Must follow the report, which writes the plain syntax error into the same field.
        m_parser.m_check.status = CalcStatus::UnopenedParenthesis;
    }
}

void ZCalcParserCallbacks::ScannerError(int code, const QByteArray& text, const CalcLocation& location)
{
    // The first error of a parse decides its status and span.
    if (m_parser.m_errorReported)
        return;
    // A bracket reaches this point as a bad character only when no column could be matched from
    // it, so it gets a status that names the bracket.
    if (code == CalcStatus::BadCharacter && text == "[")
        code = CalcStatus::UnclosedBracket;
    else if (code == CalcStatus::BadCharacter && text == "]")
        code = CalcStatus::UnopenedBracket;
    ReportSyntaxError(location);
    m_parser.m_check.status = code;
    if (code == CalcStatus::BadCharacter) {
        // Counted in bytes of the UTF-8 text, so a character outside ASCII gives more than 1.
        m_parser.m_badCharacterSize = text.size();
        m_parser.SetStatusText(text);
    } else if (code == CalcStatus::UnresolvedName) {
        m_parser.SetStatusText(text);
    }
}

// Reports the error and also records the text as a token. The two are independent: after a first
// error the report is ignored, yet the token is still appended, so the token list goes on past
// errors.
void ZCalcParserCallbacks::RecordErrorToken(int code, const QByteArray& text, const CalcLocation& location,
                                            int offset)
{
    ScannerError(code, text, location);
    int recorded = CalcToken::Lexeme;
    if (code == CalcStatus::BadCharacter && text == "[")
        recorded = CalcToken::OpenBracket;
    else if (code == CalcStatus::BadCharacter && text == "]")
        recorded = CalcToken::CloseBracket;
    RecordToken(recorded, text, offset);
}

// Appends in scanning order; the offset is the byte position of the token in the scanned text.
void ZCalcParserCallbacks::RecordToken(int code, const QByteArray& text, int offset)
{
    m_parser.m_tokens.push_back({code, text, offset});
}

// Moves the span along with the tokens being scanned until an error freezes it, so an error found
// later without a location of its own can still point near the last operand.
void ZCalcParserCallbacks::SetErrorSpan(const CalcLocation& location)
{
    if (m_parser.m_errorReported)
        return;
    // Locations count from 1 and the span from 0. The end stays exclusive: a token of two bytes at
    // column 3 has the location 3 to 5 and the span 2 to 4.
    m_parser.m_errorSpan = {location.beginLine - 1, location.beginColumn - 1, location.endLine - 1,
                            location.endColumn - 1};
}

// Span and status belong to the first error, while the failed check and the zero value are set
// again on each call, so a value computed in between cannot survive an error.
void ZCalcParserCallbacks::ReportSyntaxError(const CalcLocation& location)
{
    if (!m_parser.m_errorReported) {
        m_parser.m_errorSpan = {location.beginLine - 1, location.beginColumn - 1, location.endLine - 1,
                                location.endColumn - 1};
        m_parser.m_errorReported = true;
        m_parser.m_check.status = CalcStatus::SyntaxError;
    }
    m_parser.m_checkPassed = 0;
    m_parser.m_check.value = 0.0;
    CalcDebugPrint(1,
                   QStringLiteral("Detected error between %1,%2 and %3,%4")
                       .arg(location.beginLine)
                       .arg(location.beginColumn)
                       .arg(location.endLine)
                       .arg(location.endColumn),
                   m_parser.m_scanner ? m_parser.m_scanner->GetLineNumber() : 0);
}

// The printed message shows the last column included rather than the one after it, with 1 as the
// lowest. The span that is stored comes from the location as passed.
void ZCalcParserCallbacks::ReportGrammarError(const CalcLocation& location, const std::string& message)
{
    CalcDebugPrint(0,
                   QStringLiteral("error at %1.%2-%3.%4: %5")
                       .arg(location.beginLine)
                       .arg(location.beginColumn)
                       .arg(location.endLine)
                       .arg(qMax(1, location.endColumn - 1))
                       .arg(QString::fromStdString(message)),
                   0);
    ReportSyntaxError(location);
}

// A parser without a scanner behaves as if its text were empty.
int ZCalcParserCallbacks::NextToken(CalcTokenValue& value, CalcLocation& location)
{
    return m_parser.m_scanner ? m_parser.m_scanner->Next(value, location) : CalcToken::EndOfInput;
}

// Tries the name as written, then in lower case, then among the user functions in scope. A null
// result is no error: the scanner goes on to treat the text as an ordinary name.
CalcSymbol* ZCalcParserCallbacks::LookupFunction(const QByteArray& name)
{
    CalcSymbol* symbol = m_parser.m_functions.Find(name);
    if (symbol == nullptr) {
        const QByteArray lower = CalcCharacters::AsciiLower(name);
        // The comparison saves a second search when lowering changed nothing, since that search
        // has just failed.
        if (const CalcSymbol* function = lower != name ? m_parser.m_functions.Find(lower) : nullptr) {
            // The spelling as written becomes an entry of its own ("SIN" for sin).
            symbol = m_parser.m_functions.Lookup(name, true);
            if (symbol == nullptr)
                throw std::bad_alloc();
            // The copied fields make the new entry equivalent to the function, so the next search
            // for this spelling succeeds at once.
            symbol->kind = function->kind;
            symbol->scope = function->scope;
            symbol->functionId = function->functionId;
            symbol->argumentCount = function->argumentCount;
            symbol->languageId = function->languageId;
        }
    }
    if (symbol == nullptr && m_parser.m_scopes) {
        CalcSymbol* found = m_parser.m_scopes->FindSymbol(name, m_parser.m_currentScope);
        if (found && found->kind == CalcSymbolKind::UserFunction)
            symbol = found;
    }
    // Tested last and by function id, so other spellings of a disabled function are refused as
    // well.
    if (symbol && symbol->kind == CalcSymbolKind::BuiltinFunction &&
        m_parser.m_disabled.contains(symbol->functionId))
        return nullptr;
    return symbol;
}

CalcSymbol* ZCalcParserCallbacks::LookupOrCreateName(const QByteArray& name)
{
    return LookupOrCreateName(name, m_parser.m_currentScope, true);
}

// Finds the symbol for a name or creates it, after bringing the name to its lookup form. Existing
// symbols are searched first and creation comes last; otherwise a constant or column of that name
// would be hidden by a new symbol. Null means that no symbol could be had, which the scanner
// reports as an error.
CalcSymbol* ZCalcParserCallbacks::LookupOrCreateName(const QByteArray& name, int scope, bool tryColumns)
{
    QByteArray lookupName = name;
    int quoting = 0;
    const QByteArray letter = ZCalcFunctionTable::GreekLetter(name);
    const bool greek = !letter.isEmpty();
    if (greek) {
        lookupName = letter;
    } else {
        QByteArray normalised;
        if (NormaliseName(name, normalised, quoting, &m_parser.m_functions))
            lookupName = normalised;
    }

    CalcSymbol* symbol = nullptr;
    if (m_parser.m_scopes == nullptr) {
        symbol = m_parser.m_ownNames.Lookup(lookupName, true);
    } else {
        symbol = m_parser.m_scopes->FindSymbol(lookupName, scope);
        // The fallback depends on the scope: 3 looks into 2 as well, while 0 to 2 look among the
        // constants and then, if the caller allows it, the columns. Other scopes have no fallback.
        if (symbol == nullptr && scope == 3) {
            symbol = m_parser.m_scopes->FindSymbolInScope(lookupName, 2);
        } else if (symbol == nullptr && scope >= 0 && scope <= 2) {
            symbol = m_parser.m_scopes->FindConstantSymbol(lookupName);
            if (symbol == nullptr && tryColumns)
                symbol = m_parser.m_scopes->FindColumnSymbol(lookupName);
        }
        if (symbol == nullptr)
            symbol = m_parser.m_scopes->FindOrCreateSymbol(lookupName, scope);
    }
    if (symbol == nullptr)
        return nullptr;
    // The symbol is stored under the letter, so the spelling the user typed is kept beside it.
    if (greek)
        m_parser.m_namesAsWritten.insert(symbol, name);
    // Written on each lookup, so a symbol used several times carries the quoting of its latest
    // use.
    symbol->quoted = greek ? 0 : quoting;
    return symbol;
}

// Appends a record for the column and fills in what can be resolved. An unknown column still
// yields a record, with its text but no symbol, and BuildColumnReference then keeps the text in
// the tree. The result points into m_columns, so that element must stay in place while the grammar
// uses it.
CalcColumnRecord* ZCalcParserCallbacks::ResolveColumn(const QByteArray& text)
{
    m_parser.m_columns.emplace_back();
    CalcColumnRecord& record = m_parser.m_columns.back();
    record.text = text;
    if (m_parser.m_scopes == nullptr || text.isEmpty())
        return &record;

    CalcSymbol* symbol = nullptr;
    qint32 unit = -1;
    bool unitGiven = false;
    QUuid identity;
    if (!CalcColumnText::IsEncoded(text)) {
        // The whole text is tried before it is split, so a column whose own name looks like a name
        // with a unit is found under its full name.
        symbol = m_parser.m_scopes->FindDataSourceSymbol(text);
        if (symbol == nullptr) {
            CalcColumnText::Parts parts;
            const auto isSourceName = [this](const QByteArray& name) {
                return m_parser.m_scopes->FindDataSourceSymbol(name) != nullptr;
            };
            if (CalcColumnText::Split(text, parts, isSourceName)) {
                if (CalcSymbol* named = m_parser.m_scopes->FindDataSourceSymbol(parts.name)) {
                    symbol = named;
                    if (parts.hasUnit) {
                        unit = m_parser.m_scopes->FindUnitCode(named, parts.unit);
                        // Set whatever code the search returns, so a unit that was written is not
                        // replaced by the default below.
                        unitGiven = true;
                    }
                    if (parts.hasRun)
                        identity = m_parser.m_scopes->FindDataSetIdentity(named, parts.run);
                }
            }
        }
    } else {
        CalcColumnText::Encoded encoded;
        if (CalcColumnText::ReadEncoded(text, encoded) && !encoded.source.isNull()) {
            symbol = m_parser.m_scopes->FindSourceSymbolByEuid(encoded.source);
            // A stored unit code takes precedence over a unit name; the name is looked up only
            // when the code is -1.
            if (symbol && encoded.unitCode != -1) {
                unit = encoded.unitCode;
                unitGiven = true;
            } else if (symbol && !encoded.unitName.isEmpty()) {
                unit = m_parser.m_scopes->FindUnitCode(symbol, encoded.unitName);
                unitGiven = true;
            }
            identity = encoded.dataSet;
        }
    }
    if (symbol == nullptr && m_parser.m_currentScope == 5)
        symbol = m_parser.m_scopes->FindSymbol(text.mid(1, text.size() - 2), 5);
    if (symbol) {
        record.symbol = symbol;
        record.unitCode = unitGiven ? unit : m_parser.m_scopes->GetDefaultUnit(symbol);
        record.identity = identity;
    }
    return &record;
}

// Builds a general node, folding a minus into a literal and filling empty arguments on the way.
// After a fold the existing left node is returned, so callers must use the result and not assume a
// new node.
CalcNode* ZCalcParserCallbacks::BuildNode(qint32 type, CalcNode* left, CalcNode* right)
{
    if (type == UnaryMinus && left && right == nullptr) {
        // The negative-number fold: -2 is the number -2, -2 * x is (-2) * x.
        CalcNode* number = nullptr;
        // A zero or an already negative literal fails this test, and its minus becomes a node of
        // its own.
        if (IsNumberType(left->type) && left->left.number > 0.0)
            number = left;
        else if (IsArithmeticOperatorType(left->type) && left->left.node &&
                 IsNumberType(left->left.node->type))
            number = left->left.node;
        if (number) {
            // Value and text change together, so that 2 with the text "2" becomes -2 with the text
            // "-2".
            number->left.number *= -1.0;
            number->right.text = PrependMinus(number->right.text);
            return left;
        }
        // A sign of 0 means that none was written and counts as positive here.
        if (left->type == Infinity && left->left.sign >= 0) {
            left->left.sign = -1;
            left->right.text = PrependMinus(left->right.text);
            return left;
        }
    }
    // Gives an argument list two real children, so code walking it finds an EmptyParameter node
    // where an argument was left out.
    if (type == ArgumentList) {
        if (left == nullptr)
            left = BuildEmptyParameter();
        if (right == nullptr)
            right = BuildEmptyParameter();
    }
    return BuildBinary(type, left, right);
}

CalcNode* ZCalcParserCallbacks::BuildBinary(qint32 type, CalcNode* left, CalcNode* right)
{
    CalcNode* node = NewCalcNode(type, &m_parser.m_nodes);
    node->left.node = left;
    node->right.node = right;
    return node;
}

// Notes symbols that are still undefined at this moment, so the parser knows which names lack a
// definition. BuildParameterCell takes a symbol off that list again when it proves to be a
// parameter.
CalcNode* ZCalcParserCallbacks::BuildReference(CalcSymbol* symbol)
{
    CalcNode* node = NewCalcNode(Reference, &m_parser.m_nodes);
    node->left.symbol = symbol;
    if (symbol && symbol->kind == CalcSymbolKind::Undefined)
        m_parser.m_undefined.Append(symbol);
    return node;
}

// Builds a chain hanging on the right side: the reference, then a unit selector, then a data group
// selector. The last two appear only when the record calls for them.
CalcNode* ZCalcParserCallbacks::BuildColumnReference(CalcColumnRecord* column)
{
    if (column == nullptr)
        return NewCalcNode(UnresolvedColumn, &m_parser.m_nodes);
    if (column->symbol == nullptr) {
        CalcNode* node = NewCalcNode(Reference, &m_parser.m_nodes);
        node->right.text = NodeText(column->text);
        return node;
    }
    CalcNode* node = BuildReference(column->symbol);
    // A data set needs the unit selector too, as the link that carries its group, so the selector
    // may hold the unit code -1.
    if (column->unitCode != -1 || !column->identity.isNull()) {
        CalcNode* unit = NewCalcNode(UnitSelector, &m_parser.m_nodes);
        unit->left.integer = column->unitCode;
        node->right.node = unit;
        qint32 group = 0;
        qint32 number = 0;
        if (m_parser.m_scopes && !column->identity.isNull() &&
            m_parser.m_scopes->FindColumn(column->symbol->euid, column->identity, group, number)) {
            CalcNode* dataGroup = NewCalcNode(DataGroupSelector, &m_parser.m_nodes);
            dataGroup->left.integer = group;
            dataGroup->right.integer = number;
            unit->right.node = dataGroup;
        }
    }
    return node;
}

// Keeps the value beside a text for display, which is either the digits as typed or a reformatted
// version. The token text comes with a length and need not end in a zero byte, so the size has to
// go along.
CalcNode* ZCalcParserCallbacks::BuildNumber(CalcTokenText text, bool degrees, bool keepDigits)
{
    CalcNode* node = NewCalcNode(degrees ? DegreesNumber : Number, &m_parser.m_nodes);
    node->left.number = CalcNumberText::ToValue(text.data, text.size, m_parser.m_usesDC);
    if (keepDigits || CalcNumberText::KeepsLiteralAsTyped()) {
        node->right.text = CopyCalcText(text.data, text.size);
        if (node->right.text == nullptr)
            throw std::bad_alloc();
    } else {
        node->right.text = NodeText(CalcNumberText::DisplayText(QByteArray(text.data, text.size), false));
    }
    return node;
}

// The scanner's infinity token has no sign in it, so it gives the sign 0; a minus in front is
// folded in later by BuildNode.
CalcNode* ZCalcParserCallbacks::BuildInfinity(CalcTokenText text)
{
    CalcNode* node = NewCalcNode(Infinity, &m_parser.m_nodes);
    const QByteArray written(text.data ? text.data : "", text.data ? text.size : 0);
    node->left.sign = written.startsWith('-') ? qint8(-1) : (written.startsWith('+') ? qint8(1) : qint8(0));
    node->right.text = NodeText(written);
    return node;
}

CalcNode* ZCalcParserCallbacks::BuildParentheses(CalcNode* inner)
{
    CalcNode* node = NewCalcNode(Parentheses, &m_parser.m_nodes);
    node->left.node = inner;
    node->right.integer = 1;
    return node;
}

// An undefined target is remembered on its own and not added to the undefined names, since it is
// being given a value here. A later assignment replaces the one remembered.
CalcNode* ZCalcParserCallbacks::BuildAssignment(CalcSymbol* symbol, CalcNode* expression)
{
    CalcNode* node = NewCalcNode(Assignment, &m_parser.m_nodes);
    node->left.symbol = symbol;
    node->right.node = expression;
    if (symbol && symbol->kind == CalcSymbolKind::Undefined)
        m_parser.m_assignedUndefined = symbol;
    return node;
}

// Whatever is not a built-in function, null included, becomes a user call.
CalcNode* ZCalcParserCallbacks::BuildCall(CalcSymbol* function, CalcNode* arguments)
{
    const bool builtin = function && function->kind == CalcSymbolKind::BuiltinFunction;
    CalcNode* node = NewCalcNode(builtin ? BuiltinCall : UserCall, &m_parser.m_nodes);
    node->left.symbol = function;
    node->right.node = arguments;
    return node;
}

CalcNode* ZCalcParserCallbacks::BuildFunctionDefinition(CalcSymbol* symbol, CalcSymbolCell* parameters,
                                                        CalcNode* body)
{
    // User functions cannot be defined by text.
    Q_UNUSED(parameters);
    Q_UNUSED(body);
    CalcLocation location;
    location.endColumn = 2;
    // Reported before the node is built, because the node takes its position from the error span.
    // After an earlier error the span is still that error's.
    ReportSyntaxError(location);
    return BuildBadAssignment(symbol, QByteArray());
}

// Keeps an expression as plain text together with where it stood: the start column goes to the
// right side and the width into a spare count.
CalcNode* ZCalcParserCallbacks::BuildExpressionString(const QByteArray& text)
{
    CalcNode* node = NewCalcNode(ExpressionString, &m_parser.m_nodes);
    node->left.text = NodeText(text);
    node->right.integer = m_parser.m_errorSpan.beginColumn;
    // The width has to fit one byte: 300 is stored as 255 instead of wrapping to 44, and a span
    // ending on a later line at a smaller column gives 0 instead of a negative width.
    node->wsCount[3] =
        quint8(qBound(0, m_parser.m_errorSpan.endColumn - m_parser.m_errorSpan.beginColumn, 255));
    return node;
}

CalcNode* ZCalcParserCallbacks::BuildBadAssignment(CalcSymbol* symbol, const QByteArray& text)
{
    CalcNode* right = BuildExpressionString(text);
    CalcNode* node = NewCalcNode(BadAssignment, &m_parser.m_nodes);
    node->left.symbol = symbol;
    node->right.node = right;
    return node;
}

// Three parts have to fit nodes with two children, so with an else branch the right child is a
// BranchThenElse pair; without one it is the then branch itself.
CalcNode* ZCalcParserCallbacks::BuildBranch(CalcNode* condition, CalcNode* thenBranch, CalcNode* elseBranch)
{
    if (elseBranch == nullptr)
        return BuildBinary(BranchIfThen, condition, thenBranch);
    return BuildBinary(BranchIfThenElse, condition, BuildBinary(BranchThenElse, thenBranch, elseBranch));
}

// Nests the limits in a ValueRange on the left and puts the count on the right.
CalcNode* ZCalcParserCallbacks::BuildModelRange(CalcNode* low, CalcNode* high, CalcNode* count)
{
    return BuildBinary(ModelRange, BuildBinary(ValueRange, low, high), count);
}

CalcNode* ZCalcParserCallbacks::BuildEmptyParameter()
{
    return NewCalcNode(EmptyParameter, &m_parser.m_nodes);
}

// Each call makes a separate symbol. It is held by pointer, so its address stays good while the
// list grows.
CalcSymbol* ZCalcParserCallbacks::NewPlaceholderSymbol()
{
    m_parser.m_placeholders.push_back(std::make_unique<CalcSymbol>(QByteArrayLiteral("~empty~")));
    return m_parser.m_placeholders.back().get();
}

// Puts a symbol in front of an existing parameter list. Cells link to each other by address, so
// m_cells must not move its elements when it grows.
CalcSymbolCell* ZCalcParserCallbacks::BuildParameterCell(CalcSymbol* symbol, CalcSymbolCell* next)
{
    m_parser.m_cells.push_back({symbol, next});
    if (symbol && symbol->kind == CalcSymbolKind::Undefined) {
        // From here on BuildReference no longer sees the symbol as undefined; references made
        // earlier are cleared by the removal.
        symbol->kind = CalcSymbolKind::Parameter;
        m_parser.m_undefined.Remove(symbol);
    }
    return &m_parser.m_cells.back();
}

// The parser's callbacks of the scanner and the grammar: name and column
// lookups, error records, recorded tokens and the node builders.
#include "Calculator/ZCalcParser.h"

#include "Calculator/CalcCharacters.h"
#include "Calculator/CalcColumnText.h"
#include "Calculator/CalcNode.h"
#include "Calculator/CalcNodeDebug.h"
#include "Calculator/CalcNumberText.h"
#include "Calculator/CalcSymbol.h"
#include "Calculator/ICalcNameScopes.h"
#include "Calculator/ZCalcFunctionTable.h"
#include "Calculator/ZCalcScanner.h"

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

// Takes over the text and returns its replacement, so the caller must store the result where the
// old pointer was. "2" becomes "-2", and a null text gives just the minus sign.
char* PrependMinus(char* text)
{
    const QByteArray negated = QByteArray("-") + (text ? text : "");
    char* copy = NodeText(negated);
    // Freed only after the copy has succeeded: if NodeText throws, the node still owns its old
    // text.
    FreeCalcText(text);
    return copy;
}

} // namespace

// Follows a model range by its punctuation: the left brace, the range dots, the semicolon and the
// right brace take m_rangeState from 0 through 1, 2 and 3 back to 0. A token that comes out of
// turn leaves the state alone. The token is returned unchanged, so the call can wrap the value on
// its way to the grammar.
int ZCalcParser::NoteToken(bool prefixFlag, int token)
{
    m_prefixFlag = prefixFlag;
    if (token == CalcToken::LeftBrace && m_rangeState == 0)
        m_rangeState = 1;
    else if (token == CalcToken::RangeDots && m_rangeState == 1)
        m_rangeState = 2;
    else if (token == CalcToken::Semicolon && m_rangeState == 2)
        m_rangeState = 3;
    else if (token == CalcToken::RightBrace && m_rangeState == 3)
        m_rangeState = 0;
    return token;
}

void ZCalcParser::CloseParenthesis(const CalcLocation& location)
{
    --m_parenDepth;
    // A negative depth means that more parentheses were closed than opened so far. Only the first
    // error is reported, but the depth is counted down in any case.
    if (m_parenDepth < 0 && !m_errorReported) {
        ReportSyntaxError(location);
        // Must follow ReportSyntaxError, which has just stored the general SyntaxError status.
        m_check.status = CalcStatus::UnopenedParenthesis;
    }
}

void ZCalcParser::ScannerError(int code, const QByteArray& text, const CalcLocation& location)
{
    // The first error of a parse decides its status and span.
    if (m_errorReported)
        return;
    // A lone bracket arrives as a bad character and gets a status of its own. Because code is
    // changed before the tests further down, brackets set neither m_badCharacterSize nor the
    // status text.
    if (code == CalcStatus::BadCharacter && text == "[")
        code = CalcStatus::UnclosedBracket;
    else if (code == CalcStatus::BadCharacter && text == "]")
        code = CalcStatus::UnopenedBracket;
    ReportSyntaxError(location);
    m_check.status = code;
    if (code == CalcStatus::BadCharacter) {
        m_badCharacterSize = text.size();
        SetStatusText(text);
    } else if (code == CalcStatus::UnresolvedName) {
        SetStatusText(text);
    }
}

void ZCalcParser::RecordErrorToken(int code, const QByteArray& text, const CalcLocation& location, int offset)
{
    // The token is recorded below even if this call ignores the error because an earlier one was
    // reported. ScannerError changes only its own copy of the code, so the bracket tests here
    // still see BadCharacter.
    ScannerError(code, text, location);
    int recorded = CalcToken::Lexeme;
    if (code == CalcStatus::BadCharacter && text == "[")
        recorded = CalcToken::OpenBracket;
    else if (code == CalcStatus::BadCharacter && text == "]")
        recorded = CalcToken::CloseBracket;
    RecordToken(recorded, text, offset);
}

void ZCalcParser::RecordToken(int code, const QByteArray& text, int offset)
{
    m_tokens.push_back({code, text, offset});
}

void ZCalcParser::SetErrorSpan(const CalcLocation& location)
{
    if (m_errorReported)
        return;
    m_errorSpan = {location.beginLine - 1, location.beginColumn - 1, location.endLine - 1,
                   location.endColumn - 1};
}

// Only the first call of a parse sets the span and the status, but each call resets the check
// result and writes to the log. Callers that know a more exact status store it after this call.
void ZCalcParser::ReportSyntaxError(const CalcLocation& location)
{
    if (!m_errorReported) {
        m_errorSpan = {location.beginLine - 1, location.beginColumn - 1, location.endLine - 1,
                       location.endColumn - 1};
        m_errorReported = true;
        m_check.status = CalcStatus::SyntaxError;
    }
    m_checkPassed = 0;
    m_check.value = 0.0;
    CalcDebugPrint(1,
                   QStringLiteral("Detected error between %1,%2 and %3,%4")
                       .arg(location.beginLine)
                       .arg(location.beginColumn)
                       .arg(location.endLine)
                       .arg(location.endColumn),
                   m_scanner ? m_scanner->GetLineNumber() : 0);
}

void ZCalcParser::ReportGrammarError(const CalcLocation& location, const std::string& message)
{
    // The end column of a location is one past the last character, so the message shows one less:
    // columns 3 to 5 are printed as 3-4. The lower limit of 1 keeps column 0 out of the message.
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

int ZCalcParser::NextToken(CalcTokenValue& value, CalcLocation& location)
{
    // Without a scanner the grammar sees the end of input at once.
    return m_scanner ? m_scanner->Next(value, location) : CalcToken::EndOfInput;
}

CalcSymbol* ZCalcParser::LookupFunction(const QByteArray& name)
{
    // The exact spelling is tried first, then the lower-case one, and only then the user functions
    // in the scopes. A registered function name therefore hides a user function of the same name.
    CalcSymbol* symbol = m_functions.Find(name);
    if (symbol == nullptr) {
        const QByteArray lower = CalcCharacters::AsciiLower(name);
        if (const CalcSymbol* function = lower != name ? m_functions.Find(lower) : nullptr) {
            // The spelling as written becomes an entry of its own ("SIN" for sin).
            symbol = m_functions.Lookup(name, true);
            if (symbol == nullptr)
                throw std::bad_alloc();
            // The pointer to the lower-case entry is still good after the insertion, because the
            // table holds pointers to its symbols. The copied functionId ties the new spelling to
            // the same function, and the next lookup finds it at the first try.
            symbol->kind = function->kind;
            symbol->scope = function->scope;
            symbol->functionId = function->functionId;
            symbol->argumentCount = function->argumentCount;
            symbol->languageId = function->languageId;
        }
    }
    if (symbol == nullptr && m_scopes) {
        CalcSymbol* found = m_scopes->FindSymbol(name, m_currentScope);
        if (found && found->kind == CalcSymbolKind::UserFunction)
            symbol = found;
    }
    // Tested last and by id, so it covers each spelling: with sin disabled, "SIN" is refused as
    // well. The caller gets null, just as for an unknown name.
    if (symbol && symbol->kind == CalcSymbolKind::BuiltinFunction && m_disabled.contains(symbol->functionId))
        return nullptr;
    return symbol;
}

CalcSymbol* ZCalcParser::LookupOrCreateName(const QByteArray& name)
{
    return LookupOrCreateName(name, m_currentScope, true);
}

CalcSymbol* ZCalcParser::LookupOrCreateName(const QByteArray& name, int scope, bool tryColumns)
{
    QByteArray lookupName = name;
    int quoting = 0;
    // A spelled-out Greek letter is replaced before any search, so "alpha" and the letter itself
    // lead to the same symbol. These names skip NormaliseName.
    const QByteArray letter = ZCalcFunctionTable::GreekLetter(name);
    const bool greek = !letter.isEmpty();
    if (greek) {
        lookupName = letter;
    } else {
        QByteArray normalised;
        // If NormaliseName does not accept the name, it is looked up as written.
        if (NormaliseName(name, normalised, quoting, &m_functions))
            lookupName = normalised;
    }

    CalcSymbol* symbol = nullptr;
    // Without scopes the parser uses its own table, which creates missing names; scope and
    // tryColumns then have no effect.
    if (m_scopes == nullptr) {
        symbol = m_ownNames.Lookup(lookupName, true);
    } else {
        symbol = m_scopes->FindSymbol(lookupName, scope);
        // The search widens by scope: scope 3 also looks in scope 2, and scopes 0 to 2 try the
        // constants and then, if asked, the columns. Creation has to come last, or a new symbol
        // would take the place of a constant or column with that name.
        if (symbol == nullptr && scope == 3) {
            symbol = m_scopes->FindSymbolInScope(lookupName, 2);
        } else if (symbol == nullptr && scope >= 0 && scope <= 2) {
            symbol = m_scopes->FindConstantSymbol(lookupName);
            if (symbol == nullptr && tryColumns)
                symbol = m_scopes->FindColumnSymbol(lookupName);
        }
        if (symbol == nullptr)
            symbol = m_scopes->FindOrCreateSymbol(lookupName, scope);
    }
    if (symbol == nullptr)
        return nullptr;
    // The symbol is stored under the letter, so the spelled-out form has to be remembered
    // separately.
    if (greek)
        m_namesAsWritten.insert(symbol, name);
    // Written on each lookup, also for a symbol that existed before, so it reflects the latest
    // spelling.
    symbol->quoted = greek ? 0 : quoting;
    return symbol;
}

CalcColumnRecord* ZCalcParser::ResolveColumn(const QByteArray& text)
{
    // The record is added before anything is resolved, so a text that leads nowhere still gives a
    // record with its text, which BuildColumnReference can use. The returned pointer refers into
    // m_columns, so that container must keep its elements in place as it grows.
    m_columns.emplace_back();
    CalcColumnRecord& record = m_columns.back();
    record.text = text;
    if (m_scopes == nullptr || text.isEmpty())
        return &record;

    CalcSymbol* symbol = nullptr;
    qint32 unit = -1;
    bool unitGiven = false;
    QUuid identity;
    if (!CalcColumnText::IsEncoded(text)) {
        // The whole text is tried as a source name first, so a source whose name happens to look
        // like a name with a unit is found before Split takes it apart.
        symbol = m_scopes->FindDataSourceSymbol(text);
        if (symbol == nullptr) {
            CalcColumnText::Parts parts;
            const auto isSourceName = [this](const QByteArray& name) {
                return m_scopes->FindDataSourceSymbol(name) != nullptr;
            };
            if (CalcColumnText::Split(text, parts, isSourceName)) {
                if (CalcSymbol* named = m_scopes->FindDataSourceSymbol(parts.name)) {
                    symbol = named;
                    if (parts.hasUnit) {
                        unit = m_scopes->FindUnitCode(named, parts.unit);
                        unitGiven = true;
                    }
                    if (parts.hasRun)
                        identity = m_scopes->FindDataSetIdentity(named, parts.run);
                }
            }
        }
    } else {
        CalcColumnText::Encoded encoded;
        if (CalcColumnText::ReadEncoded(text, encoded) && !encoded.source.isNull()) {
            symbol = m_scopes->FindSourceSymbolByEuid(encoded.source);
            // A unit code wins over a unit name; the name is looked up only when the code is -1.
            if (symbol && encoded.unitCode != -1) {
                unit = encoded.unitCode;
                unitGiven = true;
            } else if (symbol && !encoded.unitName.isEmpty()) {
                unit = m_scopes->FindUnitCode(symbol, encoded.unitName);
                unitGiven = true;
            }
            identity = encoded.dataSet;
        }
    }
    // The last attempt, in scope 5 only: the first and last bytes are cut off and the rest is
    // searched as a name, so a text of five bytes is searched by its middle three.
    if (symbol == nullptr && m_currentScope == 5)
        symbol = m_scopes->FindSymbol(text.mid(1, text.size() - 2), 5);
    if (symbol) {
        record.symbol = symbol;
        // unitGiven keeps a written unit apart from none at all: if its code comes out as -1, the
        // default unit still does not replace it.
        record.unitCode = unitGiven ? unit : m_scopes->GetDefaultUnit(symbol);
        record.identity = identity;
    }
    return &record;
}

CalcNode* ZCalcParser::BuildNode(qint32 type, CalcNode* left, CalcNode* right)
{
    if (type == UnaryMinus && left && right == nullptr) {
        // The negative-number fold: -2 is the number -2, -2 * x is (-2) * x.
        CalcNode* number = nullptr;
        // A bare number is folded only when it is above 0; zero and negative numbers get a
        // UnaryMinus node. In the second case the operator node is returned with its left operand
        // changed in place.
        if (IsNumberType(left->type) && left->left.number > 0.0)
            number = left;
        else if (IsArithmeticOperatorType(left->type) && left->left.node &&
                 IsNumberType(left->left.node->type))
            number = left->left.node;
        if (number) {
            // Value and text change together, so the number 2 with the text "2" becomes -2 with
            // "-2".
            number->left.number *= -1.0;
            number->right.text = PrependMinus(number->right.text);
            return left;
        }
        // An infinity that is not yet negative is folded in the same way; a negative one gets a
        // UnaryMinus node.
        if (left->type == Infinity && left->left.sign >= 0) {
            left->left.sign = -1;
            left->right.text = PrependMinus(left->right.text);
            return left;
        }
    }
    // An omitted argument, as in f(,x), becomes an EmptyParameter node, so neither side of an
    // ArgumentList is null.
    if (type == ArgumentList) {
        if (left == nullptr)
            left = BuildEmptyParameter();
        if (right == nullptr)
            right = BuildEmptyParameter();
    }
    return BuildBinary(type, left, right);
}

CalcNode* ZCalcParser::BuildBinary(qint32 type, CalcNode* left, CalcNode* right)
{
    CalcNode* node = NewCalcNode(type, &m_nodes);
    node->left.node = left;
    node->right.node = right;
    return node;
}

CalcNode* ZCalcParser::BuildReference(CalcSymbol* symbol)
{
    CalcNode* node = NewCalcNode(Reference, &m_nodes);
    node->left.symbol = symbol;
    // Collects names read while undefined. BuildParameterCell takes a symbol off this list again
    // when it proves to be a parameter.
    if (symbol && symbol->kind == CalcSymbolKind::Undefined)
        m_undefined.Append(symbol);
    return node;
}

CalcNode* ZCalcParser::BuildColumnReference(CalcColumnRecord* column)
{
    // No record gives an UnresolvedColumn node, while a record without a symbol gives a Reference
    // that carries the written text.
    if (column == nullptr)
        return NewCalcNode(UnresolvedColumn, &m_nodes);
    if (column->symbol == nullptr) {
        CalcNode* node = NewCalcNode(Reference, &m_nodes);
        node->right.text = NodeText(column->text);
        return node;
    }
    CalcNode* node = BuildReference(column->symbol);
    if (column->unitCode != -1 || !column->identity.isNull()) {
        // The selectors form a chain on the right side: Reference, UnitSelector,
        // DataGroupSelector. A data set identity therefore needs a UnitSelector to hang from, even
        // when the unit code is -1.
        CalcNode* unit = NewCalcNode(UnitSelector, &m_nodes);
        unit->left.integer = column->unitCode;
        node->right.node = unit;
        qint32 group = 0;
        qint32 number = 0;
        // If FindColumn cannot turn the identity into a group and number, the UnitSelector stays
        // without a data group.
        if (m_scopes && !column->identity.isNull() &&
            m_scopes->FindColumn(column->symbol->euid, column->identity, group, number)) {
            CalcNode* dataGroup = NewCalcNode(DataGroupSelector, &m_nodes);
            dataGroup->left.integer = group;
            dataGroup->right.integer = number;
            unit->right.node = dataGroup;
        }
    }
    return node;
}

CalcNode* ZCalcParser::BuildNumber(CalcTokenText text, bool degrees, bool keepDigits)
{
    CalcNode* node = NewCalcNode(degrees ? DegreesNumber : Number, &m_nodes);
    node->left.number = CalcNumberText::ToValue(text.data, text.size, m_usesDC);
    // The value above is read from the token itself, so rewriting the text for display does not
    // change it.
    if (keepDigits || CalcNumberText::KeepsLiteralAsTyped()) {
        node->right.text = CopyCalcText(text.data, text.size);
        if (node->right.text == nullptr)
            throw std::bad_alloc();
    } else {
        node->right.text = NodeText(CalcNumberText::DisplayText(QByteArray(text.data, text.size), false));
    }
    return node;
}

CalcNode* ZCalcParser::BuildInfinity(CalcTokenText text)
{
    CalcNode* node = NewCalcNode(Infinity, &m_nodes);
    // A null text is treated as an empty one. Sign 0 means that no sign was written.
    const QByteArray written(text.data ? text.data : "", text.data ? text.size : 0);
    node->left.sign = written.startsWith('-') ? qint8(-1) : (written.startsWith('+') ? qint8(1) : qint8(0));
    node->right.text = NodeText(written);
    return node;
}

CalcNode* ZCalcParser::BuildParentheses(CalcNode* inner)
{
    CalcNode* node = NewCalcNode(Parentheses, &m_nodes);
    node->left.node = inner;
    node->right.integer = 1;
    return node;
}

CalcNode* ZCalcParser::BuildAssignment(CalcSymbol* symbol, CalcNode* expression)
{
    CalcNode* node = NewCalcNode(Assignment, &m_nodes);
    node->left.symbol = symbol;
    node->right.node = expression;
    // A target that is still undefined is noted apart from m_undefined, which collects names that
    // are read.
    if (symbol && symbol->kind == CalcSymbolKind::Undefined)
        m_assignedUndefined = symbol;
    return node;
}

CalcNode* ZCalcParser::BuildCall(CalcSymbol* function, CalcNode* arguments)
{
    // A null function counts as not built in and gives a UserCall without a symbol.
    const bool builtin = function && function->kind == CalcSymbolKind::BuiltinFunction;
    CalcNode* node = NewCalcNode(builtin ? BuiltinCall : UserCall, &m_nodes);
    node->left.symbol = function;
    node->right.node = arguments;
    return node;
}

CalcNode* ZCalcParser::BuildFunctionDefinition(CalcSymbol* symbol, CalcSymbolCell* parameters, CalcNode* body)
{
    // User functions cannot be defined by text.
    Q_UNUSED(parameters);
    Q_UNUSED(body);
    CalcLocation location;
    // The call brings no location, so a default one with end column 2 is reported. If an error was
    // reported earlier, its span and status stay.
    location.endColumn = 2;
    ReportSyntaxError(location);
    return BuildBadAssignment(symbol, QByteArray());
}

CalcNode* ZCalcParser::BuildExpressionString(const QByteArray& text)
{
    CalcNode* node = NewCalcNode(ExpressionString, &m_nodes);
    node->left.text = NodeText(text);
    node->right.integer = m_errorSpan.beginColumn;
    // The width of the error is kept in a single byte, hence the limit: columns 4 to 9 store 5,
    // and a width of 300 stores 255. The start goes into right.integer, so m_errorSpan must be set
    // before this call.
    node->wsCount[3] = quint8(qBound(0, m_errorSpan.endColumn - m_errorSpan.beginColumn, 255));
    return node;
}

CalcNode* ZCalcParser::BuildBadAssignment(CalcSymbol* symbol, const QByteArray& text)
{
    CalcNode* right = BuildExpressionString(text);
    CalcNode* node = NewCalcNode(BadAssignment, &m_nodes);
    // The target is kept even though the right side did not parse, so
    // ZCalcExpression::AssignedSymbol can still return it.
    node->left.symbol = symbol;
    node->right.node = right;
    return node;
}

CalcNode* ZCalcParser::BuildBranch(CalcNode* condition, CalcNode* thenBranch, CalcNode* elseBranch)
{
    if (elseBranch == nullptr)
        return BuildBinary(BranchIfThen, condition, thenBranch);
    // A node has only two sides, so the two branches share a node of their own: condition c with
    // branches a and b becomes (c, (a, b)).
    return BuildBinary(BranchIfThenElse, condition, BuildBinary(BranchThenElse, thenBranch, elseBranch));
}

CalcNode* ZCalcParser::BuildModelRange(CalcNode* low, CalcNode* high, CalcNode* count)
{
    // Three values are nested in the same way: low 0, high 10 and count 5 become ((0, 10), 5).
    return BuildBinary(ModelRange, BuildBinary(ValueRange, low, high), count);
}

CalcNode* ZCalcParser::BuildEmptyParameter()
{
    return NewCalcNode(EmptyParameter, &m_nodes);
}

CalcSymbol* ZCalcParser::NewPlaceholderSymbol()
{
    // Each call makes a separate symbol, owned by the parser. The pointer handed out stays valid
    // while the list grows, because the list holds only the owning pointers.
    m_placeholders.push_back(std::make_unique<CalcSymbol>(QByteArrayLiteral("~empty~")));
    return m_placeholders.back().get();
}

CalcSymbolCell* ZCalcParser::BuildParameterCell(CalcSymbol* symbol, CalcSymbolCell* next)
{
    // Cells are linked by their addresses inside m_cells, so that container must not move its
    // elements as it grows.
    m_cells.push_back({symbol, next});
    // A name first seen here was undefined until now. It becomes a parameter and leaves
    // m_undefined, so it no longer counts as a name read without a definition. A symbol of another
    // kind keeps its kind.
    if (symbol && symbol->kind == CalcSymbolKind::Undefined) {
        symbol->kind = CalcSymbolKind::Parameter;
        m_undefined.Remove(symbol);
    }
    return &m_cells.back();
}

/*
 * Parses a calculator text into a ZCalcExpression, holds it as the current one and answers
 * questions about its status, target and tree. A text goes through name quoting, then through the
 * scanner and the grammar, which call back into this object; a finished statement is checked and
 * becomes the current expression. When an error was reported, the text is tokenized again to find
 * a closer cause, and an expression that keeps the text stands in for the tree. Parse does not
 * begin by clearing the error flag or the undefined names of the last text; Reset does that.
 */
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Parsing/ZCalcParserCallbacks.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcAssignmentText.h"
#include "Calculator/Parsing/CalcCharacters.h"
#include "Calculator/Parsing/CalcNodeWhitespace.h"
#include "Calculator/Parsing/ZCalcDiagnosis.h"
#include "Calculator/Parsing/ZCalcScanner.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeDebug.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "ZCalcGrammar.hpp"

#include <QString>
#include <new>

namespace {

using CalcNodeType::Value;

// A byte offset of the text with its first `quoted` bytes put in double quotes,
// back in the text without them.
int UnquotedOffset(int offset, int quoted)
{
    // Takes off one for the opening quote and two once the closing quote is passed. With quoted =
    // 3, abc= becomes "abc"=, so the "=" at offset 5 maps back to 3 and the c at offset 3 maps to
    // 2.
    if (offset <= 0)
        return offset;
    if (offset <= quoted + 1)
        return offset - 1;
    return offset - 2;
}

} // namespace

ZCalcParser::ZCalcParser()
{
    ResetParse(true);
}

ZCalcParser::~ZCalcParser()
{
    // Besides freeing an owned expression, this puts the real target back into one held elsewhere,
    // whose tree would otherwise point to the private copy that dies with the parser.
    ResetParse(true);
}

void ZCalcParser::GetOptions(CalcExpressionOptions& options) const
{
    options.usesDeg = m_usesDeg;
    options.usesDC = m_usesDC;
    options.usesTM = m_usesTM;
}

void ZCalcParser::SetCurrentExpression(ZCalcExpression* expression)
{
    // The same pointer may be set again without being deleted. Whatever was held before, the new
    // expression counts as owned, so a later call deletes it unless it was taken first.
    if (m_expression != expression && m_ownsExpression)
        delete m_expression;
    m_expression = expression;
    m_ownsExpression = true;
    // A later re-check looks names up where this parse did.
    if (expression)
        expression->SetNameScopes(m_scopes);
}

ZCalcExpression* ZCalcParser::TakeCurrentExpression()
{
    ZCalcExpression* expression = m_expression;
    // The private copy of the target dies with the next parse: the tree handed
    // out points to the symbol it copies.
    if (expression && m_privateTarget && expression->GetRoot() &&
        expression->GetRoot()->type == CalcNodeType::Assignment &&
        expression->GetRoot()->left.symbol == m_privateTarget.get())
        expression->GetRoot()->left.symbol = m_privateTargetSource;
    // Clearing the pointer passes ownership to the caller: a later reset then finds nothing to
    // delete. From here on GetStatus and GetResultKind answer from m_check.
    m_expression = nullptr;
    m_ownsExpression = true;
    return expression;
}

void ZCalcParser::ResetParse(bool clearTokens)
{
    m_check.Reset(CalcStatus::NoTree);
    m_errorReported = false;
    m_keepTarget = false;
    m_checkPassed = 0;
    m_prefixFlag = true;
    m_rangeState = 0;
    // An expression owned elsewhere outlives this reset, so its target must point to the real
    // symbol before the private copy is destroyed below. An owned one is deleted and needs no
    // repair. This has to come before SetCurrentExpression(nullptr), which drops the pointer.
    if (!m_ownsExpression && m_expression && m_privateTarget) {
        CalcNode* root = m_expression->GetRoot();
        if (root && root->left.symbol == m_privateTarget.get() && root->type == CalcNodeType::Assignment)
            root->left.symbol = m_privateTargetSource;
    }
    SetCurrentExpression(nullptr);
    m_assignedUndefined = nullptr;
    m_privateTarget.reset();
    m_privateTargetSource = nullptr;
    m_parenDepth = 0;
    m_badCharacterSize = 0;
    m_errorSpan = CalcErrorSpan();
    m_undefined.Clear();
    // Recover passes false, because it still reads the tokens after it has run the grammar again.
    if (clearTokens)
        m_tokens.clear();
    m_namesAsWritten.clear();
}

void ZCalcParser::Reset()
{
    ResetParse(true);
}

int ZCalcParser::Parse(const QString& text, bool keepTarget)
{
    return ParseFromString(text.toUtf8(), keepTarget);
}

int ZCalcParser::Parse(const QByteArray& text, bool keepTarget)
{
    return ParseFromString(text, keepTarget);
}

// Runs the stages of one parse and returns 0 whether or not the text was valid, so callers read
// the outcome from the check record.
int ZCalcParser::ParseFromString(const QByteArray& text, bool keepTarget)
{
    try {
        m_keepTarget = keepTarget;
        CalcExpressionOptions options;
        GetOptions(options);
        if (text.isEmpty()) {
            SetCurrentExpression(new ZCalcExpression(options, nullptr, CalcStatus::NoTree));
            m_check.Reset(CalcStatus::NoTree);
            return 0;
        }

        // A name that cannot stand as written before "=" is put in double quotes.
        QByteArray working = text;
        // A nonzero name class asks for quotes; a trimmed name that needs none is put back by its
        // own bounds. The original text is kept beside the working copy, because the white space
        // is measured on it below.
        const CalcAssignmentText::Split split = CalcAssignmentText::SplitAssignment(text, &m_functions);
        if (split.signPosition >= 0 && split.nameClass != 0)
            working = CalcAssignmentText::QuoteAssignedName(text, split.signPosition, split.nameBegin,
                                                            split.nameEnd, false);
        else if (split.signPosition >= 0 && split.trimmed)
            working = CalcAssignmentText::RebuildAssignment(text, split.signPosition, split.nameBegin,
                                                            split.nameEnd, false);

        m_check.status = CalcStatus::Valid;
        RunGrammar(working);
        if (!m_errorReported && m_expression == nullptr) {
            // Blanks, comments or markers only: nothing to compute.
            m_errorSpan.beginColumn = 0;
            m_check.Reset(CalcStatus::SyntaxError);
            CalcNode* root = BuildExpressionString(working);
            root->valueState = CalcValueState::Invalid;
            SetCurrentExpression(new ZCalcExpression(options, root, m_check));
            // The tree belongs to the expression now. Nodes still listed in m_nodes would be freed
            // a second time by a later FreeAll.
            m_nodes.Forget();
        }
        if (m_errorReported)
            Recover(working);

        if (m_expression && m_expression->HasTree()) {
            // The counts are wanted for the text as typed. If a token cannot be found there and
            // the parsed text differs from it, the walk is repeated on the parsed text.
            if (!MeasureWhitespace(m_expression->GetRoot(), text, m_namesAsWritten) && working != text)
                MeasureWhitespace(m_expression->GetRoot(), working, m_namesAsWritten);
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        m_nodes.FreeAll();
        CalcExpressionOptions options;
        GetOptions(options);
        // Memory is already short, so a second failure here gives a null current expression
        // instead of another exception.
        SetCurrentExpression(new (std::nothrow) ZCalcExpression(options, nullptr, m_check));
    }
    return 0;
}

// Runs scanner and grammar once over the text with a newline added. A finished tree reaches the
// parser through StatementDone, so the callers here judge the outcome by m_errorReported and
// m_expression and ignore the returned value.
bool ZCalcParser::RunGrammar(const QByteArray& text)
{
    bool accepted = false;
    try {
        const QByteArray input = text + '\n';
        ZCalcScanner scanner(input, *this);
        // Points to a local object, so it has to be cleared after a normal end as well as after
        // bad_alloc.
        m_scanner = &scanner;
        yy::CalculationParser grammar(*this);
        accepted = grammar.parse() == 0;
        m_scanner = nullptr;
    } catch (const std::bad_alloc&) {
        m_scanner = nullptr;
        OutOfMemory();
    }
    // Nodes of a statement that no tree took.
    m_nodes.FreeAll();
    m_columns.clear();
    m_cells.clear();
    m_placeholders.clear();
    return accepted;
}

void ZCalcParser::OutOfMemory()
{
    CalcDebugPrint(1, QStringLiteral("Out of space"), m_scanner ? m_scanner->GetLineNumber() : 0);
    CalcLocation location;
    ReportSyntaxError(location);
    m_check.status = CalcStatus::SyntaxError;
}

void ZCalcParser::Tokenize(const QByteArray& text)
{
    m_tokens.clear();
    const QByteArray input = text + '\n';
    ZCalcScanner scanner(input, *this, ZCalcScanner::Mode::Tokenize);
    CalcTokenValue value;
    CalcLocation location;
    // The loop needs no body: in tokenize mode the scanner records its tokens through the
    // callbacks, and they end up in m_tokens.
    while (scanner.Next(value, location) != CalcToken::EndOfInput) {
    }
}

void ZCalcParser::Recover(const QByteArray& text)
{
    // The first error is saved because the tokenizing pass, the diagnosis and a second grammar run
    // write to the same members.
    const qint32 firstStatus = m_check.status;
    const CalcErrorSpan firstSpan = m_errorSpan;
    const QString firstText = m_check.text;
    const int badCharacterSize = m_badCharacterSize;
    int remembered = 0;
    int firstAssign = -1;

    // These errors may have a clearer cause that the tokens show; other statuses go straight to
    // the expression that keeps the text.
    const bool analyse =
        firstStatus == CalcStatus::SyntaxError || firstStatus == CalcStatus::UnterminatedQuotedName ||
        firstStatus == CalcStatus::UnterminatedColumnName || firstStatus == CalcStatus::BadCharacter ||
        firstStatus == CalcStatus::UnopenedParenthesis;
    if (analyse) {
        // A scanner error stays the reported one and is restored below; a plain syntax error,
        // remembered as 0, gives way to the diagnosis.
        remembered = firstStatus == CalcStatus::SyntaxError ? 0 : firstStatus;
        Tokenize(text);
        const ZCalcDiagnosis::Result diagnosis = ZCalcDiagnosis::Diagnose(m_tokens);
        firstAssign = diagnosis.firstAssign;
        if (diagnosis.status >= 0)
            m_check.status = diagnosis.status;
        // This span holds byte offsets in its column fields and 0 for the lines.
        if (diagnosis.spanSet)
            m_errorSpan = {0, diagnosis.spanBegin, 0, diagnosis.spanEnd};
        if (diagnosis.status == CalcStatus::CallOfNonFunction) {
            SetStatusText(diagnosis.statusText);
            RemoveSymbolNamed(m_undefined, diagnosis.statusText);
        }

        // Several words, or a function name, before "=": they are the assigned name.
        const int n = int(m_tokens.size());
        // If the text is my rate = 5, the tokens are my, rate, = and 5, so firstAssign is 2. The
        // last word before "=" ends at byte 3 + 4 = 7, and the bytes from 0 up to 7 are put in
        // quotes for a second run.
        if ((firstAssign == 1 && ZCalcDiagnosis::ClassOf(m_tokens[0].code) == 6) ||
            (firstAssign > 1 && n >= firstAssign + 1)) {
            const CalcRecordedToken& last = m_tokens[std::size_t(firstAssign - 1)];
            const int quoted = last.offset + last.text.size();
            // ResetParse clears m_keepTarget, which the second run still needs. The tokens stay,
            // because they are read again below if that run fails.
            const bool keepTarget = m_keepTarget;
            ResetParse(false);
            m_keepTarget = keepTarget;
            m_check.status = CalcStatus::Valid;
            RunGrammar(CalcAssignmentText::QuoteAssignedName(text, quoted, 0, quoted, false));
            if (!m_errorReported && m_expression)
                return;
            if (!m_errorReported)
                m_check.status = CalcStatus::SyntaxError;
            // The second run counted in the quoted text; the offsets are moved back to the text
            // this function was given.
            m_errorSpan.beginColumn = UnquotedOffset(m_errorSpan.beginColumn, quoted);
            m_errorSpan.endColumn = UnquotedOffset(m_errorSpan.endColumn, quoted);
        }
    }

    // The failed text becomes an expression that keeps it and marks the error.
    CalcExpressionOptions options;
    GetOptions(options);
    if (remembered != 0) {
        m_errorSpan = firstSpan;
        // The span is widened to the bytes of the rejected character. Its size comes from the
        // local copy, because ResetParse sets the member to 0.
        if (remembered == CalcStatus::BadCharacter)
            m_errorSpan.endColumn = firstSpan.beginColumn + badCharacterSize;
        m_check.text = firstText;
    }
    CalcNode* root = nullptr;
    const int n = int(m_tokens.size());
    if (analyse && firstAssign == 1) {
        if (CalcSymbol* symbol = LookupOrCreateName(m_tokens[0].text, m_currentScope, true)) {
            // The right side starts at the third token, or directly after "=" when there is none.
            const int rightStart = n < 3 ? m_tokens[1].offset + 1 : m_tokens[2].offset;
            root = BuildBadAssignment(symbol, text.mid(rightStart));
            root->right.node->right.integer = qMax(0, m_errorSpan.beginColumn - rightStart);
            root->valueState = CalcValueState::Invalid;
            symbol->kind = CalcSymbolKind::Undefined;
            // An assignment that ends at "=" has no wrong text to its right, so it is undefined
            // instead of invalid.
            if (n == 2) {
                m_check.status = CalcStatus::EmptyRightSide;
                root->valueState = CalcValueState::Undefined;
            }
        }
    }
    if (root == nullptr) {
        root = BuildExpressionString(text);
        root->valueState = CalcValueState::Invalid;
    }
    // Comes after the branch above, so that a scanner error also replaces EmptyRightSide.
    if (remembered != 0)
        m_check.status = remembered;
    // Same rule as in StatementDone: assigning makes a name of the current scope. If no local
    // symbol can be had, the outer one stays the target.
    if (root->type == CalcNodeType::BadAssignment && m_scopes && root->left.symbol->scope != m_currentScope) {
        if (CalcSymbol* local = m_scopes->FindOrCreateSymbol(root->left.symbol->name, m_currentScope)) {
            root->left.symbol = local;
            m_check.flags |= CalcCheckFlags::AssignedInOtherScope;
        }
    }
    SetCurrentExpression(new ZCalcExpression(options, root, m_check));
    m_nodes.Forget();
    m_check.Reset();
}

void ZCalcParser::StatementDone(CalcNode* root)
{
    // A tree is taken while the status is still Valid; after an error the nodes are freed, as no
    // expression will own them.
    if (m_check.status != CalcStatus::Valid || root == nullptr) {
        m_nodes.FreeAll();
        return;
    }
    quint32 flags = 0;
    if (root->type == CalcNodeType::Assignment && m_scopes && root->left.symbol &&
        root->left.symbol->scope != m_currentScope) {
        // Assigning a name of an outer scope makes a name of the current one.
        QByteArray name = root->left.symbol->name;
        // The quotes are not part of the name that is looked up: "a b" is searched as a b. Such a
        // target does not get the flag set below.
        const bool quoted = name.size() >= 2 && name.startsWith('"') && name.endsWith('"');
        if (quoted)
            name = name.mid(1, name.size() - 2);
        if (CalcSymbol* target = m_scopes->FindOrCreateSymbol(name, m_currentScope)) {
            root->left.symbol = target;
            if (!quoted)
                flags |= CalcCheckFlags::AssignedInOtherScope;
        }
    }
    BuildExpression(root, flags);
    m_assignedUndefined = nullptr;
    m_nodes.Forget();
}

void ZCalcParser::BuildExpression(CalcNode* root, quint32 flags)
{
    // The tree gets a copy as its target, so a kind or value set through the tree does not reach
    // the real symbol until CommitPrivateTarget copies it.
    if (m_keepTarget && root->type == CalcNodeType::Assignment && root->left.symbol) {
        CalcSymbol* target = root->left.symbol;
        auto copy = std::make_unique<CalcSymbol>(target->name);
        copy->scope = target->scope;
        copy->kind = target->kind;
        copy->quoted = target->quoted;
        copy->value = target->value;
        m_privateTarget = std::move(copy);
        m_privateTargetSource = target;
        root->left.symbol = m_privateTarget.get();
    }
    CalcExpressionOptions options;
    GetOptions(options);
    auto* expression = new ZCalcExpression(options, root, m_check.status);
    expression->Check(m_scopes, m_fourthOption, m_privateTargetSource);
    // The flags are added after Check and before the record is copied to m_check, so both records
    // carry them.
    expression->GetCheckResult().flags |= flags;
    SetCurrentExpression(expression);
    m_nodes.Forget();
    m_check = expression->GetCheckResult();
    m_checkPassed = CalcCheckResult::IsStatusAcceptable(m_check.status) ? 1 : 0;
    // The statement itself defines the assigned name, so that name is not reported as undefined.
    // The real symbol is removed, since the private copy was made after the names had been looked
    // up.
    if (!m_undefined.IsEmpty() && root->type == CalcNodeType::Assignment)
        m_undefined.Remove(m_privateTargetSource ? m_privateTargetSource : root->left.symbol);
    if (m_check.status == CalcStatus::ValidWithUndefinedNames)
        m_checkPassed = 0;
}

bool ZCalcParser::AddFunction(const QByteArray& name, qint32 functionId, qint32 argumentCount,
                              quint16 languageId)
{
    // Lookup creates the entry when it is missing; an existing entry of that name is overwritten
    // with the new id and argument count.
    CalcSymbol* symbol = m_functions.Lookup(name, true);
    if (symbol == nullptr)
        return false;
    symbol->kind = CalcSymbolKind::BuiltinFunction;
    symbol->scope = -1;
    symbol->functionId = functionId;
    symbol->argumentCount = argumentCount;
    symbol->languageId = languageId;
    return true;
}

bool ZCalcParser::RemoveFunction(const QByteArray& name, qint32 functionId)
{
    CalcSymbol* symbol = m_functions.Find(name);
    // The id must match too, so a name that now stands for another function stays.
    if (symbol == nullptr || symbol->functionId != functionId)
        return false;
    m_functions.RemoveAndRelease(symbol, true);
    return true;
}

void ZCalcParser::RegisterBuiltInFunctions(const ZCalcLocalization& localization)
{
    const quint16 languageId = localization.GetLanguageId();
    for (int index = 0; index < ZCalcFunctionTable::kFunctionCount; ++index) {
        const QByteArray name = localization.GetRegisteredName(index);
        const qint32 id = ZCalcFunctionTable::IdAt(index);
        if (name.isEmpty() || !AddFunction(name, id, ZCalcFunctionTable::ArgumentCountAt(index), languageId))
            continue;
        const QByteArray lower = CalcCharacters::AsciiLower(name);
        // The lower-case spelling is added as a second entry unless that name is taken. A name
        // already in lower case finds itself here.
        if (m_functions.Find(lower) == nullptr)
            AddFunction(lower, id, ZCalcFunctionTable::ArgumentCountAt(index), languageId);
    }
}

void ZCalcParser::SetFunctionDisabled(qint32 functionId, bool disabled)
{
    // Disabling twice adds the id once, so a single enabling call is enough to undo it.
    if (disabled && !m_disabled.contains(functionId))
        m_disabled.append(functionId);
    else if (!disabled)
        m_disabled.removeAll(functionId);
}

CalcSymbol* ZCalcParser::FindDataSourceSymbol(const QByteArray& name)
{
    return m_scopes ? m_scopes->FindDataSourceSymbol(name) : nullptr;
}

bool ZCalcParser::SplitAssignmentText(QString& text, QString& name, int& kind)
{
    // Line breaks become spaces in the caller's text, whether or not it holds an assignment.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    kind = 0;
    const QByteArray utf8 = text.toUtf8();
    const CalcAssignmentText::Split split = CalcAssignmentText::SplitAssignment(utf8, &m_functions);
    kind = split.nameClass;
    // Without a "=", or with nothing before it, there is no name to report, and name stays as the
    // caller passed it.
    if (split.signPosition <= 0)
        return true;
    const QByteArray trimmedName = utf8.mid(split.nameBegin, split.nameEnd - split.nameBegin);
    QByteArray nameBytes;
    if (kind != 0) {
        text = QString::fromUtf8(CalcAssignmentText::QuoteAssignedName(
            utf8, split.signPosition, split.nameBegin, split.nameEnd, false));
        nameBytes = '"' + trimmedName + '"';
    } else if (split.trimmed) {
        text = QString::fromUtf8(CalcAssignmentText::RebuildAssignment(
            utf8, split.signPosition, split.nameBegin, split.nameEnd, false));
        nameBytes = trimmedName;
        if (nameBytes.startsWith('"'))
            kind = CalcAssignmentText::ClassifyName(nameBytes, &m_functions);
    } else {
        nameBytes = utf8.left(split.signPosition);
        // A name the user already quoted gets its class here; with an underscore in it, it keeps
        // kind 0.
        if (nameBytes.startsWith('"') && !nameBytes.contains('_'))
            kind = CalcAssignmentText::ClassifyName(nameBytes, &m_functions);
    }
    name = QString::fromUtf8(nameBytes);
    return !nameBytes.contains('[') && !nameBytes.contains(']');
}

void ZCalcParser::CommitPrivateTarget(bool copyValue)
{
    if (!m_privateTarget || m_privateTargetSource == nullptr)
        return;
    // With copyValue false the real symbol keeps its old kind and value, and just the tree is
    // pointed back to it.
    if (copyValue) {
        m_privateTargetSource->kind = m_privateTarget->kind;
        m_privateTargetSource->value = m_privateTarget->value;
    }
    if (m_expression && m_expression->GetRoot() &&
        m_expression->GetRoot()->left.symbol == m_privateTarget.get() &&
        m_expression->GetRoot()->type == CalcNodeType::Assignment)
        m_expression->GetRoot()->left.symbol = m_privateTargetSource;
}

bool ZCalcParser::DefineEmptyName(const QByteArray& name, bool flag)
{
    CalcSymbol* symbol = LookupOrCreateName(name, m_currentScope, true);
    // The last parse is dropped even when the lookup gave no symbol and the call fails.
    Reset();
    if (symbol == nullptr)
        return false;
    try {
        symbol->kind = CalcSymbolKind::Undefined;
        CalcNode* root = BuildBadAssignment(symbol, QByteArray());
        root->right.node->right.integer = 0;
        root->valueState = CalcValueState::Undefined;
        m_check.Reset(CalcStatus::EmptyRightSide);
        if (flag)
            m_check.flags |= CalcCheckFlags::EmptyNameDefined;
        CalcExpressionOptions options;
        GetOptions(options);
        SetCurrentExpression(new ZCalcExpression(options, root, m_check));
        m_nodes.Forget();
    } catch (const std::bad_alloc&) {
        m_nodes.FreeAll();
        return false;
    }
    return true;
}

bool ZCalcParser::GetUndefinedSymbols(QStringList& names) const
{
    for (const CalcSymbol* symbol : m_undefined)
        names.append(QString::fromUtf8(symbol->name));
    return !m_undefined.IsEmpty();
}

bool ZCalcParser::IsUndefinedSymbol(const CalcSymbol* symbol) const
{
    return m_undefined.Contains(symbol);
}

bool ZCalcParser::RewriteNegCalls()
{
    if (m_expression == nullptr || !m_expression->HasTree())
        return false;
    try {
        // The leading :: picks the free function that rewrites a tree; without it the name would
        // mean this method. A changed tree is checked again below, so that status and result kind
        // fit it.
        if (!::RewriteNegCalls(m_expression->GetRoot()))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_expression->Check(m_scopes, m_fourthOption);
    m_check = m_expression->GetCheckResult();
    return true;
}

int ZCalcParser::GetRootType() const
{
    return m_expression && m_expression->GetRoot() ? m_expression->GetRoot()->type : 0;
}

void ZCalcParser::GetCheckRecord(CalcCheckResult& record) const
{
    if (m_expression) {
        record = m_expression->GetCheckResult();
    } else {
        record = CalcCheckResult();
        record.Reset(CalcStatus::NoTree);
    }
}

CalcSymbol* ZCalcParser::GetAssignedSymbol(bool wantSource) const
{
    const CalcNode* root = m_expression ? m_expression->GetRoot() : nullptr;
    // These three node types hold their target in left.symbol, so the type is tested before that
    // field is read.
    if (root == nullptr ||
        (root->type != CalcNodeType::FunctionDefinition && root->type != CalcNodeType::Assignment &&
         root->type != CalcNodeType::BadAssignment))
        return nullptr;
    CalcSymbol* symbol = root->left.symbol;
    if (wantSource && symbol && symbol == m_privateTarget.get())
        return m_privateTargetSource;
    return symbol;
}

bool ZCalcParser::GetAssignedEUID(QUuid& identity, bool& valueSet) const
{
    if (m_expression == nullptr || !(m_expression->GetCheckResult().flags & 0x4))
        return false;
    const CalcNode* root = m_expression->GetRoot();
    if (root == nullptr || root->left.symbol == nullptr)
        return false;
    identity = root->left.symbol->euid;
    valueSet = root->left.symbol->value != 0.0;
    return true;
}

CalcSymbol* ZCalcParser::FindOrCreateInScope(const QByteArray& name, int scope)
{
    if (m_scopes)
        return m_scopes->FindOrCreateSymbol(name, scope);
    // Without scopes the names live in the parser's own table, and the scope number has no effect.
    return m_ownNames.Lookup(name, true);
}

bool ZCalcParser::RetargetAssignment(const QByteArray& name, int scope)
{
    if (m_expression == nullptr || !m_expression->HasTree())
        return false;
    CalcSymbol* symbol = FindOrCreateInScope(name, scope);
    if (symbol == nullptr)
        return false;
    CalcNode* root = m_expression->GetRoot();
    // An assignment gets a new target and nothing else, so the check record stays as it was.
    if (root->type == CalcNodeType::Assignment || root->type == CalcNodeType::BadAssignment) {
        root->left.symbol = symbol;
        return true;
    }
    try {
        // Another tree becomes the right side: 2+3 turns into name = 2+3. The new node is made
        // before TakeRoot, so a failed allocation leaves the expression with its tree.
        CalcNode* assignment = NewCalcNode(CalcNodeType::Assignment);
        assignment->left.symbol = symbol;
        assignment->right.node = m_expression->TakeRoot();
        m_expression->SetRoot(assignment);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_expression->Check(m_scopes, m_fourthOption);
    m_check = m_expression->GetCheckResult();
    return true;
}

bool ZCalcParser::DumpTree(ICalcTreeSink& sink) const
{
    if (m_expression == nullptr || !m_expression->HasTree())
        return false;
    CalcNodeToText(m_expression->GetRoot(), sink);
    return true;
}

int ZCalcParser::GetStatus() const
{
    return m_expression ? m_expression->GetCheckResult().status : m_check.status;
}

int ZCalcParser::GetResultKind() const
{
    return m_expression ? m_expression->GetCheckResult().resultKind : m_check.resultKind;
}

void ZCalcParser::SetStatusText(const QByteArray& text)
{
    m_check.text = QString::fromUtf8(text);
}

// ---- the scanner's and the grammar's callbacks (ZCalcParserCallbacks) ----

int ZCalcParser::NoteToken(bool prefixFlag, int token)
{
    // The callbacks object is made anew for this call, as in the methods below, so whatever must
    // last between calls is kept in the parser.
    return ZCalcParserCallbacks(*this).NoteToken(prefixFlag, token);
}

void ZCalcParser::CloseParenthesis(const CalcLocation& location)
{
    ZCalcParserCallbacks(*this).CloseParenthesis(location);
}

void ZCalcParser::ScannerError(int code, const QByteArray& text, const CalcLocation& location)
{
    ZCalcParserCallbacks(*this).ScannerError(code, text, location);
}

void ZCalcParser::RecordErrorToken(int code, const QByteArray& text, const CalcLocation& location, int offset)
{
    ZCalcParserCallbacks(*this).RecordErrorToken(code, text, location, offset);
}

void ZCalcParser::RecordToken(int code, const QByteArray& text, int offset)
{
    ZCalcParserCallbacks(*this).RecordToken(code, text, offset);
}

void ZCalcParser::SetErrorSpan(const CalcLocation& location)
{
    ZCalcParserCallbacks(*this).SetErrorSpan(location);
}

void ZCalcParser::ReportSyntaxError(const CalcLocation& location)
{
    ZCalcParserCallbacks(*this).ReportSyntaxError(location);
}

void ZCalcParser::ReportGrammarError(const CalcLocation& location, const std::string& message)
{
    ZCalcParserCallbacks(*this).ReportGrammarError(location, message);
}

int ZCalcParser::NextToken(CalcTokenValue& value, CalcLocation& location)
{
    return ZCalcParserCallbacks(*this).NextToken(value, location);
}

CalcSymbol* ZCalcParser::LookupFunction(const QByteArray& name)
{
    return ZCalcParserCallbacks(*this).LookupFunction(name);
}

CalcSymbol* ZCalcParser::LookupOrCreateName(const QByteArray& name)
{
    return ZCalcParserCallbacks(*this).LookupOrCreateName(name);
}

CalcSymbol* ZCalcParser::LookupOrCreateName(const QByteArray& name, int scope, bool tryColumns)
{
    return ZCalcParserCallbacks(*this).LookupOrCreateName(name, scope, tryColumns);
}

CalcColumnRecord* ZCalcParser::ResolveColumn(const QByteArray& text)
{
    return ZCalcParserCallbacks(*this).ResolveColumn(text);
}

CalcNode* ZCalcParser::BuildNode(qint32 type, CalcNode* left, CalcNode* right)
{
    return ZCalcParserCallbacks(*this).BuildNode(type, left, right);
}

CalcNode* ZCalcParser::BuildBinary(qint32 type, CalcNode* left, CalcNode* right)
{
    return ZCalcParserCallbacks(*this).BuildBinary(type, left, right);
}

CalcNode* ZCalcParser::BuildReference(CalcSymbol* symbol)
{
    return ZCalcParserCallbacks(*this).BuildReference(symbol);
}

CalcNode* ZCalcParser::BuildColumnReference(CalcColumnRecord* column)
{
    return ZCalcParserCallbacks(*this).BuildColumnReference(column);
}

CalcNode* ZCalcParser::BuildNumber(CalcTokenText text, bool degrees, bool keepDigits)
{
    return ZCalcParserCallbacks(*this).BuildNumber(text, degrees, keepDigits);
}

CalcNode* ZCalcParser::BuildInfinity(CalcTokenText text)
{
    return ZCalcParserCallbacks(*this).BuildInfinity(text);
}

CalcNode* ZCalcParser::BuildParentheses(CalcNode* inner)
{
    return ZCalcParserCallbacks(*this).BuildParentheses(inner);
}

CalcNode* ZCalcParser::BuildAssignment(CalcSymbol* symbol, CalcNode* expression)
{
    return ZCalcParserCallbacks(*this).BuildAssignment(symbol, expression);
}

CalcNode* ZCalcParser::BuildCall(CalcSymbol* function, CalcNode* arguments)
{
    return ZCalcParserCallbacks(*this).BuildCall(function, arguments);
}

CalcNode* ZCalcParser::BuildFunctionDefinition(CalcSymbol* symbol, CalcSymbolCell* parameters, CalcNode* body)
{
    return ZCalcParserCallbacks(*this).BuildFunctionDefinition(symbol, parameters, body);
}

CalcNode* ZCalcParser::BuildExpressionString(const QByteArray& text)
{
    return ZCalcParserCallbacks(*this).BuildExpressionString(text);
}

// Recover and DefineEmptyName afterwards set right.node->right.integer, the place of the error
// within the text.
CalcNode* ZCalcParser::BuildBadAssignment(CalcSymbol* symbol, const QByteArray& text)
{
    return ZCalcParserCallbacks(*this).BuildBadAssignment(symbol, text);
}

CalcNode* ZCalcParser::BuildBranch(CalcNode* condition, CalcNode* thenBranch, CalcNode* elseBranch)
{
    return ZCalcParserCallbacks(*this).BuildBranch(condition, thenBranch, elseBranch);
}

CalcNode* ZCalcParser::BuildModelRange(CalcNode* low, CalcNode* high, CalcNode* count)
{
    return ZCalcParserCallbacks(*this).BuildModelRange(low, high, count);
}

CalcNode* ZCalcParser::BuildEmptyParameter()
{
    return ZCalcParserCallbacks(*this).BuildEmptyParameter();
}

CalcSymbol* ZCalcParser::NewPlaceholderSymbol()
{
    return ZCalcParserCallbacks(*this).NewPlaceholderSymbol();
}

CalcSymbolCell* ZCalcParser::BuildParameterCell(CalcSymbol* symbol, CalcSymbolCell* next)
{
    return ZCalcParserCallbacks(*this).BuildParameterCell(symbol, next);
}

/*
 * Executes a JAM program straight from its text, with no parsing pass beforehand. Run enters Loop,
 * which alternates ReadStatement and Execute; KeywordCode picks the handler, and IF hands its tail
 * back to Loop for another round. Version 2 procedures and DATA blocks run in a nested Loop that
 * ends when the stack is back at its starting depth, while a version 1 CALL or RETURN just moves
 * the read position. The handlers share the position, statement bounds, version and phase in
 * m_run, and one stack for FOR, PUSH and call records. Searches for blocks or labels further on
 * read ahead, then put position and bounds back.
 */
#include "Firmware/Jam/JamInterpreter.h"

#include "Firmware/Jam/IJamHost.h"
#include "Firmware/Jam/JamStatus.h"

#include <cctype>
#include <string>

namespace {

// The order must match enum Keyword entry for entry: KeywordCode returns the index plus one, and
// ExecuteKeyword takes the word back with code - 1 to know how many characters to cut off.
const char* const kKeywords[] = {
    "ACTION", "BOOLEAN", "CALL",      "CRC",    "DATA",   "DRSCAN",  "DRSTOP", "ENDDATA", "ENDPROC",   "EXIT",
    "EXPORT", "FOR",     "FREQUENCY", "GOTO",   "IF",     "INTEGER", "IRSCAN", "IRSTOP",  "LET",       "NEXT",
    "NOTE",   "PADDING", "POP",       "POSTDR", "POSTIR", "PREDR",   "PREIR",  "PRINT",   "PROCEDURE", "PUSH",
    "REM",    "RETURN",  "STATE",     "TRST",   "VECTOR", "VMAP",    "WAIT"};

// Starts at 1 so that 0 can mean "no keyword", which Execute treats as a possible assignment
// without LET.
enum Keyword
{
    kAction = 1,
    kBoolean,
    kCall,
    kCrc,
    kData,
    kDrScan,
    kDrStop,
    kEndData,
    kEndProc,
    kExit,
    kExport,
    kFor,
    kFrequency,
    kGoto,
    kIf,
    kInteger,
    kIrScan,
    kIrStop,
    kLet,
    kNext,
    kNote,
    kPadding,
    kPop,
    kPostDr,
    kPostIr,
    kPreDr,
    kPreIr,
    kPrint,
    kProcedure,
    kPush,
    kRem,
    kReturn,
    kState,
    kTrst,
    kVector,
    kVmap,
    kWait
};

// Needed for action names: ReadStatement upper-cases the name in the program, but the caller's
// name arrives in whatever case was given. The casts keep bytes above 127 from reaching toupper as
// negative values, which is undefined.
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i]))
            return false;
    }
    return true;
}

} // namespace

// A null action and an empty one are kept apart by the separate flag, since both become an empty
// string. m_run has to be declared before m_declarations and m_scans, because both are constructed
// from it.
JamInterpreter::JamInterpreter(IJamHost& host, const std::uint8_t* text, std::int32_t size,
                               std::int64_t workspace, const char* action,
                               std::vector<std::string> definitions, std::int64_t memoryCap)
    : m_run(host, text, size, workspace, action ? action : "", action != nullptr, std::move(definitions),
            memoryCap),
      m_declarations(m_run), m_scans(m_run)
{
}

int JamInterpreter::Run()
{
    // Nothing is read when the workspace could not be set up; the cleanup below still takes place.
    int status = m_run.memory.IsUsable() ? kJamSuccess : kJamOutOfMemory;
    if (status == 0) {
        // The statement budget doubles as the clock budget of the tap.
        m_run.tap.SetClockBudget(m_budget);
        bool done = false;
        // A stop depth of -1 switches off the stack test, so this outermost loop ends on done or
        // an error. Text that runs out before EXIT or a matching ACTION has finished therefore
        // gives the end-of-file status.
        status = Loop(&done, -1);
    }
    // statementStart changes only when a statement has been read completely, so for an error in
    // reading, the line is that of the statement before it.
    if (status != 0)
        m_errorLine = m_run.LineOf(m_run.statementStart);
    m_run.FreeTemporaries();
    m_run.tap.Release();
    return status;
}

// Expects text already upper-cased by ReadStatement. The word ends at the first character that is
// not a letter, so "IF(A) THEN ..." is still found as IF and gives 15.
int JamInterpreter::KeywordCode(const std::string& statement)
{
    size_t n = 0;
    while (n < statement.size() && std::isalpha((unsigned char)statement[n]))
        ++n;
    // The longest keywords have nine letters, so a longer run of letters can be turned down
    // without searching the table.
    if (n == 0 || n > 10)
        return 0;
    const std::string word = statement.substr(0, n);
    for (int i = 0; i < int(sizeof(kKeywords) / sizeof(kKeywords[0])); ++i) {
        if (word == kKeywords[i])
            return i + 1;
    }
    return 0;
}

// Works one byte at a time with four flags for string, comment, literal and kept case. The order
// of the tests matters: comment and string are handled first, so that a colon, semicolon or
// apostrophe inside them does not end or split the statement.
int JamInterpreter::ReadStatement(std::string* statement, std::string* label)
{
    statement->clear();
    label->clear();
    bool inString = false;
    bool inComment = false;
    bool keepCase = false;
    bool inLiteral = false;
    std::int32_t start = -1;
    for (;;) {
        int c = m_run.NextByte();
        // Text left without a closing semicolon is reported as end of file, and the statement
        // bounds stay as they were.
        if (c < 0)
            return kJamEndOfFile;
        const std::int32_t offset = m_run.position - 1;
        if (inComment) {
            if (c != '\n' && c != '\r')
                continue;
            // The line end that closes a comment goes on through the code below and becomes a
            // space, so the words on either side of the comment stay separate.
            inComment = false;
        }
        // Characters beyond the limit are dropped but still read up to the semicolon. The
        // semicolon is then dropped too, and ExecuteKeyword recognises a cut statement by its
        // absence.
        const bool room = statement->size() < size_t(JamRunContext::kMaxStatement);
        if (inString) {
            if (room)
                statement->push_back(char(c));
            if (c == '"')
                inString = false;
            continue;
        }
        if (c == '\'') {
            inComment = true;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        // What has been collected so far is the label. Clearing the text and start makes the
        // statement begin after it: "L1: GOTO L1;" gives label "L1", text "GOTO L1;" and a start
        // at the G, which is where a jump to L1 lands. A second colon is a syntax error.
        if (c == ':') {
            if (!label->empty())
                return kJamSyntax;
            *label = JamText::Trim(*statement);
            if (label->size() > size_t(JamSymbolTable::kMaxName))
                return kJamIllegalName;
            if (label->empty())
                return kJamSyntax;
            statement->clear();
            start = -1;
            continue;
        }
        if (c == '"')
            inString = true;
        // Letters after an @ keep their case until a character other than a letter, digit, space
        // or underscore appears.
        if (c == '@')
            inLiteral = true;
        else if (inLiteral && !(std::isalnum(c) || c == ' ' || c == '_'))
            inLiteral = false;
        // Leading spaces vanish and runs shrink to one, so later code can cut at fixed offsets
        // such as the keyword length. Line breaks and tabs count as spaces by now.
        if (c == ' ' && (statement->empty() || statement->back() == ' '))
            continue;
        if (c == ';') {
            if (room)
                statement->push_back(';');
            // A lone semicolon has no earlier character to mark its start, so its own offset is
            // used.
            if (start < 0)
                start = offset;
            break;
        }
        if (!room)
            continue;
        if (!keepCase && !inLiteral && !inString)
            c = std::toupper(c);
        if (start < 0)
            start = offset;
        statement->push_back(char(c));
        // In a BOOLEAN statement the text after the first closing bracket keeps its case, so array
        // data written there arrives unchanged.
        if (c == ']' && !keepCase && statement->compare(0, 7, "BOOLEAN") == 0)
            keepCase = true;
    }
    m_run.statementStart = start;
    m_run.statementEnd = m_run.position;
    return kJamSuccess;
}

// The outermost run and each nested block have their own call of this method, with done passed
// down so that an EXIT at any depth ends them all.
int JamInterpreter::Loop(bool* done, int stopDepth)
{
    std::string statement;
    std::string label;
    bool again = false;
    while (!*done) {
        if (m_run.host.Failed())
            return kJamHostFailure;
        // Counts rounds, so an IF whose condition holds costs two: one for the IF and one for the
        // statement after THEN. Reading ahead adds to the same counter.
        if (++m_statements > m_budget)
            return kJamInternal;
        if (!again) {
            int status = ReadStatement(&statement, &label);
            if (status != 0)
                return status;
            if (!label.empty()) {
                // The label is defined before its statement is executed, so a statement can jump
                // to its own label without a search.
                status = m_run.DefineSymbol(kJamLabel, label, 0, m_run.statementStart, nullptr);
                if (status != 0)
                    return status;
            }
        }
        again = false;
        m_lastWasEnd = false;
        // With again set, statement holds the part after THEN and the next round executes it
        // without reading. The bounds still cover the whole IF, so a version 1 CALL in it returns
        // behind the IF.
        const int status = Execute(statement, done, &again);
        m_run.FreeTemporaries();
        if (status != 0)
            return status;
        if (m_run.host.Failed())
            return kJamHostFailure;
        // The depth test is needed besides the flag. A nested block leaves m_lastWasEnd set when
        // it returns here, but this loop's own call record is then still on the stack: with
        // stopDepth 0 the size is 1, and the loop goes on.
        if (stopDepth >= 0 && m_lastWasEnd && int(m_stack.size()) == stopDepth)
            return kJamSuccess;
    }
    return kJamSuccess;
}

// The first statement that belongs to one version settles it for the run; a later one of the other
// version gives a syntax error. Callers that ignore the result only want to settle an open
// version.
int JamInterpreter::SetVersion(int version)
{
    if (m_run.version == 0)
        m_run.version = version;
    return m_run.version == version ? kJamSuccess : kJamSyntax;
}

// Handles the two forms that are not plain keywords: an assignment without LET, which version 2
// allows for a known variable or array, and IF.
int JamInterpreter::Execute(std::string& statement, bool* done, bool* again)
{
    const int code = KeywordCode(statement);
    if (code == 0) {
        const std::string name = JamText::LeadingName(statement);
        const int symbol = name.size() < 32 ? m_run.symbols.Find(name) : -1;
        const int kind = symbol >= 0 ? m_run.symbols.At(symbol).kind : 0;
        // The range test relies on the variable and array kinds being numbered consecutively in
        // the symbol kinds.
        if (m_run.version != 2 || kind < kJamIntegerVariable || kind > kJamBooleanArrayConst)
            return kJamSyntax;
        if (m_run.phase != 3)
            return kJamPhaseError;
        return m_declarations.Assign(statement);
    }
    if (code == kIf) {
        if (m_run.version == 2 && m_run.phase != 3)
            return kJamPhaseError;
        const size_t then = JamText::FindWord(statement, "THEN", 2);
        if (then == std::string::npos)
            return kJamSyntax;
        std::int32_t value = 0;
        int type = 0;
        // The condition lies between the two characters of IF and the word THEN. In "IF A THEN
        // GOTO L;" it is " A ", and when it holds the statement becomes "GOTO L;". When it does
        // not, the rest is skipped unchecked.
        const int status = m_run.Evaluate(statement.substr(2, then - 2), &value, &type);
        if (status != 0)
            return status;
        if (!JamIsBooleanLike(type))
            return kJamTypeMismatch;
        if (value) {
            statement = JamText::Trim(statement.substr(then + 4));
            *again = true;
        }
        return kJamSuccess;
    }
    return ExecuteKeyword(code, statement, done, again);
}

int JamInterpreter::ExecuteKeyword(int code, const std::string& statement, bool* done, bool*)
{
    const std::string keyword = kKeywords[code - 1];
    std::string arguments = statement.substr(keyword.size());
    // False when ReadStatement had to cut the statement, as the closing semicolon is then missing.
    const bool whole = !arguments.empty() && arguments.back() == ';';
    if (whole)
        arguments.pop_back();
    arguments = JamText::Trim(arguments);
    const bool v2 = m_run.version == 2;
    // Phase 0 is the start, 1 follows a NOTE, 2 means ACTION statements are being read, 3 is the
    // chosen action with its procedures, and 4 a DATA block being run. The tests below apply it to
    // version 2, since a version 1 program has no such sections.
    const int phase = m_run.phase;
    int status = 0;
    switch (code) {
    case kAction:
        return Action(arguments, done);
    case kBoolean:
    case kInteger:
        // BOOLEAN settles an open version as 1, because a version 2 program has met an ACTION
        // before it gets to its declarations. INTEGER leaves the version open.
        if (code == kBoolean)
            SetVersion(1);
        if (m_run.version == 2 && phase != 3 && phase != 4)
            return kJamPhaseError;
        return m_declarations.Declare(statement, code == kBoolean);
    case kCall:
    case kGoto:
        SetVersion(1);
        if (m_run.version == 2 && phase != 3)
            return kJamPhaseError;
        if (!whole)
            return kJamSyntax;
        return Jump(arguments, code == kCall, done);
    case kCrc:
        return kJamPhaseError;
    case kData:
    case kProcedure:
        if ((status = SetVersion(2)) != 0)
            return status;
        // A matching ACTION would have run its procedures and ended the program, so meeting a
        // block while still in phase 2 means that none matched.
        if (phase == 2)
            return kJamActionNotFound;
        // RunProcedure and RunDataBlock start at the block's header, so this statement is executed
        // again in phase 3 or 4 and has to be accepted there.
        if (phase != 3 && !(code == kData && phase == 4))
            return kJamPhaseError;
        return Block(code, arguments);
    case kPadding:
        if ((status = SetVersion(1)) != 0)
            return status;
        return whole ? m_scans.Execute(keyword, arguments) : kJamSyntax;
    case kTrst:
        SetVersion(2);
        [[fallthrough]];
    case kDrScan:
    case kDrStop:
    case kIrScan:
    case kIrStop:
    case kPreDr:
    case kPreIr:
    case kPostDr:
    case kPostIr:
    case kState:
    case kWait:
        if (m_run.version == 2 && phase != 3)
            return kJamPhaseError;
        return whole ? m_scans.Execute(keyword, arguments) : kJamSyntax;
    case kEndData:
    case kEndProc:
        SetVersion(2);
        // The "?" stands in for a cut statement: End refuses any argument, so it comes back as a
        // syntax error.
        return End(code, whole ? arguments : std::string("?"));
    case kReturn:
        if ((status = SetVersion(1)) != 0)
            return status;
        return End(code, whole ? arguments : std::string("?"));
    case kFrequency:
        if ((status = SetVersion(2)) != 0)
            return status;
        // Leaves for the shared phase and completeness tests below, then the second switch.
        break;
    case kLet:
        if ((status = SetVersion(1)) != 0)
            return status;
        return m_declarations.Assign(statement.substr(3));
    case kNote:
        // Reads m_run.phase afresh in the return, because the local copy still holds the value
        // from before this change.
        if (phase == 0)
            m_run.phase = 1;
        return v2 && m_run.phase != 1 ? kJamPhaseError : kJamSuccess;
    case kRem:
        return kJamSuccess;
    case kVector:
    case kVmap:
        m_run.host.Message(keyword + " instruction is not supported\r\n");
        return kJamSuccess;
    default:
        break;
    }
    // EXIT, EXPORT, FOR, FREQUENCY, NEXT, POP, PRINT, PUSH
    if (m_run.version == 2 && phase != 3)
        return kJamPhaseError;
    if (!whole)
        return kJamSyntax;
    switch (code) {
    case kExit:
        return Exit(arguments, done);
    case kFor:
        return For(arguments);
    case kNext:
        return Next(arguments);
    case kPrint:
        return Print(arguments);
    case kPush: {
        StackRecord record;
        record.kind = kRecordPush;
        int type = 0;
        status = m_run.Evaluate(arguments, &record.value, &type);
        return status != 0 ? status : Push(record);
    }
    case kPop: {
        if (m_stack.empty() || m_stack.back().kind != kRecordPush)
            return kJamUnexpectedPop;
        const std::int32_t value = m_stack.back().value;
        m_stack.pop_back();
        // A PUSH record does not keep the type of its value. A popped 0 or 1 may therefore go to a
        // Boolean or an integer, while 7, say, fits an integer alone.
        return m_declarations.Store(arguments, value,
                                    value == 0 || value == 1 ? kJamTypeEither : kJamTypeInteger);
    }
    case kExport: {
        const std::vector<std::string> parts = JamText::SplitTopLevel(arguments, ',');
        const std::string key = parts.size() == 2 ? JamText::Trim(parts[0]) : std::string();
        // The length test comes first because a single quote mark would otherwise pass as both the
        // opening and the closing one.
        if (key.size() < 2 || key.front() != '"' || key.back() != '"')
            return kJamSyntax;
        std::int32_t value = 0;
        int type = 0;
        status = m_run.Evaluate(parts[1], &value, &type);
        if (status != 0)
            return status;
        if (type == kJamTypeNone)
            return kJamTypeMismatch;
        m_run.host.Export(key.substr(1, key.size() - 2), value);
        return kJamSuccess;
    }
    case kFrequency: {
        // FREQUENCY without an argument passes -1 to the host.
        std::int32_t hertz = -1;
        if (!arguments.empty() && (status = m_run.EvaluateInteger(arguments, &hertz)) != 0)
            return status;
        return m_run.host.SetFrequency(hertz) != 0 ? kJamBounds : kJamSuccess;
    }
    default:
        return kJamSyntax;
    }
}

// FOR, PUSH and call records share these 16 places, so the limit also bounds how deeply blocks can
// nest.
int JamInterpreter::Push(StackRecord record)
{
    if (int(m_stack.size()) >= kStackSize)
        return kJamOutOfMemory;
    m_stack.push_back(record);
    return kJamSuccess;
}

// Each ACTION is compared with the requested name until one matches; that one runs its whole list
// here and ends the program. The others just leave the phase at 2.
int JamInterpreter::Action(const std::string& arguments, bool* done)
{
    int status = SetVersion(2);
    if (status != 0)
        return status;
    if (m_run.phase == 3 || m_run.phase == 4)
        return kJamPhaseError;
    m_run.phase = 2;
    const std::string name = JamText::LeadingName(arguments);
    if (name.empty() || !std::isalpha((unsigned char)name[0]))
        return kJamSuccess;
    if (!m_run.haveAction)
        return kJamActionNotFound;
    if (!SameIgnoringCase(name, m_run.action))
        return kJamSuccess;
    m_run.phase = 3;
    std::string rest = JamText::Trim(arguments.substr(name.size()));
    // A quoted description may stand between the name and the equals sign, and is skipped.
    if (!rest.empty() && rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        if (close == std::string::npos)
            return kJamSyntax;
        rest = JamText::Trim(rest.substr(close + 1));
    }
    if (!rest.empty()) {
        if (rest[0] != '=')
            return kJamSyntax;
        for (const std::string& item : JamText::SplitTopLevel(rest.substr(1), ',')) {
            status = ActionItem(item, done);
            // An EXIT inside a procedure ends the list early and keeps its own exit code, instead
            // of the 0 set after the last item.
            if (status != 0 || *done)
                return status;
        }
    }
    *done = true;
    m_exitCode = 0;
    return kJamSuccess;
}

int JamInterpreter::ActionItem(const std::string& itemText, bool* done)
{
    const std::string item = JamText::Trim(itemText);
    const std::string name = JamText::LeadingName(item);
    if (name.empty() || !std::isalpha((unsigned char)name[0]))
        return kJamSyntax;
    const std::string mark = JamText::Trim(item.substr(name.size()));
    std::int32_t value = 0;
    const bool defined = m_run.DefinitionValue(name, &value);
    // A procedure without a mark is run regardless of definitions. OPTIONAL needs a definition
    // with a non-zero value, RECOMMENDED runs unless it is defined as 0. With no definition given,
    // OPTIONAL is thus skipped and RECOMMENDED is run.
    bool run = true;
    if (mark == "OPTIONAL")
        run = defined && value != 0;
    else if (mark == "RECOMMENDED")
        run = !(defined && value == 0);
    else if (!mark.empty())
        return kJamSyntax;
    return run ? RunProcedure(name, done) : kJamSuccess;
}

// On a miss, reads on from the current position and defines each DATA or PROCEDURE header it
// passes, without executing the bodies. A later search can then find those blocks even when the
// position is already beyond them. The symbol found may be of another kind, so callers check it.
int JamInterpreter::FindBlock(const std::string& name, bool, int* symbol)
{
    *symbol = m_run.symbols.Find(name);
    if (*symbol >= 0)
        return kJamSuccess;
    const std::int32_t start = m_run.statementStart;
    const std::int32_t end = m_run.statementEnd;
    const std::int32_t position = m_run.position;
    std::string statement;
    std::string label;
    int status = 0;
    while ((status = ReadStatement(&statement, &label)) == 0) {
        if (++m_statements > m_budget)
            break;
        const int code = KeywordCode(statement);
        if (code != kData && code != kProcedure)
            continue;
        std::string arguments = statement.substr(code == kData ? 4 : 9);
        if (!arguments.empty() && arguments.back() == ';')
            arguments.pop_back();
        status = Block(code, JamText::Trim(arguments));
        if (status != 0)
            break;
        *symbol = m_run.symbols.Find(name);
        if (*symbol >= 0)
            break;
    }
    // The search must leave no trace in the reading state, or the caller would carry on at the
    // block it found.
    m_run.statementStart = start;
    m_run.statementEnd = end;
    m_run.position = position;
    if (*symbol >= 0)
        return kJamSuccess;
    return status == kJamEndOfFile || status == 0 ? kJamUndefinedSymbol : status;
}

// Reached twice for a block that is run: once when its header is first read and again when
// execution starts at it. The recorded offset is that of the header itself.
int JamInterpreter::Block(int code, const std::string& arguments)
{
    const std::string name = JamText::LeadingName(arguments);
    std::string rest = JamText::Trim(arguments.substr(name.size()));
    int symbol = -1;
    int status = m_run.DefineSymbol(code == kData ? kJamDataBlock : kJamProcedure, name, 0,
                                    m_run.statementStart, &symbol);
    if (status != 0)
        return status;
    if (code == kData)
        return rest.empty() ? kJamSuccess : kJamSyntax;
    if (rest.empty())
        return kJamSuccess;
    if (JamText::FindWord(rest, "USES") != 0)
        return kJamSyntax;
    // Stores the USES list on the first visit; the second finds the record in place and leaves it.
    if (m_run.symbols.At(symbol).record < 0)
        return m_run.symbols.AllocateText(symbol, JamText::Trim(rest.substr(4)));
    return kJamSuccess;
}

int JamInterpreter::PrepareUses(const std::string& list)
{
    m_run.usesFlag = true;
    int status = 0;
    for (const std::string& item : JamText::SplitTopLevel(list, ',')) {
        const std::string name = JamText::Trim(item);
        if (!JamSymbolTable::IsValidName(name)) {
            status = kJamSyntax;
            // Errors leave by break rather than return, so that usesFlag is cleared on this path
            // too.
            break;
        }
        if ((status = RunDataBlock(name)) != 0)
            break;
    }
    m_run.usesFlag = false;
    return status;
}

// Runs the DATA blocks named in USES first, then the body in a nested Loop, whose stop depth is
// taken before the call record is pushed. ENDPROC removes that record and so brings the stack back
// to this depth.
int JamInterpreter::RunProcedure(const std::string& name, bool* done)
{
    int symbol = -1;
    int status = FindBlock(name, false, &symbol);
    if (status != 0)
        return status;
    // A copy rather than a reference, since PrepareUses executes statements that can add symbols
    // before the offset is used.
    const JamSymbol procedure = m_run.symbols.At(symbol);
    if (procedure.kind != kJamProcedure)
        return kJamInternal;
    if (procedure.record >= 0 && (status = PrepareUses(m_run.symbols.Record(procedure.record).text)) != 0)
        return status;
    const int depth = int(m_stack.size());
    StackRecord call;
    call.kind = kRecordCall;
    call.returnPosition = m_run.statementEnd;
    if ((status = Push(call)) != 0)
        return status;
    if (m_run.SetPosition(procedure.offset) != 0)
        return kJamFileAccess;
    const int block = m_run.currentBlock;
    const int phase = m_run.phase;
    m_run.currentBlock = symbol;
    m_run.phase = 3;
    status = Loop(done, depth);
    // Block and phase are put back before the status is looked at, so they are right for the
    // caller after an error as well.
    m_run.currentBlock = block;
    m_run.phase = phase;
    return status;
}

// Runs a DATA block at most once with success: the symbol's value serves as the "already run"
// mark, so several procedures can name the same block without its declarations being repeated.
int JamInterpreter::RunDataBlock(const std::string& name)
{
    int symbol = -1;
    int status = FindBlock(name, true, &symbol);
    if (status != 0)
        return status;
    const JamSymbol block = m_run.symbols.At(symbol);
    // USES lists may name procedures as well as DATA blocks; a procedure needs no preparation and
    // is accepted.
    if (block.kind == kJamProcedure)
        return kJamSuccess;
    if (block.kind != kJamDataBlock)
        return kJamInternal;
    if (block.value != 0)
        return kJamSuccess;
    const int depth = int(m_stack.size());
    StackRecord call;
    call.kind = kRecordCall;
    call.returnPosition = m_run.statementEnd;
    if ((status = Push(call)) != 0)
        return status;
    if (m_run.SetPosition(block.offset) != 0)
        return kJamFileAccess;
    const int current = m_run.currentBlock;
    const int phase = m_run.phase;
    m_run.currentBlock = symbol;
    m_run.phase = 4;
    bool exited = false;
    status = Loop(&exited, depth);
    m_run.currentBlock = current;
    m_run.phase = phase;
    if (status != 0)
        return status;
    // EXIT is not allowed to end the program from a DATA block. The local flag catches it here
    // instead of passing it on.
    if (exited)
        return kJamInternal;
    m_run.symbols.At(symbol).value = 1;
    return kJamSuccess;
}

// A version 2 CALL runs a procedure, which must be the current one or be named in its USES list.
// GOTO, and CALL in version 1, go to a label.
int JamInterpreter::Jump(const std::string& name, bool call, bool* done)
{
    if (name.empty() || !std::isalpha((unsigned char)name[0]) || JamText::LeadingName(name) != name)
        return kJamSyntax;
    if (call && m_run.version == 2) {
        const int current = m_run.currentBlock;
        const bool self = current >= 0 && m_run.symbols.At(current).name == name;
        if (!self && !m_run.UsesNames(current, name))
            return kJamScopeError;
        // An EXIT inside the callee sets done, which ends every loop.
        return RunProcedure(name, done);
    }
    const std::int32_t start = m_run.statementStart;
    const std::int32_t end = m_run.statementEnd;
    const std::int32_t position = m_run.position;
    int symbol = m_run.symbols.Find(name);
    // An unknown label can only lie further on, as labels already read are defined. The labels
    // passed on the way are defined too, which saves later searches.
    if (symbol < 0) {
        std::string statement;
        std::string label;
        while (ReadStatement(&statement, &label) == 0) {
            if (++m_statements > m_budget)
                break;
            if (!label.empty()) {
                if (m_run.DefineSymbol(kJamLabel, label, 0, m_run.statementStart, nullptr) != 0)
                    break;
                if (label == name) {
                    symbol = m_run.symbols.Find(name);
                    break;
                }
            }
            // In version 2 the search stops at the end of the current procedure, so a GOTO cannot
            // find a label in the next one.
            if (m_run.version == 2 && KeywordCode(statement) == kEndProc)
                break;
        }
        m_run.statementStart = start;
        m_run.statementEnd = end;
        m_run.position = position;
        if (symbol < 0)
            return kJamUndefinedSymbol;
    }
    const JamSymbol& target = m_run.symbols.At(symbol);
    if (target.kind != kJamLabel)
        return kJamSuccess;
    if (call) {
        StackRecord record;
        record.kind = kRecordCall;
        // Uses the end saved before the search, so RETURN continues right behind the CALL.
        record.returnPosition = end;
        const int status = Push(record);
        if (status != 0)
            return status;
    }
    return m_run.SetPosition(target.offset) == 0 ? kJamSuccess : kJamFileAccess;
}

int JamInterpreter::End(int, const std::string& arguments)
{
    if (!arguments.empty())
        return kJamSyntax;
    // The top record has to be the call itself. A FOR without its NEXT or a PUSH without its POP
    // inside the body is still on top and makes the return fail.
    if (m_stack.empty() || m_stack.back().kind != kRecordCall)
        return kJamUnexpectedReturn;
    const std::int32_t back = m_stack.back().returnPosition;
    m_stack.pop_back();
    m_lastWasEnd = true;
    // When the call was the last statement of the text there is nothing to go back to; the
    // position is set to the end, and the next read reports end of file.
    if (back >= m_run.size) {
        m_run.position = m_run.size;
        return kJamSuccess;
    }
    return m_run.SetPosition(back) == 0 ? kJamSuccess : kJamFileAccess;
}

// Evaluates the bounds once, sets the variable and records where the body starts. "I = 1 TO 10
// STEP 2" gives start 1, stop 10 and step 2. There is no test here, so the body runs at least
// once, even for "I = 5 TO 1".
int JamInterpreter::For(const std::string& arguments)
{
    const size_t equals = arguments.find('=');
    const size_t to = JamText::FindWord(arguments, "TO");
    if (equals == std::string::npos || to == std::string::npos || to < equals)
        return kJamSyntax;
    const size_t stepAt = JamText::FindWord(arguments, "STEP", to);
    const std::string name = JamText::Trim(arguments.substr(0, equals));
    std::int32_t start = 0;
    std::int32_t stop = 0;
    std::int32_t step = 1;
    int status = m_run.EvaluateInteger(arguments.substr(equals + 1, to - equals - 1), &start);
    if (status == 0)
        status = m_run.EvaluateInteger(
            arguments.substr(to + 2, stepAt == std::string::npos ? std::string::npos : stepAt - to - 2),
            &stop);
    if (status == 0 && stepAt != std::string::npos)
        status = m_run.EvaluateInteger(arguments.substr(stepAt + 4), &step);
    if (status != 0)
        return status;
    // Next tests for positive and negative steps only, so a step of 0 would never meet its end
    // condition.
    if (step == 0)
        return kJamSyntax;
    int symbol = -1;
    if ((status = m_run.FindSymbol(name, &symbol)) != 0)
        return status;
    if (m_run.symbols.At(symbol).kind != kJamIntegerVariable)
        return kJamTypeMismatch;
    m_run.symbols.At(symbol).value = start;
    StackRecord record;
    record.kind = kRecordFor;
    record.variable = symbol;
    record.loopPosition = m_run.statementEnd;
    record.stop = stop;
    record.step = step;
    return Push(record);
}

int JamInterpreter::Next(const std::string& arguments)
{
    int symbol = -1;
    int status = m_run.FindSymbol(arguments, &symbol);
    if (status != 0)
        return status;
    JamSymbol& variable = m_run.symbols.At(symbol);
    if (variable.kind != kJamIntegerVariable)
        return kJamTypeMismatch;
    // NEXT must name the variable of the innermost open loop; crossed loops are refused.
    if (m_stack.empty() || m_stack.back().kind != kRecordFor || m_stack.back().variable != symbol)
        return kJamUnexpectedNext;
    const StackRecord& loop = m_stack.back();
    if ((loop.step > 0 && variable.value >= loop.stop) || (loop.step < 0 && variable.value <= loop.stop)) {
        m_stack.pop_back();
        return kJamSuccess;
    }
    // Added in 64 bits so that passing the 32-bit range is detected rather than wrapping.
    const std::int64_t next = std::int64_t(variable.value) + loop.step;
    if (next > INT32_MAX || next < INT32_MIN)
        return kJamIntegerOverflow;
    variable.value = std::int32_t(next);
    return m_run.SetPosition(loop.loopPosition) == 0 ? kJamSuccess : kJamFileAccess;
}

int JamInterpreter::Print(const std::string& arguments)
{
    std::string text;
    for (const std::string& raw : JamText::SplitTopLevel(arguments, ',')) {
        const std::string item = JamText::Trim(raw);
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
            text += item.substr(1, item.size() - 2);
            continue;
        }
        std::int32_t value = 0;
        int type = 0;
        if (item.compare(0, 5, "CHR$(") == 0 && item.back() == ')') {
            // Cuts off the five characters of "CHR$(" and the closing bracket: "CHR$(65)" has 8
            // characters, so 2 are taken from offset 5, giving 65 and the letter A. Values outside
            // 0 to 127 print as character 127.
            const int status = m_run.Evaluate(item.substr(5, item.size() - 6), &value, &type);
            if (status != 0)
                return status;
            text.push_back(char(value < 0 || value > 127 ? 127 : value));
            continue;
        }
        const int status = m_run.Evaluate(item, &value, &type);
        if (status != 0)
            return status;
        text += std::to_string(value);
    }
    if (text.size() > size_t(JamRunContext::kMaxStatement))
        text.resize(size_t(JamRunContext::kMaxStatement));
    m_run.host.PrintText(text);
    return kJamSuccess;
}

int JamInterpreter::Exit(const std::string& arguments, bool* done)
{
    std::int32_t value = 0;
    const int status = m_run.EvaluateInteger(arguments, &value);
    if (status != 0)
        return status;
    // The range is symmetric, so -32768 is refused although 16 bits could hold it.
    if (value < -32767 || value > 32767)
        return kJamIntegerOverflow;
    // Version 2 codes are renumbered once, with no chaining: 10 becomes 4, while a program's own 4
    // becomes 8. Codes not listed, such as 0 and 1, pass unchanged.
    if (m_run.version == 2) {
        switch (value) {
        case 4:
            value = 8;
            break;
        case 6:
            value = 2;
            break;
        case 7:
            value = 3;
            break;
        case 9:
            value = 5;
            break;
        case 10:
            value = 4;
            break;
        case 11:
            value = 6;
            break;
        default:
            break;
        }
    }
    m_exitCode = value;
    *done = true;
    return kJamSuccess;
}

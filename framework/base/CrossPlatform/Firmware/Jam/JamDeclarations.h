#pragma once

#include <cstdint>
#include <string>

class JamRunContext;

// The statements that make and change a program's variables and arrays:
// INTEGER and BOOLEAN declarations with their initial data, LET and the bare
// assignment of version 2 programs, and POP's store into a target.
class JamDeclarations
{
public:
    explicit JamDeclarations(JamRunContext& run) : m_run(run) {}

    // statement: the whole statement text, ending with ';' when it was read whole.
    int Declare(const std::string& statement, bool isBoolean);
    // text: the assignment after LET (or the whole statement), with its ';'.
    int Assign(const std::string& text);
    // Stores a value of the given type into a variable or array element.
    int Store(const std::string& target, std::int32_t value, int type);

private:
    int LoadInitialData(int symbol, const std::string& data, bool isBoolean, bool whole);
    // The data after '=' read again from the program text (a statement longer
    // than the buffer), whitespace and comments removed, through ';'.
    int ReadDataFromText(std::string* data);

    JamRunContext& m_run;
};

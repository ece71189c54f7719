#pragma once

#include <string>

class JamRunContext;

// The statements that drive the JTAG port: DRSCAN, IRSCAN, DRSTOP, IRSTOP,
// PREDR, PREIR, POSTDR, POSTIR, PADDING, STATE, WAIT and TRST.
class JamScanStatements
{
public:
    explicit JamScanStatements(JamRunContext& run) : m_run(run) {}

    // keyword: the statement's keyword; arguments: the text after it without its ';'.
    int Execute(const std::string& keyword, const std::string& arguments);

private:
    int Scan(bool ir, const std::string& arguments);
    int Padding(int which, const std::string& arguments);
    int Wait(const std::string& arguments);

    JamRunContext& m_run;
};

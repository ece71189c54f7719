#pragma once

// Steps announced and done of one long operation (writing a document,
// building a package), handed to the progress sink with every report.
struct ProgressCounter
{
    int total = 0;
    int done = 0;
};

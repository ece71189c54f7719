// A signed overflow the undefined-behaviour sanitizer reports: a build whose
// sanitizers stop at their first report never prints the line after it.
#include <climits>
#include <cstdio>

int main(int argc, char**)
{
    volatile int largest = INT_MAX;
    const int past = largest + argc;
    std::printf("the program went on past the report (%d)\n", past);
    return 0;
}

// A converter library that has only the functions a converter object needs
// to be made and released: every other call must fail as a missing function.
#define PLIM_PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

PLIM_PARTIAL_EXPORT int PlimNewSession()
{
    return 5;
}

PLIM_PARTIAL_EXPORT int PlimEndSession(int)
{
    return 1;
}

PLIM_PARTIAL_EXPORT int PlimSetFlags(int, int, int)
{
    return 1;
}

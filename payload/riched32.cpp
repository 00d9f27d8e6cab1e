// Stand-in for the rich-edit library that the product carries. It loads and
// unloads and exports one function that names it.
#include <windows.h>

extern "C" __declspec(dllexport) const char* WINAPI QuonelStandInName() { return "riched32 stand-in"; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

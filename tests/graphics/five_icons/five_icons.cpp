// A library that holds nothing but its five icon resources: the tests take icons from it as a
// script takes them from a program file.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

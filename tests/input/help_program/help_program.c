/* A stand-in for the system's help program, winhlp32.exe: the cursor tests load it as a library
   for its cursor resource. It is built for the tests only and never shipped. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show;
    return 0;
}

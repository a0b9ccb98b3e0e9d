/* A debug module for the HSP 3 runtime in the tests: the runtime loads "hsp3debug.dll" when a
   script stops on a run-time error, and without one shows "No debug module." in a message box
   before the box with the error itself. With this one present, the first box the harness sees
   names the error and its line. It opens no window and answers nothing. */
#include <windows.h>

int __stdcall debugini(void* info, int p2, int p3, int p4) {
    (void)info; (void)p2; (void)p3; (void)p4;
    return 0;
}

int __stdcall debug_notice(void* info, int p2, int p3, int p4) {
    (void)info; (void)p2; (void)p3; (void)p4;
    return 0;
}

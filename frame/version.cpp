#include "frame/hspdllh4.h"

using namespace ciswwra;

// Version 2.30: the script reads 230.
Result __stdcall koexver(Param, Param, Param, Param) { return hand_back(230); }

// The colour-keyed copy's settings, of which the figure commands use the key colour.
#pragma once

#include <windows.h>

namespace ciswwra {

// The key colour stored by xgrfcol; black until then.
COLORREF key_colour();

}  // namespace ciswwra

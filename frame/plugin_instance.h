// The plugin's own module, as the instance handle of calls that look in a module's resources or
// tag what they make with their owner.
#pragma once

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ciswwra {

// The linker places the module's DOS header at its base address, which is the instance handle.
inline HINSTANCE plugin_instance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace ciswwra

// Polling of the latched menu, toolbar and tray events.
#include <utility>

#include "frame/hspdllh4.h"
#include "frame/window_subclass.h"

using namespace ciswwra;

Result __stdcall toolcmd(Param, Param, Param, Param) {
    return hand_back(static_cast<std::int32_t>(std::exchange(event_latches().command, 0)));
}

Result __stdcall taskcmd(Param, Param, Param, Param) {
    return hand_back(static_cast<std::int32_t>(std::exchange(event_latches().tray_event, 0)));
}

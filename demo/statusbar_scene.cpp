// Status bar with three parts, texts and the host's icon.
#include <string>

#include "demo/demo.h"
#include "host/host_variable.h"
#include "host/plugin.h"

namespace {

// Creates the bar first and then splits it into parts, since the text calls name a part by its
// index.
void show_status_bar(host::StandInWindow& window) {
    using host::address_param;
    using host::call;
    call("stsbar", window.record(), 64, 256);
    auto edges = host::GuardedVariable::integers({200, 420, -1});
    // The count has to match the array: three edges for the parts 0, 1 and 2 that the texts below
    // fill.
    call("stscell", edges.record(), 3);
    call("stsinf", 0, address_param("Ciswwra 2.30"));
    const std::string description = host::sjis(u8"ＨＳＰ拡張プラグイン");
    call("stsinf", 1, address_param(description.c_str()));
    call("stsinf", 2, address_param("    ready"));
    call("stsicon", window.record(), 2);
}

const demo::SceneRegistration scene("status bar", 10, show_status_bar);

}  // namespace

// What every reliability test program runs the plugin inside: the calls that would reach beyond
// the test answered in the plugin's import table, every modal loop ended from inside, a watchdog
// for calls that hang and a report of the call that crashed.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace reliability {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The plugin's imports that the sandbox answers itself, and how often each was called.
    const std::map<std::string, int>& intercepted_calls() const;
    static const std::set<std::string>& intercepted_functions();

    // Names the call under way, for the watchdog and the crash report; "" when none.
    static void begin_call(const std::string& description);
    static void end_call();
    // Calls that took longer than the watchdog allows end the program with this description.
    static constexpr DWORD hang_milliseconds = 20000;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The names of the functions the plugin imports, as its file lists them.
std::vector<std::string> plugin_imports();

}  // namespace reliability

// The command table as data: each command's name, the meaning of its result and the kind of each
// of its four parameters, for code that walks all commands (tests, generated documentation).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "frame/command_table.h"

namespace ciswwra {

enum class ResultKind { status, value, handle, error };
enum class ParamKind { integer, string, window, variable, buffer, hwnd, unused };

struct CommandInfo {
    std::string_view name;
    ResultKind result;
    std::array<ParamKind, 4> params;
};

#define CISWWRA_COMMAND_INFO(name, result, kind1, kind2, kind3, kind4) \
    CommandInfo{#name, ResultKind::result, {ParamKind::kind1, ParamKind::kind2, ParamKind::kind3, ParamKind::kind4}},
inline constexpr CommandInfo command_infos[] = {CISWWRA_COMMANDS(CISWWRA_COMMAND_INFO)};
#undef CISWWRA_COMMAND_INFO

inline constexpr std::size_t command_count = std::size(command_infos);

constexpr std::string_view to_string(ResultKind kind) {
    constexpr std::string_view names[] = {"status", "value", "handle", "error"};
    return names[static_cast<int>(kind)];
}
constexpr std::string_view to_string(ParamKind kind) {
    constexpr std::string_view names[] = {"integer", "string", "window", "variable", "buffer", "hwnd", "unused"};
    return names[static_cast<int>(kind)];
}

}  // namespace ciswwra

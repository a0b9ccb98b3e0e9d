// The declaration header Ciswwra.as beside the DLL: it binds exactly the commands of the table, and
// its HSP 2 type bits, decoded as the HSP compiler decodes them, pass each parameter in the kind the
// command takes. HSP 2 and HSP 3 read the same file: an "#ifdef __hsp30__" block declares a command
// under another name for HSP 3, where its own name is a built-in command.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/command_info.h"
#include "host/plugin.h"

namespace {

using ciswwra::ParamKind;

struct Declaration {
    std::string name;         // the command word of the script
    std::string export_name;  // the bare export name it binds
    unsigned bits = 0;
    std::string call_form;  // the comment line above it: "name arg, arg"
};

struct Header {
    std::string text;
    int uselib_lines = 0;
    bool uselib_first = false;
    std::vector<Declaration> declarations;        // what the HSP 2 compiler reads
    std::vector<Declaration> hsp3_declarations;   // what the HSP 3 compiler reads (__hsp30__ defined)
    std::vector<std::string> renamed_for_hsp3;    // HSP 2 names declared otherwise under HSP 3
};

std::string header_path() {
    std::string path = host::Plugin::instance().path();
    path.erase(path.find_last_of("\\/") + 1);
    return path + "Ciswwra.as";
}

std::optional<unsigned> hex_bits(const std::string& word) {
    if (word.size() < 2 || word[0] != '$') return std::nullopt;
    unsigned value = 0;
    for (char c : word.substr(1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                : std::tolower(c) - 'a' + 10);
    }
    return value;
}

Header read_header() {
    Header header;
    std::ifstream file(header_path(), std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + header_path());
    std::stringstream buffer;
    buffer << file.rdbuf();
    header.text = buffer.str();

    std::istringstream lines(header.text);
    std::string line;
    std::string comment;
    // Inside "#ifdef __hsp30__": the branch for HSP 3, then after "#else" the one for HSP 2.
    enum class Branch { both, hsp3, hsp2 } branch = Branch::both;
    std::vector<Declaration> hsp3_branch;
    std::vector<Declaration> hsp2_branch;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == ';') {
            comment = line.substr(1);
            comment.erase(0, comment.find_first_not_of(' '));
            continue;
        }
        std::istringstream words(line);
        std::string directive;
        words >> directive;
        if (directive == "#ifdef") {
            std::string symbol;
            words >> symbol;
            if (symbol != "__hsp30__" || branch != Branch::both) throw std::runtime_error("unexpected " + line);
            branch = Branch::hsp3;
        } else if (directive == "#else") {
            if (branch != Branch::hsp3) throw std::runtime_error("#else outside an #ifdef __hsp30__ block");
            branch = Branch::hsp2;
        } else if (directive == "#endif") {
            if (branch != Branch::hsp2) throw std::runtime_error("#endif without the #else for HSP 2");
            if (hsp3_branch.size() != 1 || hsp2_branch.size() != 1)
                throw std::runtime_error("an #ifdef __hsp30__ block must declare one command in each branch");
            header.hsp3_declarations.push_back(hsp3_branch.front());
            header.declarations.push_back(hsp2_branch.front());
            header.renamed_for_hsp3.push_back(hsp2_branch.front().name);
            hsp3_branch.clear();
            hsp2_branch.clear();
            branch = Branch::both;
        } else if (directive == "#uselib") {
            if (branch != Branch::both) throw std::runtime_error("#uselib inside an #ifdef block");
            if (header.declarations.empty()) header.uselib_first = true;
            ++header.uselib_lines;
            std::string library;
            words >> library;
            if (library != "\"Ciswwra.dll\"") throw std::runtime_error("#uselib names " + library);
        } else if (directive == "#func") {
            Declaration declaration;
            std::string bits;
            words >> declaration.name >> declaration.export_name >> bits;
            const auto value = hex_bits(bits);
            if (!value) throw std::runtime_error("unreadable type of " + declaration.name + ": " + bits);
            declaration.bits = *value;
            declaration.call_form = comment;
            switch (branch) {
            case Branch::both:
                header.declarations.push_back(declaration);
                header.hsp3_declarations.push_back(declaration);
                break;
            case Branch::hsp3: hsp3_branch.push_back(declaration); break;
            case Branch::hsp2: hsp2_branch.push_back(declaration); break;
            }
        } else {
            throw std::runtime_error("unexpected line in the header: " + line);
        }
        comment.clear();
    }
    if (branch != Branch::both) throw std::runtime_error("an #ifdef __hsp30__ block is not closed");
    return header;
}

// What the runtime puts into one parameter, as the compiler reads the type bits.
enum class Passed { number, data_address, window_record, variable_record, string_copy, result_buffer, invalid };

struct Decoded {
    Passed p[4];
};

// The compiler's reading: the low two bits give p1 ($00 a number, $01 the address of a variable's
// data, $02 the window record, $03 only as $83 the variable record); $04 makes p2 a string copy;
// p3 is always a number; $10 makes p4 the result-string buffer. No other bit is defined.
Decoded decode(unsigned bits) {
    Decoded d{{Passed::number, Passed::number, Passed::number, Passed::number}};
    switch (bits & 0x03) {
    case 0x00: break;
    case 0x01: d.p[0] = Passed::data_address; break;
    case 0x02: d.p[0] = Passed::window_record; break;
    case 0x03: d.p[0] = (bits & 0x80) ? Passed::variable_record : Passed::invalid; break;
    }
    if ((bits & 0x80) && (bits & 0x03) != 0x03) d.p[0] = Passed::invalid;
    if (bits & 0x04) d.p[1] = Passed::string_copy;
    if (bits & 0x10) d.p[3] = Passed::result_buffer;
    return d;
}

// Whether what the runtime passes at a position fits the kind the command takes there. A kind the
// bits cannot carry at that position must be declared as a plain number.
bool fits(Passed passed, ParamKind kind, int position) {
    switch (kind) {
    case ParamKind::integer:
    case ParamKind::hwnd:
    case ParamKind::unused: return passed == Passed::number;
    case ParamKind::window: return passed == (position == 0 ? Passed::window_record : Passed::number);
    case ParamKind::variable: return passed == (position == 0 ? Passed::variable_record : Passed::number);
    case ParamKind::string:
        if (position == 0) return passed == Passed::data_address;
        if (position == 1) return passed == Passed::string_copy;
        return passed == Passed::number;
    case ParamKind::buffer:
        if (position == 0) return passed == Passed::data_address;
        if (position == 3) return passed == Passed::result_buffer;
        return passed == Passed::number;  // an address the script passes as a number
    }
    return false;
}

// "$02": the type as the header writes it.
std::string type_text(unsigned bits) {
    std::ostringstream text;
    text << '$' << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << bits;
    return text.str();
}

const char* to_text(Passed passed) {
    constexpr const char* names[] = {"a number", "a variable's data address", "the window record",
                                     "the variable record", "a string copy", "refstr", "an undefined type"};
    return names[static_cast<int>(passed)];
}

TEST(ScriptHeader, BindsExactlyTheCommandsOfTheTableInTableOrder) {
    const Header header = read_header();
    EXPECT_EQ(1, header.uselib_lines) << "expected one #uselib \"Ciswwra.dll\"";
    EXPECT_TRUE(header.uselib_first) << "#uselib must come before the first #func";

    ASSERT_EQ(ciswwra::command_count, header.declarations.size())
        << "expected one #func line for each command of the table";
    for (std::size_t i = 0; i < ciswwra::command_count; ++i) {
        const Declaration& declaration = header.declarations[i];
        SCOPED_TRACE(declaration.name);
        EXPECT_EQ(ciswwra::command_infos[i].name, declaration.name) << "line " << i + 1 << " of the #func lines";
        EXPECT_EQ(declaration.name, declaration.export_name) << "the command must bind the export of its own name";
        const std::string decorated = "_" + declaration.export_name + "@16";
        EXPECT_NE(nullptr, GetProcAddress(host::Plugin::instance().module(), decorated.c_str()))
            << "the runtime binds " << decorated << ", which the DLL must export";
    }
}

TEST(ScriptHeader, IsPlainAsciiForEveryCodePage) {
    const Header header = read_header();
    const auto wide = std::find_if(header.text.begin(), header.text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(header.text.end(), wide) << "byte " << (wide - header.text.begin())
                                       << " is not ASCII; the compiler reads the header in the system's code page";
}

TEST(ScriptHeader, TypeBitsPassEachParameterInItsKind) {
    const Header header = read_header();
    for (const Declaration& declaration : header.declarations) {
        const auto info = std::find_if(std::begin(ciswwra::command_infos), std::end(ciswwra::command_infos),
                                       [&](const ciswwra::CommandInfo& c) { return c.name == declaration.name; });
        if (info == std::end(ciswwra::command_infos)) continue;  // reported by the binding test
        EXPECT_EQ(0u, declaration.bits & ~0x97u)
            << declaration.name << ": type " << type_text(declaration.bits) << " sets a bit the compiler does not define";
        const Decoded decoded = decode(declaration.bits);
        for (int position = 0; position < 4; ++position) {
            SCOPED_TRACE(::testing::Message() << declaration.name << " p" << position + 1);
            EXPECT_TRUE(fits(decoded.p[position], info->params[position], position))
                << "type " << type_text(declaration.bits) << " passes " << to_text(decoded.p[position])
                << " where the command takes " << ciswwra::to_string(info->params[position]);
        }
    }
}

// The script writes one argument for each parameter the runtime does not fill itself ($02 fills
// p1, so the first argument becomes p2; $10 fills p4), up to the last one the command uses.
TEST(ScriptHeader, CallFormsWriteOneArgumentForEachParameterTheScriptGives) {
    const Header header = read_header();
    for (const Declaration& declaration : header.declarations) {
        const auto info = std::find_if(std::begin(ciswwra::command_infos), std::end(ciswwra::command_infos),
                                       [&](const ciswwra::CommandInfo& c) { return c.name == declaration.name; });
        if (info == std::end(ciswwra::command_infos)) continue;
        SCOPED_TRACE(declaration.name);
        const Decoded decoded = decode(declaration.bits);
        int expected = 0;
        int written_so_far = 0;
        for (int position = 0; position < 4; ++position) {
            const bool runtime_fills =
                decoded.p[position] == Passed::window_record || decoded.p[position] == Passed::result_buffer;
            if (runtime_fills) continue;
            ++written_so_far;
            if (info->params[position] != ParamKind::unused) expected = written_so_far;
        }
        std::istringstream form(declaration.call_form);
        std::string word;
        form >> word;
        EXPECT_EQ(declaration.name, word) << "the comment above #func shows how the command is written";
        std::string rest;
        std::getline(form, rest);
        const int arguments = rest.find_first_not_of(' ') == std::string::npos
                                  ? 0
                                  : static_cast<int>(std::count(rest.begin(), rest.end(), ',')) + 1;
        EXPECT_EQ(expected, arguments) << "call form \"" << declaration.call_form << "\"";
    }
}

// Declarations worked out by hand from the compiler's type bits, one for each kind of choice.
TEST(ScriptHeader, KnownDeclarations) {
    const Header header = read_header();
    const struct {
        const char* name;
        unsigned bits;
    } cases[] = {{"stsbar", 0x02},    {"koexver", 0x00},  {"stscell", 0x83},   {"stsinf", 0x04},
                 {"strcase", 0x01},   {"gethwnd", 0x93},  {"dragon", 0x02},    {"selfoldlg", 0x16},
                 {"getexname", 0x83}, {"exabout", 0x05},  {"getfreesp", 0x87}, {"tooltip", 0x06}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(header.declarations.begin(), header.declarations.end(),
                                        [&](const Declaration& d) { return d.name == c.name; });
        ASSERT_NE(header.declarations.end(), found) << "expected a #func line for " << c.name;
        EXPECT_EQ(c.bits, found->bits) << "expected #func " << c.name << " " << c.name << " " << type_text(c.bits) << ", found "
                                       << type_text(found->bits);
    }
}

// HSP 3 reads the other branch of each #ifdef __hsp30__ block: the same exports in the same order
// with the same type bits, under a name of its own only where the block renames a command.
TEST(ScriptHeader, Hsp3ReadsTheSameExportsUnderItsOwnNames) {
    const Header header = read_header();
    ASSERT_EQ(header.declarations.size(), header.hsp3_declarations.size())
        << "HSP 2 and HSP 3 must each read one #func line for every command";
    for (std::size_t i = 0; i < header.declarations.size(); ++i) {
        const Declaration& hsp2 = header.declarations[i];
        const Declaration& hsp3 = header.hsp3_declarations[i];
        SCOPED_TRACE(hsp2.name);
        EXPECT_EQ(hsp2.export_name, hsp3.export_name) << "HSP 3 declares " << hsp3.name << " for another export";
        EXPECT_EQ(hsp2.bits, hsp3.bits) << "HSP 3 gets type " << type_text(hsp3.bits) << ", HSP 2 " << type_text(hsp2.bits);
        const bool renamed = std::find(header.renamed_for_hsp3.begin(), header.renamed_for_hsp3.end(), hsp2.name) !=
                             header.renamed_for_hsp3.end();
        if (!renamed) {
            EXPECT_EQ(hsp2.name, hsp3.name) << "only a command in an #ifdef __hsp30__ block has another name";
            continue;
        }
        EXPECT_NE(hsp2.name, hsp3.name) << "an #ifdef __hsp30__ block that renames nothing";
        const auto clash = std::find_if(std::begin(ciswwra::command_infos), std::end(ciswwra::command_infos),
                                        [&](const ciswwra::CommandInfo& c) { return c.name == hsp3.name; });
        EXPECT_EQ(std::end(ciswwra::command_infos), clash) << hsp3.name << " is the name of another command";
        std::istringstream form(hsp3.call_form);
        std::string word;
        form >> word;
        EXPECT_EQ(hsp3.name, word) << "the call form above the HSP 3 line shows the HSP 3 name: \"" << hsp3.call_form << "\"";
        EXPECT_EQ(hsp2.call_form.substr(hsp2.name.size()), hsp3.call_form.substr(hsp3.name.size()))
            << "the same arguments under both names";
    }
}

// HSP 3's own command objcolor (the compiler's table of built-ins) would hide the plugin's.
TEST(ScriptHeader, Hsp3NamesTheObjectColourCommandExobjcolor) {
    const Header header = read_header();
    const auto found = std::find_if(header.hsp3_declarations.begin(), header.hsp3_declarations.end(),
                                    [](const Declaration& d) { return d.export_name == "objcolor"; });
    ASSERT_NE(header.hsp3_declarations.end(), found) << "expected an HSP 3 declaration binding objcolor";
    EXPECT_EQ("exobjcolor", found->name) << "expected #func exobjcolor objcolor under __hsp30__";
}

}  // namespace

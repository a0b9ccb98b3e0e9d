// The help sources beside the DLL, Ciswwra.hs (Japanese) and Ciswwra_en.hs (English), read back
// the way HSP's help browser reads a help source:
//   - a line starting with "%" opens a field; the fields before the first "%index" apply to every
//     entry; "%index" is followed by the command's name and a one-line summary;
//   - the first line of "%prm" is the call, the lines after it describe the parameters;
//   - ";" at the start of a line makes it a comment, "^" alone breaks a paragraph and "^p" / "^P"
//     brackets preformatted lines (the old help manager drops whatever else follows a "^");
//   - an unknown "%" field swallows the lines under it, and "%%" is an escape only the newer
//     browser knows.
// So a text line starting with "%", ";" or "^" would lose text or be taken for a field.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/command_info.h"
#include "host/plugin.h"

namespace {

using ciswwra::ParamKind;

// Cuts the DLL's own path after its last slash or backslash and appends the name. With no slash in
// the path, find_last_of gives npos, npos + 1 wraps to 0 and the whole path is erased, so the name
// stays relative to the current directory.
std::string beside_dll(const std::string& name) {
    std::string path = host::Plugin::instance().path();
    path.erase(path.find_last_of("\\/") + 1);
    return path + name;
}

// Binary mode matters here: text mode on Windows would turn CR LF into LF, and the line end test
// would then report each line as a bare LF. A file that cannot be opened throws, which googletest
// reports as a failure of the running test.
std::string read_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

// One "%" field with the text under it. read_help leaves empty lines and ";" lines out of lines,
// but "^" marks stay in and count towards its size.
struct Field {
    std::string tag;
    int line = 0;  // 1-based line of the tag
    std::vector<std::string> lines;
};

struct Entry {
    std::string name;
    std::string summary;
    int line = 0;
    std::vector<Field> fields;  // in file order, from %group on

    // Gives the first field with this tag, or null when the entry has none. The pointer goes into
    // the entry's own vector, so it is good only while the entry lives and its fields are not
    // changed.
    const Field* field(const std::string& tag) const {
        for (const Field& field : fields) {
            if (field.tag == tag) return &field;
        }
        return nullptr;
    }
};

// The same text in two forms: lines keeps every line, blank and comment lines included, so that
// index + 1 is the line number in the file; header and entries hold what a reader makes of it. The
// test of stray marks walks lines, the others use the parsed form.
struct HelpSource {
    std::vector<std::string> lines;  // without line ends
    std::vector<Field> header;       // the fields before the first %index
    std::vector<Entry> entries;

    const Field* header_field(const std::string& tag) const {
        for (const Field& field : header) {
            if (field.tag == tag) return &field;
        }
        return nullptr;
    }
};

// Only the first column counts, so a "%" further along a line is plain text. A line starting with
// "%%" is a tag too, one named "%" plus whatever follows.
bool is_tag(const std::string& line) { return !line.empty() && line[0] == '%'; }

// Splits the file into lines first and parses them in a second pass, because an entry needs to
// look two lines ahead for its name and summary. Malformed input is not reported here; the tests
// judge the result.
HelpSource read_help(const std::string& name) {
    HelpSource help;
    std::istringstream text(read_bytes(beside_dll(name)));
    std::string line;
    while (std::getline(text, line)) {
        // getline splits at LF and leaves the CR of a CR LF pair on the line. Left there, the CR
        // would make "%index" differ from the tag compared below and an empty line look like text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        help.lines.push_back(line);
    }
    // The list that new fields go to: the header until the first "%index", then the latest
    // entry's. Appending to help.entries may move the entries in memory, so the pointer is set
    // anew right after each append and an old one is not used again.
    std::vector<Field>* fields = &help.header;
    for (std::size_t index = 0; index < help.lines.size(); ++index) {
        const std::string& current = help.lines[index];
        if (!is_tag(current)) {
            // Text before the first field of the current list has nothing to belong to and is
            // dropped, hence the test for an empty list before back() is called.
            if (!fields->empty() && !current.empty() && current[0] != ';') fields->back().lines.push_back(current);
            continue;
        }
        const std::string tag = current.substr(1);
        // The comparison is exact: "%index" with a trailing space would become an ordinary field
        // named "index " and the entry would be lost from the count.
        if (tag == "index") {
            Entry entry;
            entry.line = static_cast<int>(index + 1);
            if (index + 2 < help.lines.size()) {
                entry.name = help.lines[index + 1];
                entry.summary = help.lines[index + 2];
                index += 2;
            }
            help.entries.push_back(entry);
            fields = &help.entries.back().fields;
            continue;
        }
        fields->push_back(Field{tag, static_cast<int>(index + 1), {}});
    }
    return help;
}

struct Language {
    const char* file;
    bool japanese;
};
const Language languages[] = {{"Ciswwra.hs", true}, {"Ciswwra_en.hs", false}};

TEST(HelpSource, LinesEndInCrLfAndTheTextFitsItsCodePage) {
    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        const std::string bytes = read_bytes(beside_dll(language.file));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ("\r\n", bytes.substr(bytes.size() - 2)) << "expected the file to end with a line end";
        // Looks at both halves of the pair: an LF needs a CR before it, a CR needs an LF after it.
        // In "a\r\r\n" the first CR is the bare one. The loop ends at the first hit, so a file
        // saved with the wrong line ends gives one failure, not thousands. Shift_JIS trail bytes
        // start at 0x40, so neither byte can be half of a character.
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r')) {
                ADD_FAILURE() << "a bare LF at byte " << at;
                break;
            }
            if (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')) {
                ADD_FAILURE() << "a bare CR at byte " << at;
                break;
            }
        }
        if (language.japanese) {
            // With no output buffer the function only counts the characters the text would need,
            // and MB_ERR_INVALID_CHARS makes it return 0 at the first invalid sequence. A result
            // above 0 therefore means the whole file converts.
            const int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                                 nullptr, 0);
            EXPECT_GT(wide, 0) << "expected valid Shift_JIS (code page 932), error " << GetLastError();
            // Plain ASCII is valid in code page 932 as well, so the conversion alone would accept
            // an English text under the Japanese name. This phrase has to be there too.
            EXPECT_NE(std::string::npos, bytes.find(host::sjis(u8"カレントウィンドウ")))
                << "expected Japanese text in Shift_JIS";
        } else {
            // ASCII bytes have the top bit clear, so the first byte from 0x80 up ends the search.
            // In the message the conditional makes the byte an int, so it is printed as a
            // hexadecimal number and not as a character.
            const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
            EXPECT_EQ(bytes.end(), high) << "expected plain ASCII, found byte 0x" << std::hex
                                         << (high == bytes.end() ? 0 : static_cast<unsigned char>(*high)) << " at "
                                         << std::dec << (high - bytes.begin());
        }
    }
}

// Every "%" line is a field the browser knows, in the place it belongs; every "^" line is a mark;
// the only comments are the file's opening lines; no empty line sits inside an entry's fields.
TEST(HelpSource, NoLineIsTakenForAFieldOrMarkByAccident) {
    const std::set<std::string> header_tags = {"type", "ver", "date", "author", "dll", "note", "port", "url", "portinfo"};
    // The index in this list is a field's rank, so the order of the names is itself what the test
    // checks.
    const std::vector<std::string> entry_order = {"group", "prm", "inst", "sample", "href"};
    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        const HelpSource help = read_help(language.file);
        bool in_entry = false;
        bool seen_tag = false;
        std::size_t next_in_order = 0;
        // Stays set until the next "%index", so each text or field line after the gap is reported,
        // while blank lines between two entries pass.
        bool blank_seen = false;  // an empty line inside an entry: only more empty lines may follow
        for (std::size_t index = 0; index < help.lines.size(); ++index) {
            const std::string& line = help.lines[index];
            SCOPED_TRACE("line " + std::to_string(index + 1) + ": " + line);
            if (line.empty()) {
                if (in_entry) blank_seen = true;
                continue;
            }
            if (line[0] == ';') {
                EXPECT_FALSE(seen_tag) << "a comment line after the first field: the browser would drop it";
                continue;
            }
            // There is no continue after this check: a mark is also a text line, so it goes on to
            // the checks for a preceding blank line and for text before the first field.
            if (line[0] == '^') {
                EXPECT_TRUE(line == "^" || line == "^p" || line == "^P") << "a text line starting with ^";
            }
            if (!is_tag(line)) {
                EXPECT_FALSE(blank_seen) << "text after an empty line inside an entry";
                EXPECT_TRUE(seen_tag) << "text before the first field";
                continue;
            }
            seen_tag = true;
            const std::string tag = line.substr(1);
            if (tag == "index") {
                in_entry = true;
                blank_seen = false;
                next_in_order = 0;
                // The line after the summary is read below, so three more lines must exist. ASSERT
                // leaves the whole test here, because the reads that follow would run past the end
                // of the vector.
                ASSERT_LT(index + 3, help.lines.size()) << "an entry without name and summary";
                const std::string& name = help.lines[index + 1];
                const std::string& summary = help.lines[index + 2];
                // The cast to unsigned char is needed: bytes of Japanese text are negative where
                // char is signed, and islower and isdigit are undefined for negative values other
                // than EOF.
                EXPECT_TRUE(!name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                           c == '_';
                })) << "expected a command name after %index, found \""
                    << name << "\"";
                EXPECT_TRUE(!summary.empty() && summary[0] != '%' && summary[0] != ';' && summary[0] != '^')
                    << "expected a one-line summary after the name, found \"" << summary << "\"";
                // A summary wrapped onto a second line would put text where the entry's first
                // field belongs, and the name and summary lines are not checked anywhere else.
                EXPECT_TRUE(is_tag(help.lines[index + 3])) << "expected the summary to be one line";
                // Steps over the name and summary, which were judged above by their own rules; the
                // loop's own increment then lands on the first field.
                index += 2;
                continue;
            }
            if (!in_entry) {
                EXPECT_TRUE(header_tags.count(tag)) << "an unknown field %" << tag << " before the first entry";
                continue;
            }
            EXPECT_FALSE(blank_seen) << "a field after an empty line inside an entry";
            const auto position = std::find(entry_order.begin(), entry_order.end(), tag);
            if (position == entry_order.end()) {
                ADD_FAILURE() << "an unknown field %" << tag << " in an entry: the browser would drop its lines";
                continue;
            }
            const std::size_t order = static_cast<std::size_t>(position - entry_order.begin());
            // A field must rank at or above the one expected next, so leaving fields out is fine.
            // After "group" (0) the next rank is 1, and "inst" (2) passes without "prm". A "prm"
            // (1) after "inst" meets 3 and fails, and so does a second "prm", which meets 2.
            EXPECT_GE(order, next_in_order) << "%" << tag << " out of order or twice";
            next_in_order = order + 1;
        }
    }
}

TEST(HelpSource, HeaderFieldsNameThePluginAndItsVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    const std::string dll = host::Plugin::instance().path();
    DWORD handle = 0;
    // A file without a version resource gives size 0 and so an empty vector, which the next line
    // catches. The record found below points into this buffer, so the buffer has to stay alive and
    // unchanged until the version string is built.
    std::vector<char> data(GetFileVersionInfoSizeA(dll.c_str(), &handle));
    ASSERT_FALSE(data.empty()) << "expected a version resource in " << dll;
    ASSERT_TRUE(GetFileVersionInfoA(dll.c_str(), 0, static_cast<DWORD>(data.size()), data.data()));
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // 2,3,0,0 is version 2.30.
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));

    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        const HelpSource help = read_help(language.file);
        // The file is compared as raw bytes, so the Japanese expectation has to be in Shift_JIS as
        // well; the UTF-8 literal itself would not match.
        const std::string type = language.japanese ? host::sjis(u8"拡張命令") : "Extension instructions";
        const struct {
            const char* tag;
            std::string expected;
        } cases[] = {{"type", type}, {"ver", version}, {"dll", "Ciswwra"}, {"port", "Win"}};
        for (const auto& expected : cases) {
            SCOPED_TRACE(expected.tag);
            const Field* field = help.header_field(expected.tag);
            ASSERT_NE(nullptr, field) << "expected %" << expected.tag << " before the first entry";
            // Comparing with a vector of one element checks two things at once: the text, and that
            // the field holds no second line.
            EXPECT_EQ(std::vector<std::string>{expected.expected}, field->lines);
        }
        const Field* note = help.header_field("note");
        ASSERT_NE(nullptr, note) << "expected %note";
        ASSERT_EQ(1u, note->lines.size());
        EXPECT_NE(std::string::npos, note->lines[0].find("Ciswwra.as")) << "expected %note to tell to include Ciswwra.as, "
                                                                         << "found \"" << note->lines[0] << "\"";
        const Field* date = help.header_field("date");
        ASSERT_NE(nullptr, date) << "expected %date";
        ASSERT_EQ(1u, date->lines.size());
        const std::string& day = date->lines[0];
        // The length is tested first, so day[4] and day[7] are read only from a string of ten
        // characters. The check is of the shape: two slashes at those places.
        EXPECT_TRUE(day.size() == 10 && day[4] == '/' && day[7] == '/') << "expected YYYY/MM/DD, found " << day;
    }
}

// The table in frame/command_info.h is the reference, and both help files must follow it entry by
// entry.
TEST(HelpSource, OneEntryForEachCommandOfTheTable) {
    std::vector<std::string> table;
    for (const auto& info : ciswwra::command_infos) table.emplace_back(info.name);
    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        const HelpSource help = read_help(language.file);
        // The count is written out, so adding a command to the table means changing this number as
        // well as both help files.
        EXPECT_EQ(154u, help.entries.size());
        std::vector<std::string> names;
        for (const Entry& entry : help.entries) names.push_back(entry.name);
        // Comparing whole vectors reports a missing, extra, repeated or misplaced entry alike.
        EXPECT_EQ(table, names) << "expected one entry a command, in the table's order";
        for (const Entry& entry : help.entries) {
            SCOPED_TRACE(entry.name);
            EXPECT_FALSE(entry.summary.empty()) << "expected a summary";
            const Field* group = entry.field("group");
            EXPECT_TRUE(group != nullptr && group->lines.size() == 1) << "expected a %group of one line";
            const Field* inst = entry.field("inst");
            ASSERT_NE(nullptr, inst) << "expected %inst";
            EXPECT_GE(inst->lines.size(), 3u) << "expected what it does, its result and more";
        }
    }
}

// The arguments a script writes, from the table's kinds: the runtime fills a window record (p1)
// and refstr (a buffer in p4); an unused parameter before a used one is written as 0.
std::vector<std::string> script_arguments(const ciswwra::CommandInfo& info) {
    std::vector<std::string> arguments;
    // Zeros for unused parameters wait here until a used one follows. Kinds window, integer,
    // unused, integer give "p2", "0", "p4": the window is skipped, and the zero is written once p4
    // turns up. Window, integer, unused, unused gives "p2" alone, because trailing zeros are left
    // pending and dropped.
    std::vector<std::string> pending;
    for (int position = 0; position < 4; ++position) {
        const ParamKind kind = info.params[position];
        // Position and kind must both match: a window record outside p1 or a buffer outside p4 is
        // an argument the script does write.
        if ((position == 0 && kind == ParamKind::window) || (position == 3 && kind == ParamKind::buffer)) continue;
        if (kind == ParamKind::unused) {
            pending.push_back("0");
        } else {
            arguments.insert(arguments.end(), pending.begin(), pending.end());
            pending.clear();
            arguments.push_back("p" + std::to_string(position + 1));  // the position; the name comes from the header
        }
    }
    return arguments;
}

// Splits at commas and trims spaces, so "a, 0 , b" gives "a", "0" and "b". An empty call gives no
// arguments at all. A part made only of spaces becomes an empty string: both searches return npos,
// and both erasures cope with that.
std::vector<std::string> split_arguments(const std::string& call) {
    std::vector<std::string> arguments;
    std::istringstream parts(call);
    std::string part;
    while (std::getline(parts, part, ',')) {
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        arguments.push_back(part);
    }
    return arguments;
}

// The header's call forms ("; name arg, arg" above "#func name name $XX") and the names under which
// it declares a command otherwise (HSP 3's block).
struct HeaderForms {
    std::map<std::string, std::string> call;       // command -> its arguments as written
    std::map<std::string, std::string> renamed;    // command -> the other script name
};

// Goes through Ciswwra.as line by line and remembers the latest line starting with "; ", which the
// next #func line takes as its call form. Other lines in between do not clear it. The EXPECT
// inside reports to whichever test called this function.
HeaderForms read_header_forms() {
    HeaderForms forms;
    std::istringstream text(read_bytes(beside_dll("Ciswwra.as")));
    std::string line;
    std::string comment;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("; ", 0) == 0) {
            comment = line.substr(2);
        } else if (line.rfind("#func ", 0) == 0) {
            std::istringstream words(line.substr(6));
            std::string script_name, export_name;
            words >> script_name >> export_name;
            // A declaration whose script name differs from the export is a second name for a
            // command, so it is recorded under the export's name and needs no call form above it.
            if (script_name != export_name) {
                forms.renamed[export_name] = script_name;
                continue;
            }
            // For a command without arguments the comment is the bare name: find gives npos,
            // substr then takes the whole comment as the name, and the arguments are stored as an
            // empty string.
            const std::size_t space = comment.find(' ');
            EXPECT_EQ(script_name, comment.substr(0, space)) << "expected the call form above #func " << script_name;
            forms.call[script_name] = space == std::string::npos ? "" : comment.substr(space + 1);
        }
    }
    return forms;
}

TEST(HelpSource, ParametersAreTheOnesTheScriptWrites) {
    const HeaderForms forms = read_header_forms();
    // The map holds one item per command name, so a command declared twice does not raise the
    // count and a missing one lowers it.
    ASSERT_EQ(ciswwra::command_count, forms.call.size()) << "expected a call form for each command in Ciswwra.as";
    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        const HelpSource help = read_help(language.file);
        std::map<std::string, const Entry*> entries;
        // The pointers go into help.entries, which is const and outlives the map.
        for (const Entry& entry : help.entries) entries[entry.name] = &entry;
        for (const auto& info : ciswwra::command_infos) {
            const std::string name(info.name);
            SCOPED_TRACE(name);
            ASSERT_TRUE(entries.count(name)) << "no entry";
            const Field* prm = entries[name]->field("prm");
            ASSERT_NE(nullptr, prm) << "expected %prm";
            const std::vector<std::string> expected = script_arguments(info);
            // Such a command still needs its %prm tag, but with no lines under it.
            if (expected.empty()) {
                EXPECT_TRUE(prm->lines.empty()) << "expected an empty %prm for a command the script calls bare, found \""
                                                << (prm->lines.empty() ? "" : prm->lines[0]) << "\"";
                continue;
            }
            ASSERT_FALSE(prm->lines.empty()) << "expected the call in %prm";
            const std::vector<std::string> written = split_arguments(prm->lines[0]);
            // Equal sizes are asserted because the loop below indexes both lists with one counter.
            ASSERT_EQ(expected.size(), written.size()) << "the call \"" << prm->lines[0] << "\"";
            EXPECT_EQ(forms.call.at(name), prm->lines[0]) << "expected the call form of Ciswwra.as";
            for (std::size_t index = 0; index < expected.size(); ++index) {
                if (expected[index] == "0") {
                    // A "0" is put into the expected list only ahead of a used parameter, so it is
                    // not the last element and index + 1 exists.
                    EXPECT_EQ("0", written[index]) << "expected 0 for the unused parameter before " << expected[index + 1];
                } else {
                    EXPECT_NE("0", written[index]) << "expected a named argument for " << expected[index];
                }
            }
            // One line a parameter: "name : what it is".
            ASSERT_EQ(written.size() + 1, prm->lines.size()) << "expected one line a parameter after the call";
            for (std::size_t index = 0; index < written.size(); ++index) {
                const std::string& line = prm->lines[index + 1];
                const std::size_t colon = line.find(" : ");
                ASSERT_NE(std::string::npos, colon) << "expected \"name : ...\", found \"" << line << "\"";
                // Spaces that pad the name to line up the colons are trimmed before the
                // comparison. The first " : " separates, so the description may contain another.
                std::string described = line.substr(0, colon);
                described.erase(described.find_last_not_of(' ') + 1);
                EXPECT_EQ(written[index], described) << "the line \"" << line << "\"";
                // In "size : width" the colon mark is found at 4 and the description starts at 7.
                // A line of just "size : " has length 7, which is not greater than 4 + 3, so an
                // empty description fails.
                EXPECT_GT(line.size(), colon + 3) << "expected a description of " << written[index];
            }
        }
        // A command the header declares under another name for HSP 3 is found by that name too.
        for (const auto& [command, script_name] : forms.renamed) {
            SCOPED_TRACE(command + " as " + script_name);
            ASSERT_TRUE(entries.count(command));
            const Field* inst = entries[command]->field("inst");
            ASSERT_NE(nullptr, inst);
            std::string text;
            // The line end keeps the last word of one line from joining the first of the next into
            // a name nobody wrote.
            for (const std::string& line : inst->lines) text += line + "\n";
            EXPECT_NE(std::string::npos, text.find(script_name)) << "expected the entry to name " << script_name;
        }
    }
}

// Commands that share a %group line form a family, and each entry's %href must list exactly the
// rest of it. Groups are gathered in a first pass, since an entry may refer to one further down
// the file.
TEST(HelpSource, ReferencesNameTheOtherCommandsOfTheFamily) {
    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        const HelpSource help = read_help(language.file);
        std::map<std::string, std::string> group_of;
        std::map<std::string, std::set<std::string>> members;
        for (const Entry& entry : help.entries) {
            const Field* group = entry.field("group");
            ASSERT_TRUE(group != nullptr && !group->lines.empty()) << entry.name;
            group_of[entry.name] = group->lines[0];
            members[group->lines[0]].insert(entry.name);
        }
        for (const Entry& entry : help.entries) {
            SCOPED_TRACE(entry.name);
            // A copy, so that removing the entry itself leaves the family whole for its other
            // members.
            std::set<std::string> expected = members[group_of[entry.name]];
            expected.erase(entry.name);
            std::set<std::string> referenced;
            // An entry without %href counts as naming nothing, which is right only for a command
            // alone in its group.
            if (const Field* href = entry.field("href")) {
                for (const std::string& other : href->lines) {
                    EXPECT_TRUE(group_of.count(other)) << "%href names " << other << ", which is no command";
                    // A set would silently swallow a repeated name, so the result of insert is
                    // what reveals it.
                    EXPECT_TRUE(referenced.insert(other).second) << "%href names " << other << " twice";
                }
            }
            EXPECT_EQ(expected, referenced) << "expected the family's other commands";
        }
    }
}

// A sample shown in an entry calls the entry's command; the Japanese help shows the whole script.
TEST(HelpSource, SamplesCallTheirCommand) {
    for (const Language& language : languages) {
        SCOPED_TRACE(language.file);
        const HelpSource help = read_help(language.file);
        int with_sample = 0;
        for (const Entry& entry : help.entries) {
            const Field* sample = entry.field("sample");
            if (sample == nullptr) continue;
            SCOPED_TRACE(entry.name);
            ++with_sample;
            bool calls = false;
            bool includes = false;
            for (const std::string& line : sample->lines) {
                // Cuts the comment off, so a command merely mentioned after ";" does not count as
                // called. Without a ";" find gives npos and the whole line is kept.
                std::string code = line.substr(0, line.find(';'));
                includes = includes || code.find("#include \"Ciswwra.as\"") != std::string::npos;
                std::istringstream statements(code);
                std::string statement;
                // HSP separates statements on a line with ":". In "a=1 : gfline" the second piece
                // starts with gfline and counts as a call; the name as an argument of another
                // command does not. A blank piece leaves word empty and matches nothing.
                while (std::getline(statements, statement, ':')) {
                    std::istringstream words(statement);
                    std::string word;
                    words >> word;
                    calls = calls || word == entry.name;
                }
            }
            EXPECT_TRUE(calls) << "expected the sample to call " << entry.name;
            if (language.japanese) EXPECT_TRUE(includes) << "expected the whole sample, which includes Ciswwra.as";
        }
        // Entries without a sample are skipped above, so without this lower limit the test would
        // pass on a file that had lost all its samples.
        EXPECT_GT(with_sample, 30) << "expected the samples to show many commands";
    }
}

}  // namespace

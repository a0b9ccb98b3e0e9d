// Programs, files and instances. dosexec starts a helper program of the tests for real, delfolder
// deletes inside a sandbox folder of the test's own, exapend makes real mutexes (and a second
// process asks for them); shell launches and the format dialog are intercepted and recorded.
// Runs on code page 932: the failure message is compared as Shift_JIS bytes.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/shellops/recorded_calls.h"

namespace {

using host::address_param;
using host::call;
using shellops_test::quoted;
using shellops_test::recorded_calls;
using shellops_test::shell_execute_line;

using Lines = std::vector<std::string>;

std::string program_folder() {
    // A null module handle asks for the path of the running executable, so the folder is the test
    // program's own and does not depend on the current directory.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return std::filesystem::path(path).parent_path().string();
}

// The helper must lie in the same folder as the test program, and nothing here checks that it
// does. The path may hold spaces, so callers put it through in_quotes before it goes into a
// command line.
std::string helper_program() { return program_folder() + "\\shellops_helper.exe"; }

// A folder of the test's own under the temporary folder, removed with all it holds afterwards.
class Sandbox {
public:
    Sandbox() {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        // The process number keeps two test programs running at once apart, and the counter keeps
        // two sandboxes of one process apart. In process 1234 the first folder is
        // "ciswwra-shellops-1234-1" and the second ends in "-2".
        static int count = 0;
        path_ = std::filesystem::path(temp) /
                ("ciswwra-shellops-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(path_);
    }
    ~Sandbox() {
        // With an error_code, remove_all reports a failure instead of throwing. An exception
        // leaving a destructor would end the whole test program, so a folder that cannot be
        // removed is simply left behind.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Joins the name to the folder without creating anything. The tests for a missing program and
    // a missing folder rely on this to get a path that surely does not exist.
    std::string path(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        // Makes the parent folders first, because opening an ofstream does not create them.
        // Writing "doomed\\inner\\c.txt" therefore also makes "doomed" and "inner". The stream is
        // a temporary and closes at the end of its statement, so no open handle stands in the way
        // of a later deletion.
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name) << content;
    }

private:
    std::filesystem::path path_;
};

// A path in double quotes, for a command line. (Appending, not inserting in front: GCC 12 warns
// wrongly on "text" + std::string.)
std::string in_quotes(const std::string& path) { return std::string(1, '"').append(path).append(1, '"'); }

// True for folders as well as files, since attributes can be read from both. The delfolder tests
// use it on either.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What the helper program leaves: how it was started.
struct Marker {
    // SW_HIDE is 0, so a start value of 0 could pass for a hidden start that was never reported.
    // -1 is not one of the expected show commands.
    int show = -1;
    int uses_show = -1;
    DWORD process = 0;
};

// Waits for the helper's marker, then for the helper to end, so that nothing is left running.
bool read_marker(const std::string& path, Marker& marker) {
    // Messages are pumped while waiting. When the file does not turn up in time, the result is
    // false and the marker keeps its start values.
    if (!host::pump_until([&] { return exists(path); }, 10000)) return false;
    std::ifstream file(path);
    std::string show, uses_show, process;
    // The marker holds three pairs of label and number, in the order show, uses_show, process. The
    // first and last labels are compared below, so a file with shifted or absent fields gives
    // false.
    file >> show >> marker.show >> uses_show >> marker.uses_show >> process >> marker.process;
    // OpenProcess gives null when the helper has already ended, and then there is nothing to wait
    // for. SYNCHRONIZE is the one right that waiting needs. Waiting here also means the helper has
    // ended before the caller's sandbox is removed.
    if (HANDLE helper = OpenProcess(SYNCHRONIZE, FALSE, marker.process)) {
        WaitForSingleObject(helper, 10000);
        CloseHandle(helper);
    }
    return show == "show" && process == "process";
}

// Runs the real helper once for each mode and takes the proof from the marker file, because the
// returned number tells that something started but not how it was shown.
TEST(Dosexec, StartsAProgramHiddenOrShown) {
    const struct {
        int mode;
        int show;
    } cases[] = {{0, SW_HIDE}, {1, SW_SHOW}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new sandbox for each pass: a marker left by the hidden start would otherwise satisfy
        // the wait of the shown one at once.
        Sandbox sandbox;
        const std::string marker_file = sandbox.path("marker.txt");
        // Both paths are quoted because the program folder or the temporary folder may contain
        // spaces, which would split the command line in the wrong place.
        const std::string command = in_quotes(helper_program()) + " marker " + in_quotes(marker_file);
        const int result = call("dosexec", c.mode, address_param(command.c_str()));
        // WinExec answers with a number above 31 on success, so the negated result is -32 or
        // lower. An answer of 33, for example, comes back as -33.
        EXPECT_LT(result, -31) << "minus WinExec's answer, above 31 for a started program";
        Marker marker;
        ASSERT_TRUE(read_marker(marker_file, marker)) << "the helper program ran and left its marker";
        EXPECT_EQ(1, marker.uses_show) << "started with a show command";
        EXPECT_EQ(c.show, marker.show);
    }
}

TEST(Dosexec, AMissingProgramGivesTheSystemsErrorNumber) {
    // The sandbox folder exists and the program in it does not. That matters for the number: a
    // missing file is error 2 and gives -2, while a missing folder would be reported as a
    // different error, path not found.
    Sandbox sandbox;
    const std::string command = in_quotes(sandbox.path("no such program.exe")) + " /x";
    EXPECT_EQ(-ERROR_FILE_NOT_FOUND, call("dosexec", 0, address_param(command.c_str())));
}

// Command and show command of each intercepted WinExec call. The text is copied into a
// std::string, so it can be compared after the caller's buffer is gone.
std::vector<std::pair<std::string, UINT>> exec_calls;
UINT exec_answer = 33;

// The signature and calling convention must match WinExec exactly. In a 32-bit process a WINAPI
// function removes its own arguments from the stack, so a mismatch would corrupt the caller's
// stack.
UINT WINAPI record_win_exec(LPCSTR command, UINT show) {
    exec_calls.emplace_back(command, show);
    return exec_answer;
}

TEST(Dosexec, RejectsUnknownModesAndAMissingCommandLine) {
    host::PluginImportPatch exec{"kernel32.dll", "WinExec", reinterpret_cast<const void*>(record_win_exec)};
    ASSERT_TRUE(exec.active());
    const char* command = "notepad.exe";
    // Modes other than 0 and 1 are tried with a good command, and the good modes with a null
    // command, so that each row has one reason to be rejected.
    const struct {
        int mode;
        const char* command;
    } cases[] = {{2, command}, {-1, command}, {INT_MIN, command}, {0, nullptr}, {1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << ", " << quoted(c.command));
        exec_calls.clear();
        // The recorder would answer 33 here, which would come back as -33. A result of -1 together
        // with an empty record therefore means the request was turned away before WinExec.
        EXPECT_EQ(-1, call("dosexec", c.mode, address_param(c.command)));
        EXPECT_TRUE(exec_calls.empty()) << "nothing started";
    }
    // WinExec's answer comes back negated, whatever it is.
    for (UINT answer : {0u, 2u, 31u, 32u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(answer);
        exec_answer = answer;
        // The answer is made signed before it is negated, so 2 becomes -2 and 0 stays 0. The
        // largest value tried, 0x7FFFFFFF, gives -2147483647, which still fits in 32 bits.
        EXPECT_EQ(-static_cast<std::int32_t>(answer), call("dosexec", 1, address_param(command)));
    }
}

// The interception is a member, so it is in place before SetUp runs and ends with the fixture. A
// failed assertion in SetUp keeps the test body from running, so no launch is made without the
// recorder.
class Wsexec : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(launches_.active()) << "nothing may really be opened"; }
    shellops_test::RecordedLaunches launches_;
};

TEST_F(Wsexec, OpensOrPrintsWithTheShowCommandOfItsTable) {
    const char* file = "C:\\documents\\letter.txt";
    const char* parameters = "/q";
    // The mode picks the show command and the verb number picks the verb, independently of each
    // other. Mode 3 with verb 1 and no parameters is expected as a "print" of the file with "" for
    // the parameters and SW_SHOWNORMAL. Modes outside 0 to 5 fall back to SW_SHOW.
    const struct {
        int mode, verb;
        const char* parameters;
        const char* expected_verb;
        int expected_show;
    } cases[] = {
        {0, 0, parameters, "open", SW_MINIMIZE},
        {1, 0, parameters, "open", SW_MAXIMIZE},
        {2, 1, parameters, "print", SW_SHOWMINIMIZED},
        {3, 1, nullptr, "print", SW_SHOWNORMAL},
        {4, 0, nullptr, "open", SW_HIDE},
        {5, 0, parameters, "open", SW_SHOW},
        {-1, 0, parameters, "open", SW_SHOW},
        {INT_MAX, 2, parameters, "open", SW_SHOW},  // an unknown verb is "open"
        {3, -1, parameters, "open", SW_SHOWNORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", verb " << c.verb);
        recorded_calls.clear();
        EXPECT_EQ(0, call("wsexec", address_param(file), address_param(c.parameters), c.mode, c.verb));
        // The whole record is compared, not just searched, so a second launch or a recorded pause
        // would fail the test too. The owner is null and the working directory is the empty
        // string.
        const Lines expected = {
            shell_execute_line(nullptr, c.expected_verb, file, c.parameters ? c.parameters : "", "", c.expected_show)};
        EXPECT_EQ(expected, recorded_calls) << "no parameters are passed as \"\"";
    }
}

TEST_F(Wsexec, RejectsAMissingFile) {
    // Mode 3 and verb 0 are both accepted in the table above, so the null file address is the one
    // cause left for the rejection.
    EXPECT_EQ(-1, call("wsexec", 0, 0, 3, 0));
    EXPECT_EQ(Lines{}, recorded_calls) << "nothing opened";
}

// Deleting for real: the flags keep the shell from asking and from telling of errors itself.
constexpr int quiet_deletion = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

// delfolder gives -1 whether or not the deletion worked, so the result proves nothing. The outcome
// is read from the disk and from whether a message box had to be answered.
TEST(Delfolder, DeletesAFolderWithWhatItHoldsAndStillHandsBackMinus1) {
    Sandbox sandbox;
    sandbox.write("doomed\\a.txt", "a");
    sandbox.write("doomed\\b.txt", "b");
    sandbox.write("doomed\\inner\\c.txt", "c");
    sandbox.write("kept.txt", "k");
    host::StandInWindow window;
    // Must exist before the call: a message box runs its own message loop inside delfolder and
    // would otherwise wait there for a user.
    host::DialogAnswer answer(IDOK);

    const std::string folder = sandbox.path("doomed");
    EXPECT_EQ(-1, call("delfolder", window.record(), address_param(folder.c_str()), quiet_deletion));
    EXPECT_FALSE(exists(folder)) << "the folder is gone";
    EXPECT_TRUE(exists(sandbox.path("kept.txt"))) << "and nothing beside it";
    EXPECT_FALSE(answer.answered()) << "no failure message after a deletion that worked";
}

TEST(Delfolder, AFailedDeletionIsToldInAMessageBox) {
    ASSERT_EQ(932u, GetACP()) << "this test runs with the Japanese code page";
    Sandbox sandbox;
    host::StandInWindow window;
    host::DialogAnswer answer(IDOK);

    const std::string missing = sandbox.path("never made");
    EXPECT_EQ(-1, call("delfolder", window.record(), address_param(missing.c_str()), quiet_deletion));
    ASSERT_TRUE(answer.answered()) << "expected the failure message, answered from inside its loop";
    EXPECT_EQ(host::sjis(u8"フォルダの削除"), answer.caption());
    EXPECT_EQ(host::sjis(u8"フォルダの削除に失敗しました。"), answer.text());
}

// The request as the shell reads it: byte-packed, each field at its own offset.
struct FileOperation {
    HWND window;
    UINT function;
    std::string from;  // the whole list, up to and with its closing pair of NULs
    std::string to;
    WORD flags;
    BOOL aborted;
    const void* name_mappings;
    const void* progress_title;
};
std::vector<FileOperation> file_operations;
// SHFileOperationA answers 0 for success, and the recorder hands this value back. With 0,
// delfolder has no reason to show its failure message.
int file_operation_answer = 0;

// Copies the bytes instead of reading through a cast pointer, because several fields are not
// aligned: offsets 18, 22 and 26 are not multiples of 4. T must be trivially copyable.
template <typename T>
T field_at(const unsigned char* request, int offset) {
    T value;
    std::memcpy(&value, request + offset, sizeof value);
    return value;
}

// Stops at the first pair of NULs and returns the text with both of them. "folder" followed by two
// NULs stops at length 6 and gives 8 characters. A single NUL between two names does not end the
// list. The list must have its closing pair, or the loop reads on past its end.
std::string name_list(const char* list) {
    std::size_t length = 0;
    while (list[length] != '\0' || list[length + 1] != '\0') ++length;
    return std::string(list, length + 2);
}

int WINAPI record_file_operation(SHFILEOPSTRUCTA* request) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(request);
    // The offsets hold for a 32-bit process with 4-byte handles and pointers: the 2-byte flags at
    // 16 put the next field at 18, not 20. Both lists are copied now, while the caller's buffers
    // are still valid. The pointer at 12 must not be null, since a std::string is made from it.
    file_operations.push_back({field_at<HWND>(bytes, 0), field_at<UINT>(bytes, 4),
                               name_list(field_at<const char*>(bytes, 8)), field_at<const char*>(bytes, 12),
                               field_at<WORD>(bytes, 16), field_at<BOOL>(bytes, 18), field_at<const void*>(bytes, 22),
                               field_at<const void*>(bytes, 26)});
    return file_operation_answer;
}

TEST(Delfolder, TheRequestCarriesTheWindowTheListAndTheFlags) {
    host::PluginImportPatch operation{"shell32.dll", "SHFileOperationA", reinterpret_cast<const void*>(record_file_operation)};
    ASSERT_TRUE(operation.active()) << "nothing may really be deleted";
    ASSERT_EQ(932u, GetACP()) << "this test runs with the Japanese code page";
    host::StandInWindow window;
    const std::string folder = "C:\\nowhere\\folder";
    const std::string with_backslash_byte = host::sjis(u8"C:\\nowhere\\表");  // 表 ends in byte 0x5C
    const std::string share_folder = host::sjis(u8"\\\\server\\表示\\folder");
    // A negative flags value stands for FOF_SIMPLEPROGRESS and is not cut to 16 bits: -1 would
    // otherwise become 0xFFFF and INT_MIN would become 0. Values from 0 up keep their low 16 bits,
    // so 0x12345 becomes 0x2345.
    const struct {
        const char* path;
        int flags;
        std::string list;
        WORD expected_flags;
    } cases[] = {
        {folder.c_str(), -1, folder + std::string(2, '\0'), FOF_SIMPLEPROGRESS},
        {folder.c_str(), INT_MIN, folder + std::string(2, '\0'), FOF_SIMPLEPROGRESS},
        {folder.c_str(), 0, folder + std::string(2, '\0'), 0},
        {folder.c_str(), quiet_deletion, folder + std::string(2, '\0'), quiet_deletion},
        {folder.c_str(), 0x12345, folder + std::string(2, '\0'), 0x2345},  // the low 16 bits
        // The script's string ends at its NUL: a second name behind it is not listed.
        {"C:\\nowhere\\folder\0C:\\other\0", 0, folder + std::string(2, '\0'), 0},
        {with_backslash_byte.c_str(), 0, with_backslash_byte + std::string(2, '\0'), 0},
        {share_folder.c_str(), 0, share_folder + std::string(2, '\0'), 0},
        {"folder", 0, "folder" + std::string(2, '\0'), 0},  // in the current folder, as the shell takes it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << quoted(c.path) << ", flags " << c.flags);
        file_operations.clear();
        host::DialogAnswer answer(IDOK);
        EXPECT_EQ(-1, call("delfolder", window.record(), address_param(c.path), c.flags));
        // Fatal if it fails, because the next line takes the first element.
        ASSERT_EQ(1u, file_operations.size());
        const FileOperation& request = file_operations[0];
        EXPECT_EQ(window.hwnd(), request.window);
        EXPECT_EQ(static_cast<UINT>(FO_DELETE), request.function);
        // The comparison covers the full length, embedded NULs included. For "C:\nowhere\folder"
        // that is 17 characters and two NULs, 19 in all, so a list closed by one NUL would not
        // match.
        EXPECT_EQ(c.list, request.from) << "the path and two NULs";
        EXPECT_EQ("", request.to);
        EXPECT_EQ(c.expected_flags, request.flags);
        EXPECT_EQ(FALSE, request.aborted);
        EXPECT_EQ(nullptr, request.name_mappings);
        EXPECT_EQ(nullptr, request.progress_title);
        EXPECT_FALSE(answer.answered()) << "the shell answered success: no message";
    }
}

TEST(Delfolder, RefusesTheEmptyPathARootOrAPatternWithoutAskingTheShell) {
    ASSERT_EQ(932u, GetACP()) << "this test runs with the Japanese code page";
    host::PluginImportPatch operation{"shell32.dll", "SHFileOperationA", reinterpret_cast<const void*>(record_file_operation)};
    ASSERT_TRUE(operation.active()) << "nothing may really be deleted";
    host::StandInWindow window;
    const std::string share_root = host::sjis(u8"\\\\server\\表示");  // 表 ends in byte 0x5C: one name, not two
    // 303 characters in all, beyond the 260 of MAX_PATH.
    const std::string too_long = "C:\\" + std::string(300, 'a');
    // Drive roots in several spellings, including "C:\nowhere\..", which comes to the root once
    // resolved; server and share names with no folder below them; and patterns, also with the
    // wildcard in a middle part. The null and empty paths belong here as well.
    const char* const refused[] = {
        nullptr, "", "C:\\", "C:/", "c:\\\\", "C:\\nowhere\\..", "\\", "/",
        "\\\\server\\share", "\\\\server\\share\\", "\\\\server", share_root.c_str(),
        "C:\\nowhere\\*", "C:\\nowhere\\*.*", "C:\\nowhere\\folder?", "C:\\*\\folder", too_long.c_str(),
    };
    for (const char* path : refused) {
        SCOPED_TRACE(quoted(path));
        file_operations.clear();
        host::DialogAnswer answer(IDOK);
        // Because -1 is also the result of a successful deletion, the refusal shows in the two
        // checks that follow: nothing reached the shell, and the failure message came up.
        EXPECT_EQ(-1, call("delfolder", window.record(), address_param(path), quiet_deletion));
        EXPECT_TRUE(file_operations.empty()) << "the shell was asked to delete it";
        ASSERT_TRUE(answer.answered()) << "expected the failure message";
        EXPECT_EQ(host::sjis(u8"フォルダの削除に失敗しました。"), answer.text());
    }
}

// The format dialog never opens: drive types are answered and the dialog recorded.
std::vector<std::string> drive_type_queries;
UINT drive_type_answer = DRIVE_REMOVABLE;

// Keeps the root it was asked about, then gives the same prepared answer for whatever drive that
// is. Tests change drive_type_answer to play another kind of drive.
UINT WINAPI answer_drive_type(LPCSTR root) {
    drive_type_queries.emplace_back(root);
    return drive_type_answer;
}

struct FormatCall {
    HWND window;
    UINT drive, format, options;
};
std::vector<FormatCall> format_calls;

// Stands in for the dialog and reports a cancellation. The test for removable drives still expects
// 0 from fdformat, so the dialog's own answer does not reach the script.
DWORD WINAPI record_format_drive(HWND window, UINT drive, UINT format, UINT options) {
    format_calls.push_back({window, drive, format, options});
    return 0xFFFFFFFEu;  // cancelled by the user
}

// Intercepts the format dialog for each test of the group. The drive type query is left real here,
// and tests that need a made-up answer patch it themselves.
class Fdformat : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(format_.active()) << "no disk may be formatted";
        // The records and the prepared answer are globals that outlive a test, so they are put
        // back before each one.
        format_calls.clear();
        drive_type_queries.clear();
        drive_type_answer = DRIVE_REMOVABLE;
    }

    host::StandInWindow window_;
    host::PluginImportPatch format_{"shell32.dll", "SHFormatDrive", reinterpret_cast<const void*>(record_format_drive)};
};

TEST_F(Fdformat, AFixedDiskIsRejected) {
    // A precondition of the test, asked of the real system. If C were not a fixed disk, the
    // rejection below would say nothing about fixed disks.
    ASSERT_EQ(static_cast<UINT>(DRIVE_FIXED), GetDriveTypeA("C:\\")) << "drive C is a fixed disk here";
    EXPECT_EQ(-1, call("fdformat", window_.record(), 3));
    EXPECT_TRUE(format_calls.empty()) << "no format dialog";
}

TEST_F(Fdformat, ARemovableDriveGetsTheFormatDialog) {
    host::PluginImportPatch type{"kernel32.dll", "GetDriveTypeA", reinterpret_cast<const void*>(answer_drive_type)};
    ASSERT_TRUE(type.active());
    // Drives are numbered from 1 in the script and from 0 in the dialog. Number 26 gives the
    // letter Z, the root "Z:\" and the index 25.
    const struct {
        int number;
        const char* root;
        UINT index;
    } cases[] = {{1, "A:\\", 0}, {2, "B:\\", 1}, {26, "Z:\\", 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        format_calls.clear();
        drive_type_queries.clear();
        EXPECT_EQ(0, call("fdformat", window_.record(), c.number));
        EXPECT_EQ(Lines{c.root}, drive_type_queries);
        ASSERT_EQ(1u, format_calls.size());
        EXPECT_EQ(window_.hwnd(), format_calls[0].window);
        EXPECT_EQ(c.index, format_calls[0].drive) << "0 for A";
        EXPECT_EQ(0xFFFFu, format_calls[0].format) << "SHFMT_ID_DEFAULT";
        EXPECT_EQ(1u, format_calls[0].options) << "SHFMT_OPT_FULL";
    }
}

TEST_F(Fdformat, OtherDrivesAndNumbersAreRejected) {
    host::PluginImportPatch type{"kernel32.dll", "GetDriveTypeA", reinterpret_cast<const void*>(answer_drive_type)};
    ASSERT_TRUE(type.active());
    // The drive types other than DRIVE_REMOVABLE, tried on drive number 1, which the test above
    // sees accepted. The type alone causes the rejection.
    for (UINT kind : {DRIVE_UNKNOWN, DRIVE_NO_ROOT_DIR, DRIVE_FIXED, DRIVE_REMOTE, DRIVE_CDROM, DRIVE_RAMDISK}) {
        SCOPED_TRACE(::testing::Message() << "drive type " << kind);
        drive_type_answer = kind;
        EXPECT_EQ(-1, call("fdformat", window_.record(), 1));
    }
    // Back to the one accepted type, so that the numbers below are rejected for themselves. The
    // queries are cleared because the loop above has filled them.
    drive_type_answer = DRIVE_REMOVABLE;
    drive_type_queries.clear();
    for (int number : {0, 27, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(-1, call("fdformat", window_.record(), number));
    }
    EXPECT_EQ(Lines{}, drive_type_queries) << "numbers outside 1..26 are not asked about";
    // Nothing clears this record between the two loops, so the check covers both.
    EXPECT_TRUE(format_calls.empty()) << "no format dialog";
}

// exapend from a second process: the helper program calls it and exits with its result.
int exapend_in_second_process(const char* name) {
    // A null name leaves the argument out, which makes the helper call exapend without a name.
    std::string command = in_quotes(helper_program()) + " exapend";
    if (name != nullptr) command.append(" ").append(in_quotes(name));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The command line is passed in a buffer of the string's own, as the parameter is not const.
    // Handles are not inherited, so the second process cannot hold this process's mutexes open.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        // 1000 for a process that did not start and 1001 for one that did not end in time lie
        // apart from the 0 and -1 that the tests expect, so such a failure cannot pass for an
        // answer.
        return 1000;
    }
    DWORD exit_code = 1001;
    if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &exit_code);
    } else {
        TerminateProcess(process.hProcess, 1001);
        // TerminateProcess may return before the process is gone. Waiting lets its handles close,
        // so a mutex it held does not linger into the next check.
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Exit codes are unsigned: the helper's -1 arrives as 0xFFFFFFFF and turns back into -1 here.
    return static_cast<int>(exit_code);
}

// Whether another thread can take the mutex now (it cannot while this thread owns it).
bool free_for_another_thread(const char* name) {
    bool free = false;
    // A mutex belongs to a thread, and its owner can take it again without waiting. Asking from
    // the calling thread would therefore succeed even when it owns the mutex. The join comes
    // before the result is read.
    std::thread([&] {
        if (HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name)) {
            const DWORD waited = WaitForSingleObject(mutex, 0);
            // An abandoned mutex also passes to the waiting thread, so it counts as free and has
            // to be released like one taken normally. A mutex that cannot be opened leaves the
            // result at false.
            free = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
            if (free) ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }).join();
    return free;
}

TEST(Exapend, TellsWhetherANamedMutexExistedAlready) {
    // The process number keeps test programs running side by side from meeting each other's
    // mutexes.
    const std::string name = "Ciswwra test instance " + std::to_string(GetCurrentProcessId());
    const std::string other = name + " other";
    EXPECT_EQ(0, exapend_in_second_process(other.c_str())) << "a name no process holds: no other instance";

    EXPECT_EQ(0, call("exapend", address_param(name.c_str()))) << "the first time";
    EXPECT_FALSE(free_for_another_thread(name.c_str())) << "made with initial ownership, and kept";
    EXPECT_EQ(-1, call("exapend", address_param(name.c_str()))) << "the second time in the same process";
    EXPECT_EQ(-1, exapend_in_second_process(name.c_str())) << "from a second process";
    // The system removes a named mutex with its last handle, and the helper's handles closed when
    // it ended. If the first helper's mutex had stayed, this would be -1.
    EXPECT_EQ(0, exapend_in_second_process(other.c_str())) << "the second process's own mutex ended with it";
}

TEST(Exapend, WithoutANameTheMutexIsCiswwra) {
    // This needs the name "Ciswwra" to be unused: no other process may hold it, and no earlier
    // call in this process may have made it. The test above uses names of its own for that reason
    // too.
    EXPECT_EQ(0, call("exapend", 0)) << "the first time";
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "Ciswwra");
    EXPECT_NE(nullptr, opened) << "a mutex named \"Ciswwra\" exists";
    // Closes just the handle opened here. The mutex lives on through the handle made by exapend,
    // as the -1 answers below show.
    if (opened != nullptr) CloseHandle(opened);
    EXPECT_EQ(-1, call("exapend", 0)) << "the second time in the same process";
    EXPECT_EQ(-1, call("exapend", address_param("Ciswwra"))) << "the same mutex by its name";
    EXPECT_EQ(-1, exapend_in_second_process(nullptr)) << "from a second process";
}

}  // namespace

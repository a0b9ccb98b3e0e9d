// The stand-in host's own promises, on which the plugin's tests rely: records filled from the
// real objects, variables that end against an inaccessible page, import interception that is
// undone, a hand inside modal loops, and synthesised input that reaches windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/guarded_buffer.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace {

template <typename Handle>
Handle as_handle(std::int32_t field) {
    // The step through uint32_t keeps the upper half clear where pointers have 64 bits: a field of
    // -1 becomes 0xFFFFFFFF, whereas widening the signed value directly would fill the upper 32
    // bits with ones.
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(field)));
}

TEST(StandInWindow, RecordDescribesTheRealObjects) {
    const struct {
        bool palette;
        int bits_per_pixel;
    } cases[] = {{false, 24}, {true, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.palette ? "palette" : "full colour");
        host::StandInWindow window({.id = 5, .width = 123, .height = 45, .palette = c.palette});
        const host::WindowRecord& record = window.fields();

        DIBSECTION dib{};
        HGDIOBJ bitmap = GetCurrentObject(as_handle<HDC>(record.bitmap_dc), OBJ_BITMAP);
        // GetObjectA returns the size of a whole DIBSECTION just for a bitmap made as a DIB
        // section; a plain bitmap gives the smaller BITMAP size. The test stops here on a
        // mismatch, as the checks below read the structure.
        ASSERT_EQ(static_cast<int>(sizeof dib), GetObjectA(bitmap, sizeof dib, &dib)) << "a DIB section in the DC";
        EXPECT_EQ(123, dib.dsBm.bmWidth);
        EXPECT_EQ(45, dib.dsBm.bmHeight);
        EXPECT_EQ(c.bits_per_pixel, dib.dsBm.bmBitsPixel);
        EXPECT_GT(dib.dsBmih.biHeight, 0) << "rows stored bottom-up";
        EXPECT_EQ(dib.dsBm.bmBits, as_handle<void*>(record.pixel_bits));
        EXPECT_EQ(123, record.bitmap_width);
        EXPECT_EQ(45, record.bitmap_height);
        EXPECT_EQ(c.palette ? 1 : 0, record.palette_mode);
        // Rows are padded to a multiple of four bytes: 123 pixels of 3 bytes make 369, rounded up
        // to 372, and 123 of 1 byte become 124.
        EXPECT_EQ(c.palette ? 124 : 372, window.stride());

        EXPECT_EQ(window.hwnd(), as_handle<HWND>(record.window));
        EXPECT_NE(nullptr, FindResourceA(as_handle<HMODULE>(record.instance), "HSP2", MAKEINTRESOURCEA(14)))
            << "the module instance carries the icon group HSP2";
        EXPECT_EQ(5, record.window_id);
        RECT client;
        GetClientRect(window.hwnd(), &client);
        EXPECT_EQ(client.right, record.window_width);
        EXPECT_EQ(client.bottom, record.window_height);
        EXPECT_EQ(host::pass_through_value(60), record.fields_60[0]);
    }
}

TEST(StandInWindow, ObjectsAreRealControlsAtTheCurrentPosition) {
    host::StandInWindow window;
    window.set_position(10, 20);
    window.set_object_size(80, 22);
    const int button = window.add_button("press");
    const int input = window.add_input("text");
    // Asserted, because the table below uses 0 and 1 to index the record's object arrays.
    ASSERT_EQ(0, button);
    ASSERT_EQ(1, input);

    // The input box is expected at y = 42 since adding the button moves the current position down
    // by the object height: 20 + 22.
    const struct {
        int n;
        const char* class_name;
        std::int32_t mode;
        int y;
    } cases[] = {{0, "Button", host::button_object_mode, 20}, {1, "Edit", host::input_object_mode, 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_name);
        HWND control = as_handle<HWND>(window.fields().objects[c.n]);
        char class_name[32] = {};
        GetClassNameA(control, class_name, sizeof class_name);
        EXPECT_STRCASEEQ(c.class_name, class_name);
        EXPECT_EQ(c.n, GetDlgCtrlID(control)) << "the identifier is the object number";
        EXPECT_EQ(c.mode, window.fields().object_modes[c.n]);
        RECT rect;
        GetWindowRect(control, &rect);
        // GetWindowRect answers in screen coordinates; passing the rectangle as two points turns
        // both corners into the client coordinates in which the position was set.
        MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(10, rect.left);
        EXPECT_EQ(c.y, rect.top);
        EXPECT_EQ(80, rect.right - rect.left);
    }
    EXPECT_EQ(0, window.fields().objects[2]) << "unused objects are 0";
}

TEST(GuardedVariable, DataEndsAgainstAnInaccessiblePage) {
    auto integers = host::GuardedVariable::integers({1, 2, 3});
    auto text = host::GuardedVariable::string("abc", 64);
    // Capacity counts units of four bytes: three integers give 3, and the 64 bytes asked for the
    // string give 16.
    const struct {
        const char* what;
        host::GuardedVariable* variable;
        std::uint16_t type;
        int capacity_units;
    } cases[] = {{"integers", &integers, host::integer_type, 3}, {"string", &text, host::string_type, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type, c.variable->fields().type);
        EXPECT_EQ(c.capacity_units, c.variable->fields().capacity);
        // One past the last byte of the capacity. VirtualQuery describes the page an address lies
        // in without touching the memory, so different protection at end and end - 1 proves that
        // the data stops exactly at a page boundary.
        const unsigned char* end = c.variable->bytes().data() + c.variable->bytes().size();
        MEMORY_BASIC_INFORMATION after{}, inside{};
        VirtualQuery(end, &after, sizeof after);
        VirtualQuery(end - 1, &inside, sizeof inside);
        EXPECT_EQ(static_cast<DWORD>(PAGE_NOACCESS), after.Protect) << "the byte after the capacity faults";
        EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), inside.Protect);
    }
    EXPECT_EQ("abc", text.text());
    EXPECT_EQ(3, integers.ints()[2]);
}

bool faults_at(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(address, &info, sizeof info);
    return info.State != MEM_COMMIT || info.Protect == PAGE_NOACCESS;
}

// HSP 3's records as the runtime hands them over (measured in the runtime): the variable's copy of
// 48 bytes, a string's block with its exact size in the header before it, the window record of
// 444 bytes with its object list, which moves as objects are added.
TEST(Hsp3Records, LaidOutAsTheRuntimeHandsThemOver) {
    auto text = host::GuardedVariable::string("abc", 71, host::Runtime::hsp3);
    const auto* copy = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(text.record()));
    EXPECT_TRUE(faults_at(copy + 48)) << "the copy ends after 48 bytes";
    const host::Hsp3VariableRecord& fields = text.hsp3_fields();
    EXPECT_EQ(host::string_type, fields.type);
    EXPECT_EQ(1, fields.counts[0]);
    EXPECT_EQ(18, fields.counts[1]) << "71 bytes, rounded up to units";
    EXPECT_EQ(host::address_param(text.bytes().data()), fields.data);
    std::int32_t header[6];
    std::memcpy(header, text.bytes().data() - 24, sizeof header);
    EXPECT_EQ(71, header[2]) << "the block's exact size, 16 bytes before the data";
    EXPECT_EQ(fields.data, header[3]) << "the block's address, 12 bytes before the data";
    EXPECT_TRUE(faults_at(text.bytes().data() + 71)) << "the block ends against the page";
    EXPECT_EQ("abc", text.text());

    auto numbers = host::GuardedVariable::integers({7, 8}, host::Runtime::hsp3);
    EXPECT_EQ(8, numbers.hsp3_fields().size) << "bytes of all elements";
    EXPECT_TRUE(faults_at(numbers.ints().data() + 2));

    host::StandInWindow window({.runtime = host::Runtime::hsp3});
    const auto* record = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(window.record()));
    EXPECT_TRUE(faults_at(record + 444)) << "the window record ends after 444 bytes";
    EXPECT_EQ(0, std::memcmp(record, &window.fields(), 164)) << "the head laid out as HSP 2's";
    EXPECT_EQ(0, window.hsp3_fields().object_list) << "no list while there are no objects";
    EXPECT_EQ(0, window.hsp3_fields().object_entries);
    EXPECT_EQ(host::hsp3_object_limit, window.hsp3_fields().object_limit);
    window.add_button("zero");
    const std::int32_t first_list = window.hsp3_fields().object_list;
    window.add_input("one");
    EXPECT_NE(first_list, window.hsp3_fields().object_list) << "the list moved";
    EXPECT_TRUE(faults_at(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first_list))))
        << "and its old memory is gone";
    ASSERT_EQ(2u, window.hsp3_objects().size());
    EXPECT_EQ(host::hsp3_input_mode, window.hsp3_objects()[1].mode);
    EXPECT_EQ(host::handle_param(window.object(1)), window.hsp3_objects()[1].window);
    window.delete_object(0);
    EXPECT_EQ(0, window.hsp3_objects()[0].mode) << "a deleted object's entry is free";
    EXPECT_EQ(2, window.hsp3_fields().object_entries) << "and the list as long as before";
}

TEST(GuardedBitmap, BitsLieAgainstAnInaccessiblePageAtTheChosenEnd) {
    host::StandInWindow window({.id = 3});
    window.set_position(7, 8);
    // Strides round up to four bytes here too: 5 pixels of 3 bytes are 15, stored as 16; 5 of 1
    // byte are stored as 8.
    const struct {
        host::GuardedEdge guard;
        bool palette;
        int stride;
    } cases[] = {{host::GuardedEdge::end, false, 16}, {host::GuardedEdge::start, false, 16},
                 {host::GuardedEdge::end, true, 8}, {host::GuardedEdge::start, true, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.guard == host::GuardedEdge::end ? "end" : "start")
                                          << (c.palette ? ", palette" : ""));
        host::GuardedBitmap bitmap(window, {.width = 5, .height = 3, .palette = c.palette, .guard = c.guard});
        const host::WindowRecord& record = bitmap.fields();
        EXPECT_EQ(5, record.bitmap_width);
        EXPECT_EQ(3, record.bitmap_height);
        EXPECT_EQ(c.palette ? 1 : 0, record.palette_mode);
        EXPECT_EQ(0, record.bitmap_dc) << "no device context over these bits";
        EXPECT_EQ(window.fields().window, record.window) << "the window's other fields";
        EXPECT_EQ(3, record.window_id);
        EXPECT_EQ(7, record.position_x);

        const host::PixelView pixels = bitmap.pixels();
        EXPECT_EQ(c.stride, pixels.stride());
        ASSERT_EQ(static_cast<std::size_t>(3 * c.stride), pixels.bytes().size());
        EXPECT_EQ(pixels.bytes().data(), pixels.at(0, 2)) << "rows stored bottom-up";
        // The top row is the last in memory, two strides in, and x = 4 adds four pixels: offset 2
        // * 16 + 12 = 44 in full colour, 2 * 8 + 4 = 20 in palette mode.
        EXPECT_EQ(pixels.bytes().data() + 2 * c.stride + (c.palette ? 4 : 12), pixels.at(4, 0));
        // The neighbouring byte on the guarded side: one past the bits for end, one before them
        // for start. Neither this pointer nor inside is dereferenced.
        const unsigned char* outside = c.guard == host::GuardedEdge::end
                                           ? pixels.bytes().data() + pixels.bytes().size()
                                           : pixels.bytes().data() - 1;
        const unsigned char* inside = c.guard == host::GuardedEdge::end ? outside - 1 : outside + 1;
        MEMORY_BASIC_INFORMATION guard{}, bits{};
        VirtualQuery(outside, &guard, sizeof guard);
        VirtualQuery(inside, &bits, sizeof bits);
        EXPECT_EQ(static_cast<DWORD>(PAGE_NOACCESS), guard.Protect) << "the byte beyond the bits faults";
        EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), bits.Protect);
    }
}

std::vector<LPARAM> intercepted_texts;
// Takes the place of SendMessageA in the plugin, so it must keep that signature and calling
// convention. It answers 0 and forwards nothing, which is why the bar's text is still empty
// afterwards.
LRESULT WINAPI record_send_message(HWND, UINT message, WPARAM, LPARAM lparam) {
    if (message == SB_SETTEXTA) intercepted_texts.push_back(lparam);
    return 0;
}

TEST(ImportPatch, AnswersInsteadOfTheSystemUntilItEnds) {
    host::StandInWindow window;
    // stsbar returns the bar's window handle negated, so the sign is turned back before use.
    HWND bar = reinterpret_cast<HWND>(-host::call("stsbar", window.record(), 100));
    ASSERT_TRUE(IsWindow(bar));
    const char* intercepted = "intercepted";
    {
        // The patch lasts as long as this block; its end puts the plugin's import back, and the
        // checks after the block depend on that.
        host::PluginImportPatch patch("user32.dll", "SendMessageA", reinterpret_cast<const void*>(record_send_message));
        ASSERT_TRUE(patch.active());
        host::call("stsinf", 0, host::address_param(intercepted));
        EXPECT_EQ((std::vector<LPARAM>{host::address_param(intercepted)}), intercepted_texts);
    }
    char text[32] = {};
    SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ("", text) << "the intercepted call did not reach the bar";
    host::call("stsinf", 0, host::address_param("real"));
    SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ("real", text) << "after the patch ends the plugin reaches the system again";
    // A function the plugin does not import leaves the patch inactive instead of failing, so tests
    // must check active() before relying on one.
    EXPECT_FALSE(host::PluginImportPatch("user32.dll", "NoSuchFunction", nullptr).active());
}

TEST(DialogAnswer, PressesAButtonFromInsideTheModalLoop) {
    const struct {
        int button;
        UINT type;
    } cases[] = {{IDOK, MB_OK}, {IDNO, MB_YESNO}, {IDCANCEL, MB_OKCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Must exist before MessageBoxA is called, since that call does not return until a button
        // has been pressed.
        host::DialogAnswer answer(c.button);
        const int result = MessageBoxA(nullptr, "the message", "the caption", c.type);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(c.button, result);
        EXPECT_EQ("the caption", answer.caption());
        EXPECT_EQ("the message", answer.text());
    }
}

TEST(MessageLog, RecordsSentAndPostedMessagesPerWindow) {
    host::StandInWindow first;
    host::StandInWindow second;
    host::MessageLog log;
    SendMessageA(first.hwnd(), WM_USER + 1, 11, 12);
    PostMessageA(second.hwnd(), WM_USER + 2, 21, 22);
    PostMessageA(second.hwnd(), WM_USER + 2, 23, 24);
    // The sent message was handled inside SendMessageA, but the two posted ones wait in the queue
    // and reach the log when this loop dispatches them.
    host::pump_messages();

    const auto sent = log.received(first.hwnd(), WM_USER + 1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(11u, sent[0].wparam);
    EXPECT_EQ(12, sent[0].lparam);
    const auto posted = log.received(second.hwnd(), WM_USER + 2);
    ASSERT_EQ(2u, posted.size()) << "each posted message once, when it is dispatched";
    EXPECT_EQ(23u, posted[1].wparam);
    EXPECT_EQ(0, log.count(first.hwnd(), WM_USER + 2));
}

TEST(SynthesisedInput, KeysReachTheFocusedControl) {
    host::StandInWindow window;
    const int input = window.add_input("");
    // Synthesised keys go to whichever window has the keyboard focus in the foreground, so the
    // window comes to the front first and the edit control takes the focus after that.
    ASSERT_TRUE(host::bring_to_front(window.hwnd())) << "the window could not be put in front";
    SetFocus(window.object(input));
    // Virtual-key codes of letters equal their capitals in ASCII; with no Shift pressed they type
    // small letters, hence "cis".
    host::synthesise_keys({'C', 'I', 'S'});
    char text[16] = {};
    GetWindowTextA(window.object(input), text, sizeof text);
    EXPECT_STREQ("cis", text);
}

}  // namespace

// Object colours: the controls' own painting read back in pixels, the colours set on the device
// context of each control-colour message, the window procedure's place in the chain beside the
// frame's shared procedure, and the brushes the plugin makes and deletes.
//
// A window ID's colour procedure is installed once for the life of the plugin, so each test uses
// window IDs of its own: 0 and 2..15 have slots.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <set>
#include <vector>

#include "host/host_window.h"
#include "host/image.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace {

using host::call;

// A COLORREF keeps red in its low byte, so the hexadecimal failure messages below show red as 0xff
// and blue as 0xff0000.
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF green = RGB(0, 255, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

constexpr UINT control_colour_messages[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT,      WM_CTLCOLORLISTBOX,
                                            WM_CTLCOLORBTN,    WM_CTLCOLORDLG,       WM_CTLCOLORSCROLLBAR,
                                            WM_CTLCOLORSTATIC};
// The seven messages have consecutive numbers, from WM_CTLCOLORMSGBOX up to WM_CTLCOLORSTATIC, so
// a range check covers the same set as the array above.
bool is_control_colour(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// Casting the LONG to a pointer holds only in a 32-bit build, where a procedure's address fits in
// it.
WNDPROC procedure_of(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC)); }

// Returns the procedure that was in front until now. The caller has to keep it, both to pass
// messages on through CallWindowProcA and to take the new procedure out again.
WNDPROC put_in_front(HWND window, WNDPROC procedure) {
    return reinterpret_cast<WNDPROC>(SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(procedure)));
}

// GetObjectA gives 0 for a null or dead handle. CLR_INVALID has its top byte set, which no RGB
// value has, so such a brush cannot match an expected colour.
COLORREF brush_colour(HBRUSH brush) {
    LOGBRUSH info{};
    if (GetObjectA(brush, sizeof info, &info) == 0) return CLR_INVALID;
    return info.lbColor;
}

// The result is the plugin's own: the tests expect 0 when the colour is taken and -1 when the
// window or the object number is refused.
int coloful(host::StandInWindow& window, int object, COLORREF colour) {
    return call("coloful", window.record(), object, static_cast<host::Param>(colour));
}

// What a window answers to a control-colour message, and what it did to the device context,
// which comes with colours of its own that the answer may replace.
struct ColourAnswer {
    // Null when the window answered 0. Otherwise the handle still belongs to the plugin, and the
    // tests only inspect it.
    HBRUSH brush;
    COLORREF background;
    COLORREF text;
};
// A new memory DC starts with a white background and black text, which some tests expect as the
// answer. These two odd values, used by no test as the same kind of colour, make an untouched DC
// recognisable.
constexpr COLORREF dc_background = RGB(1, 2, 3);
constexpr COLORREF dc_text = RGB(4, 5, 6);

// Plays the part of a control about to paint: it sends the message with a DC and the control's
// handle, as the system does. The control need not be painting, or even exist, so null and foreign
// handles can be tried too.
ColourAnswer ask_colours(HWND window, UINT message, HWND control) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkColor(dc, dc_background);
    SetTextColor(dc, dc_text);
    const auto brush = reinterpret_cast<HBRUSH>(
        SendMessageA(window, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    // The colours live in the DC, so they are read after the synchronous send has returned and
    // before the DC is deleted.
    const ColourAnswer answer{brush, GetBkColor(dc), GetTextColor(dc)};
    DeleteDC(dc);
    return answer;
}

::testing::AssertionResult coloured(const ColourAnswer& answer, COLORREF background, COLORREF text) {
    // The brush fills the control's area while the DC's background colour fills the cells behind
    // its letters, so the two must agree or the text would stand on a band of another colour.
    if (answer.brush != nullptr && brush_colour(answer.brush) == background && answer.background == background &&
        answer.text == text) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "expected background 0x" << background << " and text 0x"
                                         << text << ", got a brush of 0x" << brush_colour(answer.brush)
                                         << ", background 0x" << answer.background << ", text 0x" << answer.text;
}

::testing::AssertionResult not_coloured(const ColourAnswer& answer) {
    // DefWindowProc would answer such a message with a system brush. A null brush and an untouched
    // DC therefore show more than a missing colour: the message did not end up in the default
    // handling.
    if (answer.brush == nullptr && answer.background == dc_background && answer.text == dc_text) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "expected no brush and the DC untouched, got brush "
                                         << answer.brush << ", background 0x" << answer.background << ", text 0x"
                                         << answer.text;
}

// A pixel of what the control paints of itself, near its right edge and halfway down, clear of
// its text.
COLORREF painted_background(HWND control) {
    const host::Image picture = host::print_window(control);
    // For a picture 120 wide and 40 high, the size add_control uses, this is the pixel at x = 112,
    // y = 20.
    return picture.at(picture.width - 8, picture.height / 2);
}

// GetUpdateRect reports the update region without validating it, so asking does not use up the
// pending repaint. Passing FALSE keeps it from sending an erase message.
bool repaint_pending(HWND window) {
    RECT update{};
    return GetUpdateRect(window, &update, FALSE) != FALSE;
}

// Creates the control as a child, so it goes when the window is destroyed, and enters it under a
// number the test chooses. Giving a number already in use puts the new control in that object's
// place without destroying the old one here.
HWND add_control(host::StandInWindow& window, int object, const char* class_name, const char* text, DWORD style,
                 int x, int y) {
    HWND control = CreateWindowExA(0, class_name, text, WS_CHILD | WS_VISIBLE | style, x, y, 120, 40, window.hwnd(),
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    window.set_object(object, control);
    return control;
}

// The colour messages as a procedure in front of the plugin's sees them come back.
struct Recorded {
    UINT message;
    HWND control;
    HBRUSH brush;
    COLORREF background;
    COLORREF text;
};
// A window procedure has no parameter for a test's own data, so what it records and the procedure
// it calls on to are globals. Each test that uses them sets them anew.
std::vector<Recorded> recorded;
WNDPROC behind_recorder = nullptr;
LRESULT CALLBACK recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The plugin's procedure has to run first: it is what sets the DC's colours, and reading them
    // before this call would record the values the control came with.
    const LRESULT result = CallWindowProcA(behind_recorder, window, message, wparam, lparam);
    if (is_control_colour(message)) {
        const auto dc = reinterpret_cast<HDC>(wparam);
        recorded.push_back({message, reinterpret_cast<HWND>(lparam), reinterpret_cast<HBRUSH>(result),
                            GetBkColor(dc), GetTextColor(dc)});
    }
    // The control paints with the brush returned here, so the answer must go back unchanged for
    // the pixels to be right.
    return result;
}

// A procedure behind the plugin's: which messages reach it.
constexpr UINT probe_message = WM_USER + 77;
// DefWindowProc answers a WM_USER message with 0, so getting this value back proves that the
// message reached the probe and that its result came back through every procedure in front.
constexpr LRESULT probe_answer = 4321;
std::vector<UINT> reached_behind;
WNDPROC behind_probe = nullptr;
LRESULT CALLBACK probe(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Recorded before anything is passed on, so the probe's own message, which stops here, is
    // counted too.
    reached_behind.push_back(message);
    if (message == probe_message) return probe_answer;
    return CallWindowProcA(behind_probe, window, message, wparam, lparam);
}
int reached_count(UINT message) {
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (UINT reached : reached_behind) count += reached == message;
    return count;
}

TEST(ObjectColours, ColoredInputRepaintsOnItsBackground) {
    const struct {
        host::Runtime runtime;
        int id;
    } windows[] = {{host::Runtime::hsp2, 3}, {host::Runtime::hsp3, 4}};
    for (const auto& w : windows) {
        SCOPED_TRACE(host::runtime_name(w.runtime));
        host::StandInWindow window({.id = w.id, .runtime = w.runtime});
        window.add_button("plain");
        const int input = window.add_input("text");
        HWND edit = window.object(input);
        const WNDPROC host_procedure = procedure_of(window.hwnd());
        // Painting both controls now empties their update regions, so a repaint found pending
        // after coloful can only have been caused by it.
        UpdateWindow(window.object(0));
        UpdateWindow(edit);

        ASSERT_EQ(0, coloful(window, input, red));
        const WNDPROC colour_procedure = procedure_of(window.hwnd());
        EXPECT_NE(host_procedure, colour_procedure) << "the colour procedure is in front";
        EXPECT_TRUE(repaint_pending(edit)) << "the control is invalidated";
        EXPECT_FALSE(repaint_pending(window.object(0)));
        EXPECT_EQ(red, painted_background(edit));

        ASSERT_EQ(0, coloful(window, input, green));
        EXPECT_EQ(colour_procedure, procedure_of(window.hwnd())) << "installed once";
        EXPECT_EQ(green, painted_background(edit));
        // The mask leaves the three colour bytes and drops the high one, which carries no colour.
        EXPECT_NE(red, painted_background(window.object(0)) & 0xFFFFFF) << "the button was not coloured";
    }
}

TEST(ObjectColours, EveryClassThatAsksGetsTheBackgroundAndTextColours) {
    const struct {
        host::Runtime runtime;
        int id;
    } windows[] = {{host::Runtime::hsp2, 4}, {host::Runtime::hsp3, 5}};
    for (const auto& w : windows) {
        SCOPED_TRACE(host::runtime_name(w.runtime));
        host::StandInWindow window({.id = w.id, .width = 400, .height = 300, .runtime = w.runtime});
        const struct {
            const char* class_name;
            DWORD style;
            UINT message;
            COLORREF colour;
            bool paints_background;  // a push button paints its face in the system's colour
        } cases[] = {
            {"BUTTON", BS_PUSHBUTTON, WM_CTLCOLORBTN, RGB(200, 0, 0), false},
            {"EDIT", ES_LEFT, WM_CTLCOLOREDIT, RGB(0, 150, 0), true},
            {"STATIC", SS_LEFT, WM_CTLCOLORSTATIC, RGB(0, 0, 180), true},
            {"LISTBOX", WS_BORDER, WM_CTLCOLORLISTBOX, RGB(120, 60, 30), true},
        };
        std::vector<HWND> controls;
        for (int n = 0; n < 4; ++n) controls.push_back(add_control(window, n, cases[n].class_name, "ab", cases[n].style, 10, 10 + 50 * n));
        // The text colour is held apart from the objects' backgrounds, so it can be set before any
        // control has been coloured.
        ASSERT_EQ(0, call("objcolor", 0, 10, 20, 30));
        for (int n = 0; n < 4; ++n) ASSERT_EQ(0, coloful(window, n, cases[n].colour));
        // The recorder goes in after coloful, which puts the plugin's procedure in front.
        // Installed earlier, it would sit behind that procedure and see none of the colour
        // messages.
        behind_recorder = put_in_front(window.hwnd(), recorder);
        recorded.clear();

        for (int n = 0; n < 4; ++n) {
            const auto& c = cases[n];
            SCOPED_TRACE(c.class_name);
            // Each coloful left its control invalidated, so UpdateWindow makes it paint now and
            // ask for its colours through the recorder.
            UpdateWindow(controls[n]);
            int asked = 0;
            for (const Recorded& r : recorded) {
                // The list grows over the four controls and is not cleared between them, so
                // entries of the others are skipped by handle.
                if (r.control != controls[n]) continue;
                ++asked;
                EXPECT_EQ(c.message, r.message) << "the control's own colour message";
                EXPECT_TRUE(coloured({r.brush, r.background, r.text}, c.colour, RGB(10, 20, 30)));
            }
            EXPECT_GE(asked, 1) << "the control asked for its colours as it painted";
            if (c.paints_background) {
                EXPECT_EQ(c.colour, painted_background(controls[n]));
            }
        }
        // Takes the recorder out before the window goes and before the next round overwrites
        // behind_recorder, which this window would otherwise call through.
        put_in_front(window.hwnd(), behind_recorder);
    }
}

TEST(ColourWindowProc, AnswersEveryColourMessageAndPassesNoneOfThemOn) {
    host::StandInWindow window({.id = 5});
    window.add_button("never coloured");
    const int input = window.add_input("coloured");
    // Put in before the first coloful, so the plugin's procedure lands in front of the probe and
    // whatever it passes on is counted.
    behind_probe = put_in_front(window.hwnd(), probe);
    ASSERT_EQ(0, coloful(window, input, blue));
    ASSERT_EQ(0, call("objcolor", 0, 255, 255, 0));
    // Drops the messages that the setup itself sent through the probe, so the counts below start
    // from 0.
    reached_behind.clear();

    for (UINT message : control_colour_messages) {
        SCOPED_TRACE(::testing::Message() << "message 0x" << std::hex << message);
        EXPECT_TRUE(coloured(ask_colours(window.hwnd(), message, window.object(input)), blue, RGB(255, 255, 0)));
        EXPECT_TRUE(not_coloured(ask_colours(window.hwnd(), message, window.object(0))))
            << "a control never coloured gets no brush";
        EXPECT_TRUE(not_coloured(ask_colours(window.hwnd(), message, nullptr)))
            << "no control: entry 0, never coloured, holds no handle that could match it";
        // The parent's own handle is a real window but not a control coloured on it, so it must
        // match no entry.
        EXPECT_TRUE(not_coloured(ask_colours(window.hwnd(), message, window.hwnd())));
        // Checked after all four questions, so it covers the uncoloured cases as well: they too
        // are answered with 0 and not passed on.
        EXPECT_EQ(0, reached_count(message)) << "not passed to the previous procedure";
    }

    EXPECT_EQ(probe_answer, SendMessageA(window.hwnd(), probe_message, 0, 0)) << "its answer comes back";
    SendMessageA(window.hwnd(), WM_COMMAND, 7, 0);
    EXPECT_EQ(1, reached_count(probe_message));
    EXPECT_EQ(1, reached_count(WM_COMMAND)) << "every other message goes on";
    host::resize_client(window.hwnd(), 300, 200);
    EXPECT_EQ(300, window.fields().window_width) << "and reaches the host's own procedure";
}

TEST(ObjectColours, TwoWindowsKeepSeparateBrushesForOneObjectNumber) {
    host::StandInWindow first({.id = 0});
    host::StandInWindow second({.id = 2});
    HWND first_input = first.object(first.add_input("first"));
    HWND second_input = second.object(second.add_input("second"));
    ASSERT_EQ(0, call("objcolor", 0, 0, 0, 0));
    // Both inputs are object 0 of their windows. With brushes kept by object number alone, the
    // blue of the next call would replace this red.
    ASSERT_EQ(0, coloful(first, 0, red));
    ASSERT_EQ(0, coloful(second, 0, blue));

    EXPECT_NE(procedure_of(first.hwnd()), procedure_of(second.hwnd())) << "a procedure for each slot";
    EXPECT_TRUE(coloured(ask_colours(first.hwnd(), WM_CTLCOLOREDIT, first_input), red, black));
    EXPECT_TRUE(coloured(ask_colours(second.hwnd(), WM_CTLCOLOREDIT, second_input), blue, black));
    EXPECT_TRUE(not_coloured(ask_colours(first.hwnd(), WM_CTLCOLOREDIT, second_input)))
        << "a window answers only for the controls coloured on it";
    EXPECT_EQ(red, painted_background(first_input));
    EXPECT_EQ(blue, painted_background(second_input));
}

TEST(ObjectTextColour, SharedByEverySlotAndKeptOnAnOutOfRangeComponent) {
    host::StandInWindow first({.id = 6});
    host::StandInWindow second({.id = 7});
    HWND inputs[] = {first.object(first.add_input("first")), second.object(second.add_input("second"))};
    ASSERT_EQ(0, coloful(first, 0, blue));
    ASSERT_EQ(0, coloful(second, 0, green));
    const struct {
        int red, green, blue, result;
        COLORREF text;
    } steps[] = {
        {255, 255, 255, 0, white},        {256, 0, 0, 3, white}, {0, -1, 0, 3, white},     {0, 0, 256, 3, white},
        {12, 34, 56, 0, RGB(12, 34, 56)}, {-1, 300, 0, 3, RGB(12, 34, 56)},                 {0, 0, 0, 0, black},
        {255, 0, 128, 0, RGB(255, 0, 128)}, {0, 0, 0x10000, 3, RGB(255, 0, 128)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.red << ", " << step.green << ", " << step.blue);
        // Clears the invalidation left by coloful or by an earlier step, so a pending repaint
        // could only come from this objcolor.
        for (HWND input : inputs) ValidateRect(input, nullptr);
        EXPECT_EQ(step.result, call("objcolor", 0, step.red, step.green, step.blue));
        EXPECT_TRUE(coloured(ask_colours(first.hwnd(), WM_CTLCOLOREDIT, inputs[0]), blue, step.text));
        EXPECT_TRUE(coloured(ask_colours(second.hwnd(), WM_CTLCOLOREDIT, inputs[1]), green, step.text));
        for (HWND input : inputs) EXPECT_FALSE(repaint_pending(input)) << "objcolor repaints nothing";
    }
}

TEST(ObjectTextColourAtLoad, BlackBeforeAnyObjcolor) {
    // The text colour is shared by the whole plugin and outlives a test, so an objcolor in any
    // earlier test of the same process would hide the initial value.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1) {
        GTEST_SKIP() << "needs the plugin's state as loaded: run this test alone (ctest does)";
    }
    host::StandInWindow window({.id = 12});
    HWND input = window.object(window.add_input("text"));
    ASSERT_EQ(0, coloful(window, 0, white));
    EXPECT_TRUE(coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, input), white, black));
}

// Brushes the plugin creates through its gdi32 imports, and the objects it deletes.
class BrushCount {
public:
    BrushCount()
        : create_("gdi32.dll", "CreateBrushIndirect", reinterpret_cast<const void*>(create_brush)),
          delete_("gdi32.dll", "DeleteObject", reinterpret_cast<const void*>(delete_object)) {
        count = this;
    }
    ~BrushCount() { count = nullptr; }
    // Tests assert this first: without both patches in place, a count of 0 would prove nothing.
    bool active() const { return create_.active() && delete_.active(); }

    int created = 0;
    int deleted = 0;
    // Counts a second deletion of one brush as well as the deletion of an object made before
    // counting began, since neither handle is in the set.
    int deleted_not_created = 0;
    // Brushes made during the count and not yet deleted.
    std::set<HGDIOBJ> alive;

private:
    static HBRUSH WINAPI create_brush(const LOGBRUSH* brush) {
        // Calls the real function, so the plugin gets a working brush and painting is unaffected
        // by the counting.
        HBRUSH made = reinterpret_cast<decltype(&CreateBrushIndirect)>(count->create_.original())(brush);
        ++count->created;
        count->alive.insert(made);
        return made;
    }
    static BOOL WINAPI delete_object(HGDIOBJ object) {
        ++count->deleted;
        // The handle leaves the set before the real deletion, after which GDI may give the same
        // value to a new brush.
        if (count->alive.erase(object) == 0) ++count->deleted_not_created;
        return reinterpret_cast<decltype(&DeleteObject)>(count->delete_.original())(object);
    }

    static inline BrushCount* count = nullptr;
    host::PluginImportPatch create_, delete_;
};

TEST(ObjectColours, RecolouringAThousandTimesKeepsOneBrushAnObject) {
    host::StandInWindow window({.id = 15});
    HWND inputs[] = {window.object(window.add_input("one")), window.object(window.add_input("two"))};
    BrushCount brushes;
    ASSERT_TRUE(brushes.active());
    for (int round = 0; round < 1000; ++round) {
        // Even rounds colour object 0 and odd rounds object 1, 500 times each. The blue part
        // reaches 999 / 4 = 249 at most, so it stays within a byte.
        ASSERT_EQ(0, coloful(window, round % 2, RGB(round % 256, 0, round / 4)));
    }
    EXPECT_EQ(1000, brushes.created);
    // Each object makes 500 brushes and drops 499, and 2 * 499 = 998. A DeleteObject call on the
    // null handle before an object's first brush would bring the count to 1000.
    EXPECT_EQ(998, brushes.deleted) << "each brush but the last of each object deleted";
    EXPECT_EQ(0, brushes.deleted_not_created);
    ASSERT_EQ(2u, brushes.alive.size());
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const ColourAnswer answer = ask_colours(window.hwnd(), WM_CTLCOLOREDIT, inputs[n]);
        EXPECT_EQ(1u, brushes.alive.count(answer.brush)) << "the brush kept is the one in use";
        // Round 998 is even and was the last for object 0, round 999 the last for object 1. Their
        // colours are RGB(230, 0, 249) and RGB(231, 0, 249), since 998 % 256 = 230.
        const int last = 998 + n;
        EXPECT_EQ(RGB(last % 256, 0, last / 4), brush_colour(answer.brush));
    }
}

TEST(ObjectColours, ColofulRejectsWindowsWithoutASlotAndOtherObjectNumbers) {
    const struct {
        int id, object;
    } cases[] = {{1, 0}, {16, 0}, {-1, 0}, {100, 0}, {13, -1}, {13, 64}, {13, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "window " << c.id << ", object " << c.object);
        host::StandInWindow window({.id = c.id});
        HWND input = window.object(window.add_input("text"));
        const WNDPROC host_procedure = procedure_of(window.hwnd());
        // Paints the input first, so that a repaint wrongly requested by the refused call would
        // show.
        UpdateWindow(input);
        BrushCount brushes;
        ASSERT_TRUE(brushes.active());
        EXPECT_EQ(-1, coloful(window, c.object, red));
        EXPECT_EQ(host_procedure, procedure_of(window.hwnd())) << "no procedure installed";
        EXPECT_EQ(0, brushes.created) << "no brush made";
        EXPECT_FALSE(repaint_pending(input));
    }
    // The same ID as the refused cases: a procedure can still be installed for it, so those calls
    // did not use up its one installation.
    host::StandInWindow window({.id = 13});
    HWND input = window.object(window.add_input("text"));
    ASSERT_EQ(0, call("objcolor", 0, 9, 9, 9));
    EXPECT_EQ(0, coloful(window, 0, red));
    EXPECT_TRUE(coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, input), red, RGB(9, 9, 9)))
        << "the rejected calls left slot 13 as it was";
}

TEST(ObjectColours, ColofulOnAnEmptyHostSlotRepaintsNoWindow) {
    host::StandInWindow window({.id = 14});
    // A bystander: InvalidateRect with a null window handle invalidates every window, so a handle
    // of 0 passed on to it would show up here as well.
    host::StandInWindow other({.x = 600, .y = 300});
    constexpr int empty_slot = 9;
    ASSERT_EQ(0, window.fields().objects[empty_slot]);
    UpdateWindow(window.hwnd());
    UpdateWindow(other.hwnd());
    ASSERT_EQ(0, call("objcolor", 0, 0, 0, 0));

    EXPECT_EQ(0, coloful(window, empty_slot, red)) << "the normal result";
    EXPECT_FALSE(repaint_pending(window.hwnd())) << "no window is invalidated for a handle of 0";
    EXPECT_FALSE(repaint_pending(other.hwnd()));
    // The entry's control is 0 and so is the handle in this message, so a plain comparison of the
    // two would match and hand out the red brush.
    EXPECT_TRUE(not_coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, nullptr)))
        << "the entry holds a brush but no control: no message is answered with it";

    HWND input = window.object(window.add_input("later"));
    ASSERT_EQ(0, coloful(window, 0, blue));
    EXPECT_TRUE(coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, input), blue, black));
}

// coloful records the control and the window's procedure as they are at the time: a control the
// host puts in the object's place later, or a later window of the ID, is not coloured by it.
TEST(ObjectColours, ColofulKeepsTheControlAndTheProcedureItFound) {
    ASSERT_EQ(0, call("objcolor", 0, 0, 0, 0));
    {
        host::StandInWindow window({.id = 11});
        HWND first = window.object(window.add_input("first"));
        ASSERT_EQ(0, coloful(window, 0, red));
        // Takes over object 0 in the host's table while the first input stays in the plugin's
        // entry, which is renewed only by another coloful.
        HWND replacement = add_control(window, 0, "EDIT", "replacement", 0, 10, 100);
        EXPECT_TRUE(not_coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, replacement)))
            << "the new control of object 0 waits for its own coloful";
        EXPECT_TRUE(coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, first), red, black));
        ASSERT_EQ(0, coloful(window, 0, green));
        EXPECT_TRUE(coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, replacement), green, black));
        // An object has one entry, so taking in the replacement drops the first control from it.
        EXPECT_TRUE(not_coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, first)));
    }
    // The first window of ID 11 went with the block above, but the slot still counts as installed.
    host::StandInWindow later({.id = 11});
    later.add_input("later");
    const WNDPROC host_procedure = procedure_of(later.hwnd());
    BrushCount brushes;
    ASSERT_TRUE(brushes.active());
    // The result is 0 although this window gets no procedure, so success does not mean that the
    // control will be painted in the colour.
    EXPECT_EQ(0, coloful(later, 0, blue));
    EXPECT_EQ(host_procedure, procedure_of(later.hwnd())) << "the slot's procedure is installed once, for the first window";
    EXPECT_EQ(1, brushes.created) << "the brush is still made";
}

TEST(ObjectColours, RefusedProcedureMakesNoBrushAndLeavesTheSlot) {
    host::StandInWindow refused({.id = 8});
    refused.add_input("text");
    refused.fields().window = host::handle_param(GetDesktopWindow());  // the system refuses a procedure for it
    {
        BrushCount brushes;
        ASSERT_TRUE(brushes.active());
        // The procedure is installed before the brush is made, so a refusal leaves no brush behind
        // that would need deleting.
        EXPECT_EQ(-1, coloful(refused, 0, red));
        EXPECT_EQ(0, brushes.created);
    }

    host::StandInWindow window({.id = 8});
    HWND input = window.object(window.add_input("text"));
    ASSERT_EQ(0, call("objcolor", 0, 1, 2, 3));
    // The failed attempt did not mark the slot as installed. Had it done so, this call would
    // return 0 and colour nothing, as with a later window of an ID already used.
    EXPECT_EQ(0, coloful(window, 0, green));
    EXPECT_TRUE(coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, input), green, RGB(1, 2, 3)))
        << "installed on the next window of the ID";
}

// The colour procedure and the frame's shared procedure on one window, in either order.
struct Installation {
    int id;
    bool colour_first;
};
// GoogleTest prints a parameter with this operator when a case fails.
std::ostream& operator<<(std::ostream& out, const Installation& installation) {
    return out << "window " << installation.id << (installation.colour_first ? ", colour first" : ", shared first");
}

class ColourAndSharedProcedure : public ::testing::TestWithParam<Installation> {};

TEST_P(ColourAndSharedProcedure, BothWorkAndEachMessagePassesOnce) {
    const Installation installation = GetParam();
    host::StandInWindow window({.id = installation.id});
    HWND input = window.object(window.add_input("text"));
    // Placed before either installation, so it ends up behind both procedures whichever comes
    // first and sees what the two let through.
    behind_probe = put_in_front(window.hwnd(), probe);  // just in front of the host's own
    const int status_bar_number = 100 + installation.id;
    // A failed ASSERT leaves only the lambda and not the test, which then goes on to its remaining
    // checks.
    const auto install_colour = [&] { ASSERT_EQ(0, coloful(window, 0, red)); };
    const auto install_shared = [&] { ASSERT_LT(call("stsbar", window.record(), status_bar_number), 0); };
    if (installation.colour_first) {
        install_colour();
        install_shared();
    } else {
        install_shared();
        install_colour();
    }
    const WNDPROC front = procedure_of(window.hwnd());
    ASSERT_NE(probe, front);
    // Both are asked for a second time. A procedure put in front again would have a chain leading
    // back to itself, and messages would go round in it or pass twice.
    install_colour();
    install_shared();
    EXPECT_EQ(front, procedure_of(window.hwnd())) << "installing again changes nothing";
    ASSERT_EQ(0, call("objcolor", 0, 0, 0, 0));
    call("toolcmd");
    reached_behind.clear();

    EXPECT_TRUE(coloured(ask_colours(window.hwnd(), WM_CTLCOLOREDIT, input), red, black));
    EXPECT_EQ(red, painted_background(input));
    // The command number 41 comes back from toolcmd negated, as -41. The count of 1 further down
    // shows that latching it does not keep the message from the procedures behind.
    SendMessageA(window.hwnd(), WM_COMMAND, 41, 0);
    EXPECT_EQ(-41, call("toolcmd")) << "the shared procedure latches";
    EXPECT_EQ(probe_answer, SendMessageA(window.hwnd(), probe_message, 0, 0));
    // A count of 0 would mean that one of the two procedures kept the message, 2 that it was
    // passed on twice.
    EXPECT_EQ(1, reached_count(probe_message)) << "once through the chain";
    EXPECT_EQ(1, reached_count(WM_COMMAND));
    host::resize_client(window.hwnd(), 310, 210);
    EXPECT_EQ(310, window.fields().window_width) << "the host's own procedure at the end of the chain";
    EXPECT_TRUE(host::close(window.hwnd())) << "the destruction reached the shared procedure, which posts a quit";
    EXPECT_FALSE(window.alive());
}

// Each order needs an ID of its own: the colour procedure is installed once for an ID, so a second
// case on the same one could not install it again.
INSTANTIATE_TEST_SUITE_P(EitherOrder, ColourAndSharedProcedure,
                         ::testing::Values(Installation{9, true}, Installation{10, false}),
                         [](const auto& info) { return info.param.colour_first ? "ColourFirst" : "SharedFirst"; });

}  // namespace

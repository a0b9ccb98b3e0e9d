// The about box of exabout and the font dialog of fontdlg, each pictured from inside its loop,
// moved over the window so that the picture shows it in front of it.
#include <windows.h>

#include <functional>
#include <string>

#include "demo/demo.h"
#include "host/messages.h"
#include "host/plugin.h"

namespace {

// Runs the command that opens a dialog; inside the dialog's loop the dialog is centred on the
// window, pictured and answered with the button.
void picture_dialog(host::StandInWindow& window, const std::function<void()>& take_picture, int button,
                    const std::function<void()>& open) {
    bool busy = false;  // the pumping below dispatches this timer again
    host::ModalHand hand([&] {
        HWND dialog = host::find_dialog();
        if (dialog == nullptr || busy) return false;
        busy = true;
        RECT frame, box;
        GetWindowRect(window.hwnd(), &frame);
        GetWindowRect(dialog, &box);
        const int x = frame.left + (frame.right - frame.left - (box.right - box.left)) / 2;
        const int y = frame.top + (frame.bottom - frame.top - (box.bottom - box.top)) / 2;
        SetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
        host::pump_for(300);
        take_picture();
        PostMessageA(dialog, WM_COMMAND, button, 0);
        return true;
    }, 200);
    open();
}

void pose_with_about_box(host::StandInWindow& window, const std::function<void()>& take_picture) {
    const std::string caption = host::sjis(u8"Ciswwra について");
    const std::string text = host::sjis(u8"ＨＳＰ拡張プラグイン\nバージョン 2.30");
    picture_dialog(window, take_picture, IDOK, [&] {
        host::call("exabout", host::address_param(caption.c_str()), host::address_param(text.c_str()), -1);
    });
}

void pose_with_font_dialog(host::StandInWindow& window, const std::function<void()>& take_picture) {
    picture_dialog(window, take_picture, IDCANCEL, [&] { host::call("fontdlg", window.record()); });
}

void show_dialogs(host::StandInWindow&) {
    demo::add_picture("about-box", pose_with_about_box);
    demo::add_picture("font-dialog", pose_with_font_dialog);
}

const demo::SceneRegistration scene("dialogs and help", 70, show_dialogs);

}  // namespace

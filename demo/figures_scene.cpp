// Figures, a flood fill, sunken and raised frames and a sprite copied with a key colour, in the
// left column of the window's bitmap.
#include <windows.h>

#include <initializer_list>

#include "demo/demo.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/plugin.h"

namespace {

using host::call;

constexpr COLORREF sprite_key = RGB(255, 0, 255);

// left, top, right, bottom, pen style, pen width, corner width and height; fill type, hatch style.
void figure_settings(std::initializer_list<std::int32_t> elements, int fill_type, int hatch_style = 0) {
    auto settings = host::GuardedVariable::integers(elements);
    call("gfinit", settings.record(), fill_type, hatch_style);
}

void draw_figures(host::StandInWindow& window) {
    window.set_colour(RGB(20, 60, 140));
    figure_settings({10, 50, 80, 110, PS_SOLID, 2, 0, 0}, 2);
    call("gfbox", window.record(), 120, 180, 240);
    figure_settings({90, 50, 160, 110, PS_SOLID, 1, 0, 0}, 4, HS_DIAGCROSS);
    call("gfcircle", window.record(), 200, 80, 40);
    figure_settings({170, 50, 240, 110, PS_SOLID, 3, 24, 24}, 1);
    call("gfrndbox", window.record());
    figure_settings({250, 50, 310, 110, PS_DOT, 1, 0, 0}, 0);
    call("gfbox", window.record());
    for (int i = 0; i < 6; ++i) {
        figure_settings({250 + 10 * i, 110, 310 - 10 * i, 50, PS_SOLID, 1, 0, 0}, 0);
        call("gfline", window.record());
    }
    // The inside of the outlined circle, flood-filled in the key colour.
    window.set_colour(RGB(0, 0, 0));
    figure_settings({10, 120, 80, 180, PS_SOLID, 1, 0, 0}, 0);
    call("gfcircle", window.record());
    call("xgrfcol", window.record(), 255, 220, 80);
    call("gfpaint", window.record(), 45, 150);
}

void draw_frames(host::StandInWindow& window) {
    // A raised panel with a sunken well inside it, and a plain frame beside them.
    window.set_colour(RGB(192, 192, 192));
    figure_settings({90, 120, 240, 180, PS_SOLID, 1, 0, 0}, 1);
    call("gfbox", window.record());
    window.set_position(90, 120);
    call("gdbox", window.record(), 150, 60, 1);
    window.set_position(100, 130);
    call("gdbox", window.record(), 130, 40, 0);
    window.set_colour(RGB(200, 40, 40));
    window.set_position(250, 120);
    call("gdbox", window.record(), 60, 60, 2);
}

void copy_sprites(host::StandInWindow& window) {
    // A striped ground, so that the sprite's keyed pixels show what lies under them.
    window.set_colour(RGB(60, 140, 60));
    figure_settings({10, 200, 310, 390, PS_NULL, 1, 0, 0}, 3, HS_BDIAGONAL);
    call("gfbox", window.record());

    // The sprite: a face on the key colour, in a bitmap of its own.
    host::StandInWindow sprite({.width = 64, .height = 64, .visible = false});
    sprite.set_colour(RGB(90, 40, 0));
    HBRUSH key_brush = CreateSolidBrush(sprite_key);
    const RECT all{0, 0, 64, 64};
    FillRect(sprite.bitmap_dc(), &all, key_brush);
    DeleteObject(key_brush);
    figure_settings({2, 2, 62, 62, PS_SOLID, 3, 0, 0}, 2);
    call("gfcircle", sprite.record(), 255, 210, 40);
    figure_settings({18, 18, 27, 30, PS_SOLID, 1, 0, 0}, 1);
    call("gfcircle", sprite.record());
    figure_settings({37, 18, 46, 30, PS_SOLID, 1, 0, 0}, 1);
    call("gfcircle", sprite.record());
    figure_settings({24, 38, 41, 50, PS_SOLID, 1, 0, 0}, 1);
    call("gfcircle", sprite.record());

    call("xgrfcol", sprite.record(), GetRValue(sprite_key), GetGValue(sprite_key), GetBValue(sprite_key));
    call("xgrfpos", 0, 0);
    for (int i = 0; i < 4; ++i) {
        window.set_position(20 + 72 * i, 215 + (i % 2) * 90);
        call("xgrfset", window.record(), 64, 64);
    }
    // The sprite's bitmap goes away with this scene: leave the main window as the source.
    call("xgrfcol", window.record(), 0, 0, 0);
    window.set_position(0, 0);
}

void show_figures(host::StandInWindow& window) {
    draw_figures(window);
    draw_frames(window);
    copy_sprites(window);
}

const demo::SceneRegistration scene("figures, frames and a keyed sprite", 60, show_figures);

}  // namespace

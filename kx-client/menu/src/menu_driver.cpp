// The modern menu's frame driver.
#include "kx/client/menu/menu_driver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/menu/animation_frame.hpp"
#include "kx/client/menu/diorama.hpp"
#include "kx/client/menu/menu_destination.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_pages.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu/menu_sound.hpp"
#include "kx/client/menu/title_screen.hpp"
#include "kx/client/menu/welcome_page.hpp"
#include "kx/client/menu_kit/menu_art.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/missions/mission_page.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"
#include "kx/ui/widget_info.hpp"

#include "last_mesh.hpp"

namespace kx::client::menu {

namespace {

using shell::EditorKind;
using shell::ShellPage;

// How long after a screen change its transitions may still move, in seconds.
constexpr double kScreenSettle = 2.0;
constexpr std::uint16_t kSetupImage = 248;
constexpr double kFadeDone = 1.0 - 1.0 / 33554432.0;  // 1 − 2⁻²⁵
constexpr ui::Color32 kCrumb{255, 250, 240, 166};

bool header_screen(Screen s) { return s >= Screen::Hub && s <= Screen::Terrain; }
bool inner_screen(Screen s) { return s >= Screen::Play && s <= Screen::Terrain; }

bool has_setup_image(const MenuShell& shell) { return shell.frontend.panel.menu_images.contains(kSetupImage); }

// The screens that lead up to the hub: a folder whose check named a problem
// sends them back to the welcome page, which says which files are at fault,
// so that no page before Play takes a damaged folder for a usable one.
bool leads_to_hub(Screen s) { return s == Screen::Opening || s == Screen::Onboarding || s == Screen::Hub; }

// Step 2: the welcome page until a usable folder is open, then the title.
bool gate_welcome_and_title(MenuShell& shell, double now) {
    MenuUi& menu = shell.menu;
    const bool problems = shell.data_health && !shell.data_health->problems.empty();
    const auto welcome_only = [&] {
        if (menu.stack == std::vector<Screen>{Screen::Welcome}) return;
        menu.stack = {Screen::Welcome};
        change_menu_screen(menu, now, false);
    };
    if (!shell.data_directory) {
        if (shell.page() != ShellPage::Home) return false;
        welcome_only();
        return true;
    }
    if (problems && shell.page() == ShellPage::Home && leads_to_hub(menu.current_screen())) {
        welcome_only();
        return true;
    }
    if (menu.current_screen() != Screen::Welcome) return true;
    if (problems) {
        welcome_only();
    } else {
        menu.stack = {Screen::Opening};
        change_menu_screen(menu, now, false);
    }
    return true;
}

// Step 4: an editor opened from the Workshop has been left.
void follow_workshop_origin(MenuShell& shell) {
    MenuUi& menu = shell.menu;
    if (!menu.workshop_origin) return;
    if (shell.page() == ShellPage::Home) {
        menu.workshop_origin = false;
    } else if (shell.page() == ShellPage::Resources) {
        shell.go_back();
        if (shell.page() == ShellPage::Home) menu.workshop_origin = false;
    }
}

struct Mirror {
    bool draws = true;
    std::optional<Screen> forced;
};

// Step 5's table: whether the menu draws this shell screen, and which
// screen it forces.
Mirror mirror_of(const MenuShell& shell, const MenuPages& pages) {
    const EditorKind kind = shell.shell.editor_kind;
    const bool workshop = shell.menu.workshop_origin;
    switch (shell.page()) {
        case ShellPage::Home:
            if (shell.frontend.home.help_open || shell.frontend.home.about_open) return {false, std::nullopt};
            return {true, std::nullopt};
        case ShellPage::LocalPlay:
            if (shell.missions.menu || shell.missions.opened) return {true, Screen::Missions};
            break;
        case ShellPage::Setup:
            if (has_setup_image(shell)) return {true, Screen::Play};
            break;
        case ShellPage::Results:
            if (pages.results_view_source(shell)) return {true, Screen::Results};
            break;
        case ShellPage::HomeChoice:
            // The shell's Settings page is the modern settings screen where one is built.
            if (pages.has_page(Screen::Settings)) return {true, Screen::Settings};
            break;
        case ShellPage::Multiplayer:
            // This build holds no network session, so the network game state
            // carries no data.
            return {true, Screen::Online};
        case ShellPage::SetupEditor:
            if ((kind == EditorKind::Options || kind == EditorKind::Weapons) && has_setup_image(shell))
                return {true, Screen::Play};
            if (kind == EditorKind::Terrain && has_setup_image(shell)) return {true, Screen::Terrain};
            break;
        case ShellPage::ResourceEditor:
            if (workshop &&
                (kind == EditorKind::Options || kind == EditorKind::Weapons || kind == EditorKind::SoundBanks))
                return {true, Screen::Workshop};
            if (kind == EditorKind::Terrain && workshop) return {true, Screen::Terrain};
            break;
        default: break;
    }
    return {false, std::nullopt};
}

void restore_focus(MenuUi& menu, ui::Id id) {
    if (menu.focus.focus != id) menu.focus.focus_changed = id;
    menu.focus.focus = id;
}

// Step 5 applied to the stack.
std::optional<Mirror> mirror_shell_screen(MenuShell& shell, const MenuPages& pages, double now) {
    MenuUi& menu = shell.menu;
    const Mirror mirror = mirror_of(shell, pages);
    if (!mirror.draws) return std::nullopt;
    const Screen top = menu.current_screen();
    if (!mirror.forced) {
        if (shell.page() != ShellPage::Home) return mirror;
        if (top == Screen::Play || top == Screen::Online || top == Screen::Results) {
            // Back at home the hub's Online card may open the page again.
            if (top == Screen::Online) shell.online_page_opened = false;
            menu.stack = {Screen::Hub};
            change_menu_screen(menu, now, true);
        } else if (top == Screen::Terrain) {
            menu.stack.pop_back();
            change_menu_screen(menu, now, true);
            if (auto it = menu.remembered_focus.find(menu.current_screen()); it != menu.remembered_focus.end())
                restore_focus(menu, it->second);
        }
        return mirror;
    }
    const Screen x = *mirror.forced;
    const bool below = menu.stack.size() >= 2 && top == Screen::Teams && menu.stack[menu.stack.size() - 2] == x;
    if (top != x && !below) {
        // The workshop's terrain editor keeps the Workshop beneath it, so
        // that leaving the editor comes back there.
        if (x == Screen::Terrain && top == Screen::Workshop && menu.workshop_origin)
            menu.stack.push_back(x);
        else
            menu.stack = {Screen::Hub, x};
        change_menu_screen(menu, now, false);
    }
    return mirror;
}

// Step 10: black, the scene, the inner screens' tint, the vignette.
void paint_backdrop(MenuShell& shell, ui::Ui& root, MenuPages& pages, ui::Rect content, Screen screen) {
    const ui::Painter& painter = root.painter();
    painter.rect_filled(content, ui::CornerRadius{}, ui::Color32{0, 0, 0, 255});
    MenuDiorama& diorama = shell.menu.loaders->diorama;
    diorama.live = shell.live_background;
    std::optional<ui::Pos2> pointer;
    root.ctx().with_input([&](ui::InputState& in) { pointer = in.pointer; });
    diorama.parallax = pointer_parallax(content, pointer, shell.menu.focus.pointer_active);
    pages.draw_menu_diorama(diorama, root, content);
    if (inner_screen(screen)) painter.rect_filled(content, ui::CornerRadius{}, ui::Color32{8, 4, 12, 105});
    thread_local LastMesh<std::array<float, 4>> vignette;
    painter.add(ui::Shape::Mesh{vignette.get({content.min.x, content.min.y, content.max.x, content.max.y},
                                             [&] { return vignette_mesh(content); })});
}

// Step 13's header: the logo, the breadcrumb of the stack and the chip.
void draw_header(MenuShell& shell, MenuFrame& frame, ui::Rect content, ui::Rect page) {
    MenuUi& menu = shell.menu;
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    float x = page.min.x;
    if (const auto logo = menu.art.find("logo");
        logo != menu.art.end() && logo->second.size.x > 0.0f && logo->second.size.y > 0.0f) {
        const float h = 4.4f * u;
        const float w = h * logo->second.size.x / logo->second.size.y;
        const ui::Rect rect{{page.min.x, content.min.y + 0.4f * u}, {page.min.x + w, content.min.y + 0.4f * u + h}};
        const ui::Rect uv{{0.0f, 0.0f}, {1.0f, 1.0f}};
        paint_rotated_image(painter, logo->second.texture.id(), rect.translate({0.0f, 0.25f * u}), uv,
                            ui::Color32{0, 0, 0, 90}, -4.0f);
        paint_rotated_image(painter, logo->second.texture.id(), rect, uv, ui::Color32{255, 255, 255, 255}, -4.0f);
        x = rect.max.x + 1.2f * u;
    }
    std::vector<Screen> trail;
    for (const Screen s : menu.stack)
        if (s != Screen::Opening) trail.push_back(s);
    const float line = content.min.y + 1.6f * u;
    const float last_size = 2.1f * u;
    const float small = 0.7f * last_size;
    const MenuTextStyle faded = MenuTextStyle::display(kCrumb);
    for (std::size_t i = 0; i < trail.size(); ++i) {
        const bool last = i + 1 == trail.size();
        const float size = last ? last_size : small;
        const MenuTextStyle style = last ? MenuTextStyle::heading() : faded;
        const float top = line + 0.7f * (last_size - size);
        const ui::Vec2 label = paint_menu_text(painter, screen_label(trail[i]), style, x, top, size);
        if (last) {
            // The page's own name ends the trail: read out, not a way back.
            register_menu_widget(frame.ui, ui::Id::from_text("menu-breadcrumb-here"),
                                 ui::Rect{{x, top}, {x + label.x, top + label.y}}, ui::WidgetType::Label,
                                 screen_label(trail[i]), true);
            break;
        }
        // An earlier crumb is a way back, as Escape is: a click on it counts
        // as the frame's back input, which the page and the driver then
        // answer. It takes no place in the keyboard's walk.
        const ui::Id crumb = ui::Id::from_text_and_byte("menu-breadcrumb", static_cast<std::uint8_t>(i));
        const ui::Rect crumb_rect{{x, top}, {x + label.x, top + label.y}};
        if (frame.ui.interact(crumb_rect, crumb, ui::Sense{true, false, false}).clicked) frame.focus.back = true;
        register_menu_widget(frame.ui, crumb, crumb_rect, ui::WidgetType::Button, screen_label(trail[i]), true);
        const float separator = x + label.x + 0.6f * u;
        paint_menu_text(painter, "›", faded, separator, top, size);
        x = separator + 1.4f * u;
    }
}

// While the page shows no control yet (it is still loading), the chip
// stays out of the keyboard's walk, or it would keep the focus the page's
// first control takes once it is there.
void header_chip(MenuShell& shell, MenuFrame& frame, ui::Rect content) {
    const std::uint32_t order = frame.focus.order;
    frame.focus.order = 0;  // the page's layer, whatever modal card the page left open
    player_card_chip(shell, frame, content, content.max.x - 0.04f * content.width(), !frame.focus.list.empty());
    frame.focus.order = order;
}

std::vector<Prompt> default_prompts(Screen screen) {
    const auto p = [](std::uint8_t kind, std::string_view label) { return Prompt{kind, std::string(label)}; };
    switch (screen) {
        case Screen::Welcome: return {p(0, "Select"), p(1, "Quit")};
        case Screen::Opening: return {p(0, "Start")};
        case Screen::Onboarding: return {p(0, "Choose"), p(1, "Skip")};
        case Screen::Hub: return {p(0, "Select"), p(1, "Quit")};
        case Screen::Play: return {p(0, "Select"), p(2, "New terrain"), p(3, "Start battle"), p(1, "Back")};
        case Screen::Online: return {p(5, "Switch tab"), p(0, "Join"), p(1, "Back")};
        case Screen::Missions: return {p(5, "Tier"), p(0, "Play"), p(1, "Back")};
        case Screen::Teams: return {p(0, "Edit"), p(2, "Randomise"), p(1, "Back")};
        case Screen::Workshop: return {p(0, "Open"), p(1, "Back")};
        case Screen::Settings: return {p(5, "Switch tab"), p(0, "Change"), p(1, "Back")};
        case Screen::Results: return {p(0, "Select"), p(1, "Back")};
        case Screen::Terrain: return {p(0, "Select"), p(1, "Cancel")};
    }
    return {};
}

std::uint8_t input_device(const MenuShell& shell) {
    if (shell.controller_activity) return shell.prompt_glyphs == 3 ? kDeviceSymbolPad : kDeviceLetteredPad;
    return shell.menu.focus.pointer_active ? kDeviceMouse : kDeviceKeyboard;
}

bool controller_connected(const MenuShell& shell) {
    const auto& slots = shell.frontend.controllers;
    return slots && std::any_of(slots->begin(), slots->end(), [](const auto& s) { return s.state != 0; });
}

// Step 19.
void quit_fade_step(MenuShell& shell, ui::Ui& root, ui::Rect content) {
    MenuUi& menu = shell.menu;
    if (!menu.closing_time) return;
    const auto [alpha, done] = quit_fade(shell.menu_clock - *menu.closing_time);
    root.painter().rect_filled(content, ui::CornerRadius{}, ui::Color32{0, 0, 0, alpha});
    root.ctx().request_repaint_after(ui::kDisplayFrame);
    if (!done) return;
    menu.closing_time.reset();
    if (!shell.source_worker.idle()) shell.source_worker.cancel();
    root.ctx().send_viewport_cmd({ui::ViewportCommand::Close{}});
}

// Steps 21 and 22: each strike of the diorama this frame is one tick of
// its strength.
void hover_ticks_and_rumble(MenuShell& shell, MenuPages& pages, std::span<const std::uint8_t> frame_cues) {
    MenuUi& menu = shell.menu;
    std::vector<float> ticks = std::exchange(menu.hover_ticks, {});
    for (const DioramaEvent& strike : take_diorama_events(menu.loaders->diorama)) ticks.push_back(strike.strength);
    for (std::size_t i = 0; i < ticks.size(); ++i) queue_cue(menu.cue_queue, Cue::Strike);
    if (!shell.menu_rumble || !shell.controller_activity || !controller_connected(shell)) return;
    if (const auto r = menu_rumble(frame_cues, ticks)) pages.rumble(shell, r->first, r->second);
}

}  // namespace

float menu_unit(float scale, ui::Rect content) {
    return scale * std::clamp((content.width() * 1.05f + content.height() * 0.35f) / 100.0f, 13.0f, 22.0f);
}

float page_transition_shift(double elapsed, bool back, bool reduced_motion, float width) {
    const double t = reduced_motion ? 1.0 : std::clamp(elapsed / kTransitionSeconds, 0.0, 1.0);
    const double k = back ? -0.04 : 0.06;
    return static_cast<float>(k * std::pow(1.0 - t, 4.0) * width);
}

std::pair<std::uint8_t, bool> quit_fade(double elapsed) {
    const double f = elapsed / kQuitFadeSeconds;
    const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0, 1.0) * 255.0));
    return {alpha, f >= kFadeDone};
}

std::string_view screen_label(Screen screen) {
    switch (screen) {
        case Screen::Hub: return "Home";
        case Screen::Play: return "Play";
        case Screen::Online: return "Online";
        case Screen::Missions: return "Missions";
        case Screen::Teams: return "Teams";
        case Screen::Workshop: return "Workshop";
        case Screen::Settings: return "Settings";
        case Screen::Results: return "Results";
        case Screen::Terrain: return "Terrain";
        default: return "";
    }
}

std::optional<std::pair<float, std::uint32_t>> menu_rumble(std::span<const std::uint8_t> cues,
                                                           std::span<const float> ticks) {
    std::optional<std::pair<float, std::uint32_t>> candidate;
    for (const std::uint8_t cue : cues) {
        std::optional<std::pair<float, std::uint32_t>> entry;
        switch (cue) {
            case 0: entry = {0.12f, 40}; break;
            case 3: entry = {0.25f, 70}; break;
            case 4:
            case 5: entry = {0.18f, 50}; break;
            case 8: entry = {0.6f, 300}; break;
            default: break;
        }
        if (!entry) continue;
        if (!candidate || candidate->first <= entry->first) candidate = entry;
    }
    if (ticks.empty()) return candidate;
    const float largest = *std::max_element(ticks.begin(), ticks.end());
    const std::pair<float, std::uint32_t> tick{std::min(largest, 1.5f) * 0.4f, 180};
    if (candidate && candidate->first > tick.first) return candidate;
    return tick;
}

bool draw_frontend_pages(MenuShell& shell, ui::Ui& root, MenuPages& pages) {
    MenuUi& menu = shell.menu;
    if (!shell.modern_menus) return false;
    const ui::Context& ctx = root.ctx();
    const double now = shell.menu_clock;
    if (!gate_welcome_and_title(shell, now)) return false;
    if (shell.page() == ShellPage::Home) open_pending_menu_destination(shell);
    follow_workshop_origin(shell);
    const std::optional<Mirror> mirror = mirror_shell_screen(shell, pages, now);
    if (!mirror) return false;

    frame_menu_loaders(shell);
    if (shell.frontend.drawn_screen == frontend::kNoScreenDrawn && menu.started &&
        menu.current_screen() == Screen::Opening) {
        menu.queue(Request::reset(Screen::Hub));
        process_menu_requests(menu, now);
    }
    const Screen screen = menu.current_screen();
    // A screen whose modern page is not built is left to the original look.
    if (!pages.has_page(screen)) return false;
    start_menu_music(shell);

    const ui::Rect window = ctx.content_rect();
    const float u = menu_unit(shell.menu_scale, window);
    // A strip along the window's top lies over the backdrop only: the
    // header and the page start below it.
    const float strip = shell.top_strip_height ? shell.top_strip_height() : 0.0f;
    const ui::Rect content{{window.min.x, window.min.y + strip}, window.max};
    shell.frontend.drawn_screen = static_cast<std::uint8_t>(screen);
    shell.last_drawn_frame = ctx.cumulative_frame_nr();
    paint_backdrop(shell, root, pages, window, screen);

    // The frame's focus record over the menu's focus navigation.
    const std::optional<ui::Id> started_with = menu.focus.focus;
    menu_frame_input(menu.focus, ctx);
    const bool any_input = menu.focus.actions[kKeyboardUsed] != 0;
    MenuFocus& focus = menu.loaders->page_focus;
    focus.follow(menu.focus, started_with);
    menu.animations.reduced_motion = shell.comfort_motion;
    menu.animations.high_contrast = shell.comfort_contrast;
    menu.animations.moved = false;
    std::vector<std::uint8_t> cues;
    double input_time = now;
    ctx.with_input([&](ui::InputState& in) { input_time = in.time; });
    MenuFrame frame{root,
                    focus,
                    menu.animations,
                    cues,
                    menu.notice,
                    u,
                    input_device(shell),
                    input_time,
                    {},
                    {},
                    menu.overlay != kNoOverlay,
                    {}};

    const float shift =
        page_transition_shift(now - menu.screen_changed_at, menu.screen_back, shell.comfort_motion, content.width());
    const float side = 0.04f * content.width();
    const ui::Rect page =
        ui::Rect{{content.min.x + side, content.min.y + 6.2f * u}, {content.max.x - side, content.max.y - 5.5f * u}}
            .translate({shift, 0.0f});
    const std::string status_before = shell.menu_status;
    switch (screen) {
        case Screen::Welcome: welcome_page(shell, frame, content); break;
        case Screen::Opening: title_screen(shell, frame, pages, content, any_input); break;
        case Screen::Onboarding: onboarding_page(shell, frame, content); break;
        default: {
            // Under the driver's overlay the header and page take no input,
            // and the screen reader hears them blocked.
            std::optional<PageUnderModal> under_overlay;
            if (menu.overlay != kNoOverlay) under_overlay.emplace(frame);
            draw_header(shell, frame, content, page);
            pages.draw_page(screen, shell, frame, page);
            // The header's player-card chip registers after the page, so a
            // page that opens gives its first control the focus, not the chip.
            header_chip(shell, frame, content);
            break;
        }
    }
    if (menu.overlay != kNoOverlay) pages.draw_menu_overlay(shell, frame, content, menu.overlay);
    // A preference save that failed this frame says so, unless the page
    // showed a notice of its own.
    if (shell.menu_status != status_before && !shell.menu_status.empty() &&
        !(menu.notice && menu.notice->shown_at == frame.time))
        show_menu_notice(frame, "Menu settings", shell.menu_status);

    if (header_screen(screen) && frame.focus.back) {
        frame.focus.back = false;
        if (mirror->forced && *mirror->forced == screen && menu.overlay == kNoOverlay) {
            shell.go_back();
            queue_cue(cues, Cue::Back);
        } else {
            menu.queue(Request::back());
        }
    }

    std::vector<Prompt> prompts = std::exchange(frame.prompts, {});
    if (menu.overlay != kNoOverlay) {
        prompts = {Prompt{0, "Select"}, Prompt{1, "Close"}};
    } else if (prompts.empty()) {
        prompts = default_prompts(screen);
    }
    const ui::Rect bar{{content.min.x + side, content.max.y - 4.5f * u}, {content.max.x - side, content.max.y - u}};
    if (const std::uint8_t chosen = paint_menu_prompt(frame, bar, prompts); chosen != kNoPrompt)
        menu.prompt_result = chosen;
    paint_menu_timed_text(frame, menu_notice_rect(bar, u));
    quit_fade_step(shell, root, window);

    menu.cue_queue.insert(menu.cue_queue.end(), cues.begin(), cues.end());
    process_menu_requests(menu, now);
    hover_ticks_and_rumble(shell, pages, menu.cue_queue);
    play_queued_menu_cues(shell.menu_audio, menu.sound, shell.audio_host, menu.cue_queue);
    // The next display frame comes only while something moves: an animated
    // value on its way, a screen change settling, input just taken or cues
    // still queued. A page standing still waits for input; pages with motion
    // of their own (the title's pulse) ask for their frames at the rate
    // their picture changes.
    const bool moving = menu.animations.moved || now - menu.screen_changed_at < kScreenSettle ||
                        screen == Screen::Welcome || screen == Screen::Onboarding || any_input ||
                        !menu.cue_queue.empty() || menu.closing_time.has_value();
    if (moving) ctx.request_repaint_after(ui::kDisplayFrame);
    return true;
}

}  // namespace kx::client::menu

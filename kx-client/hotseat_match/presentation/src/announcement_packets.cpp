// Queued announcements and the pre-action banner. Caption templates come
// from the data folder, so they are formatted only by the status
// interpreter, never by a printf-style call, and every composed text is
// bounded before it is painted.
#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/engine/core/root_hud.hpp"
#include "kx/client/hotseat_match/presentation/announcements.hpp"
#include "kx/ui/ui.hpp"
#include "world_paint_frame.hpp"
#include "kx/client/hotseat_match/resources/root_captions.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Turns the HUD's current caption record and a team's pre-action countdown into bounded text for
// the announcement painter. Both paint functions at the end read the match state, compose the
// text, leave early when nothing is to show, then fill an announcement and pass it to
// `paint_or_record`. Text, selector and paint failures become diagnostics and count as success,
// because an error would stop the world queue at that entry; only a failed banner observation is
// returned. The flashing setting is kept per thread, so it must be set on the thread that paints.
thread_local bool t_reduce_flashing = false;

// Returns a view into the caller's bytes, so these must outlive it. Without a NUL, `find` gives
// `npos` and the minimum keeps the whole view.
std::string_view up_to_nul(std::string_view s) { return s.substr(0, std::min(s.find('\0'), s.size())); }

// The seven words of a composed record.
enum Word : std::size_t { kForm = 0, kFuse = 1, kExtraFlags = 2, kExtra = 3, kWeapon = 4, kCount = 5, kBounce = 6 };

}  // namespace

bool reduce_flashing_setting() { return t_reduce_flashing; }
void set_reduce_flashing_setting(bool reduce) { t_reduce_flashing = reduce; }

// Three outcomes: an error for the diagnostics, no value when nothing is to be shown, or the text,
// which may be empty.
std::expected<std::optional<std::string>, std::string> announcement_text(const engine::RootCaption& r,
                                                                         const CaptionBlock* captions,
                                                                         const std::array<bool, 6>& flags) {
    using resources::StatusArgument;
    // The range test comes first because team 0 would index `flags` at a wrapped position; teams
    // outside 1 to 6 count as switched off.
    const auto flag = [&](std::uint32_t team) { return team >= 1 && team <= 6 && flags[team - 1]; };
    if (r.tag == engine::RootCaption::kEmpty) return std::nullopt;
    if (r.tag == 1 && !flag(r.team)) return std::nullopt;
    std::string text;
    if (r.words[kForm] == engine::RootCaption::kTextKind) {
        const std::string_view stored(reinterpret_cast<const char*>(r.text.data()), r.text.size());
        text = std::string(up_to_nul(stored));
        if (text.size() > kAnnouncementTextBytes) return fail(kAnnouncementBoundText);
    } else {
        // A weapon index without a name, or no caption block at all, means silence rather than an
        // error.
        if (!captions || r.words[kWeapon] >= captions->weapon_names.size()) return std::nullopt;
        const std::string_view name = up_to_nul(captions->weapon_names[r.words[kWeapon]]);
        if (name.size() > 32) return fail(kWeaponNameBoundText);
        // The pieces share `text`, so their order is the order of the caption. Each later step
        // tests `done`, so the first failure skips the rest and its error is returned.
        auto piece = [&](std::size_t k, std::initializer_list<StatusArgument> args) {
            return resources::format_actor_status(text, captions->templates[k],
                                                  std::span<const StatusArgument>(args.begin(), args.size()));
        };
        std::expected<void, std::string> done = piece(0, {StatusArgument(name)});
        // Read as signed: a word of 0x80000000 or more counts as negative and adds no count. The
        // team's flag is needed here too, so a record with a tag other than 1 can still be
        // announced, but without its count.
        const auto count = static_cast<std::int32_t>(r.words[kCount]);
        if (done && count > 0 && flag(r.team)) done = piece(1, {StatusArgument(r.words[kCount])});
        if (done && (r.words[kForm] & 1u) != 0)
            done = piece(2, {StatusArgument(r.words[kFuse]), StatusArgument(std::string_view(captions->texts[2]))});
        // Only the low byte decides: 0 and 1 pick the first or second text, and any other value,
        // such as 0xFF, leaves the piece out.
        const std::uint32_t bounce = r.words[kBounce] & 0xFFu;
        if (done && bounce <= 1)
            done = piece(3, {StatusArgument(std::string_view(captions->texts[bounce])),
                             StatusArgument(std::string_view(captions->texts[3]))});
        if (done && (r.words[kExtraFlags] & 1u) != 0)
            done = piece(4, {StatusArgument(std::string_view(captions->texts[4])), StatusArgument(r.words[kExtra])});
        if (!done) return std::unexpected(std::move(done.error()));
    }
    // Drops one leading mark only: "!!Go" becomes "!Go".
    if (text.starts_with('!')) text.erase(0, 1);
    // Matters for composed captions only, which are cut here; an overlong stored text has already
    // failed above.
    if (text.size() > kAnnouncementTextBytes) text.resize(kAnnouncementTextBytes);
    return text;
}

std::expected<std::string, std::string> banner_text(std::string_view team_name, std::uint32_t milliseconds,
                                                    std::string_view suffix) {
    team_name = up_to_nul(team_name);
    if (team_name.size() > 128) team_name = team_name.substr(0, 128);
    // Rounds up to whole seconds: 1 and 1000 ms give 1, 1001 ms gives 2. The 64-bit sum keeps
    // values near the 32-bit maximum from wrapping to 0.
    std::string text = fmt::format("{} : {} {}", team_name, (std::uint64_t{milliseconds} + 999) / 1000, suffix);
    if (text.size() > kBannerTextBytes) return fail(kBannerBoundText);
    return std::string(up_to_nul(text));
}

// Alternates every 25 counts: 0 to 24 give font 23, 25 to 49 give 16 + team, so 17 to 22 for teams
// 1 to 6. With reduced flashing it stays 23. Comparing with `!= 0` also covers the remainder -1 of
// a counter that turns negative in the cast.
std::uint8_t banner_font_role(std::uint32_t team, std::uint32_t outer_counter, bool reduce_flashing) {
    const auto phase = static_cast<std::int32_t>(outer_counter) / 25;
    return phase % 2 != 0 && !reduce_flashing ? static_cast<std::uint8_t>(16 + team) : std::uint8_t{23};
}

// Keeps only what precedes the first " : ", so the label stays the same while the seconds count
// down. A name with non-ASCII bytes gets the generic label.
std::string banner_label(std::string_view text) {
    const std::string_view head = text.substr(0, std::min(text.find(" : "), text.size()));
    const bool ascii = std::ranges::all_of(head, [](char c) { return static_cast<unsigned char>(c) < 128; });
    return ascii ? fmt::format("{} : get ready", head) : std::string("Pre-action countdown");
}

namespace world_paint {
namespace {

// Yields 0 for widths below 1, from 1e9 up, or NaN, which fails both comparisons. This keeps the
// cast in range, since converting a float that does not fit is undefined.
std::uint32_t surface_width(const ui::Rect& r) {
    const float w = r.max.x - r.min.x;
    return w >= 1.0f && w < 1e9f ? static_cast<std::uint32_t>(w) : 0u;
}

void paint_or_record(PaintFrame& f, const OriginalAnnouncement& a) {
    const ui::Rect surface = f.view.viewport;
    if (auto painted = paint_original_announcement(f.region, surface, surface_width(surface), a, f.p.hud_art.get(),
                                                   {f.view.fade, f.view.whiteout});
        !painted)
        record_announcement_diagnostic(f.region.ctx(), painted.error());
}

}  // namespace

std::expected<void, std::string> paint_queued_announcement(PaintFrame& f) {
    const engine::MatchCore& core = *f.view.core;
    const engine::RootHud& hud = core.state.root_hud;
    // The modulo keeps the read index inside the ring, whatever its value.
    const engine::RootCaption& record = hud.captions[hud.read_index % engine::RootHud::kRing];
    auto text = announcement_text(record, f.p.captions ? &*f.p.captions : nullptr, f.p.team_announcements);
    if (!text) {
        record_announcement_diagnostic(f.region.ctx(), text.error());
        return {};
    }
    // Tested after composing, so a broken caption is recorded even while the display is off.
    if (!*text || hud.display_state == 0) return {};
    if (record.style < 17 || record.style > 23) {
        record_announcement_diagnostic(f.region.ctx(), kAnnouncementSelectorText);
        return {};
    }
    OriginalAnnouncement a;
    a.text = std::move(**text);
    a.identity_text = "original-queued-announcement";
    a.alternative_label = "Game announcement";
    // A 16.16 offset summed in 64 bits, then clamped to the 32-bit field. With slide and replay
    // level at 0 it is -248 pixels; a slide of 65536 moves it to -224, and a replay level of 65536
    // adds 20 more.
    const std::int64_t y = 24 * std::int64_t{core.state.controller.caption.slide} +
                           20 * std::int64_t{f.p.frame.replay_frame_level} - 248 * std::int64_t{65536};
    a.y_offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
    a.max_width = surface_width(f.view.viewport);
    a.selector = static_cast<std::uint8_t>(record.style);
    paint_or_record(f, a);
    return {};
}

std::expected<void, std::string> paint_pre_action_banner(PaintFrame& f, std::uint32_t team) {
    auto banner = engine::observe_pre_action_banner(*f.view.core, team);
    if (!banner) return std::unexpected(std::move(banner.error()));
    if (banner->value == 0) return {};
    if (!f.p.banner_suffix) {
        record_announcement_diagnostic(f.region.ctx(), kBannerSuffixText);
        return {};
    }
    auto text = banner_text(banner->team_name, banner->value, *f.p.banner_suffix);
    if (!text) {
        record_announcement_diagnostic(f.region.ctx(), text.error());
        return {};
    }
    // Also bounds the font role computed below, which adds the team to 16.
    if (team < 1 || team > 6) {
        record_announcement_diagnostic(f.region.ctx(), kBannerTeamText);
        return {};
    }
    OriginalAnnouncement a;
    // Must come before the next line, which moves the text away.
    a.override_label = banner_label(*text);
    a.text = std::move(*text);
    a.identity_text = "original-pre-action-banner";
    a.identity_number = team;
    a.alternative_label = "Pre-action countdown";
    a.y_offset = -176 * 65536;
    a.max_width = 480;
    a.selector = banner_font_role(team, f.view.outer_counter, reduce_flashing_setting());
    paint_or_record(f, a);
    return {};
}

}  // namespace world_paint

}  // namespace kx::client::hotseat_match::presentation

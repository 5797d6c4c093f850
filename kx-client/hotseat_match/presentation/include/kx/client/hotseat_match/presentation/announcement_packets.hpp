// The world queue's original-screen packets: the queued announcement (the
// root HUD's announcement row) and the pre-action banner, painted through
// the original announcement painter. Their problems go to the announcement
// diagnostic and never end the frame.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::hotseat_match::engine {
struct RootCaption;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::size_t kAnnouncementTextBytes = 80;
inline constexpr std::size_t kBannerTextBytes = 512;
inline constexpr std::uint32_t kAnnouncementRow = 3;
inline constexpr std::string_view kAnnouncementSelectorText =
    "The original announcement selector is outside the supported17..23 roles.";
inline constexpr std::string_view kAnnouncementBoundText = "The original announcement text exceeds its source bound.";
inline constexpr std::string_view kWeaponNameBoundText =
    "Actor status weapon name exceeds its32-byte descriptor bound.";
inline constexpr std::string_view kBannerSuffixText =
    "Original pre-action unit suffix has no admitted presentation profile.";
inline constexpr std::string_view kBannerBoundText = "Formatted pre-action text exceeds its original cache bound.";
inline constexpr std::string_view kBannerTeamText = "The pre-action banner has no supported physical team.";

// The root HUD's caption block: five templates (weapon, count, fuse,
// bounce, extra), five texts (two bounce texts, the fuse unit, the bounce
// suffix, the extra text) and the weapon names.
struct CaptionBlock {
    std::array<std::string, 5> templates;
    std::array<std::string, 5> texts;
    std::vector<std::string> weapon_names;
};

// The text of an announcement record: none when the record is passed over,
// or the problem text.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> announcement_text(
    const engine::RootCaption& record, const CaptionBlock* captions, const std::array<bool, 6>& team_flags);

// "{team} : {seconds} {suffix}", bounded; the problem text otherwise.
[[nodiscard]] std::expected<std::string, std::string> banner_text(std::string_view team_name,
                                                                  std::uint32_t milliseconds,
                                                                  std::string_view suffix);
// The banner's font: the team's every other 25 counts unless flashing is
// reduced, the neutral 23 otherwise.
std::uint8_t banner_font_role(std::uint32_t team, std::uint32_t outer_counter, bool reduce_flashing);
// "{} : get ready" from the part before " : " when it is ASCII, else
// "Pre-action countdown".
std::string banner_label(std::string_view text);

// Whether flashing is reduced, for this thread's frame; the frontend sets it
// at the start of each frame.
bool reduce_flashing_setting();
void set_reduce_flashing_setting(bool reduce);

}  // namespace kx::client::hotseat_match::presentation

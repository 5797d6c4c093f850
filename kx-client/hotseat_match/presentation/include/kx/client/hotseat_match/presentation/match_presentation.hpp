// The presentation of one match: everything the frames need that is decoded
// once before the first frame (the match sprites and their index, the
// terrain picture and its device palette, the theme scene), the motion state
// the ticks capture, and the frame state kept between frames. Preparation
// reads no file: all original data is already in the match's resources. It
// touches only its arguments, so the preparation worker and the action-replay
// thread run it while a match goes on; GPU textures are made later, on the
// main thread, by the first frame that draws them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/sprites.hpp"
#include "kx/client/hotseat_match/presentation/targeting_state.hpp"
#include "kx/client/hotseat_match/presentation/terrain_palette.hpp"
#include "kx/client/hotseat_match/presentation/texture_slot.hpp"
#include "kx/client/hotseat_match/presentation/theme_scene.hpp"
#include "kx/client/hotseat_match/presentation/transforms.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/client/viewer/world_pointer.hpp"

namespace kx::client::hotseat_match::engine {
struct MatchCore;
}

namespace kx::client::hotseat_match::resources {
struct TeamFontSlot;
struct MatchUiArt;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kWaterProviderText =
    "The required Water wdrown.spr provider was not prepared before Start.";

// A 16.16 point of the world.
struct WorldPoint {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};
inline constexpr WorldPoint kWorldCentre{960 << 16, 348 << 16};

// The camera focus the runtime's ticks move and the frames follow.
struct FocusRecord {
    WorldPoint previous = kWorldCentre;
    WorldPoint current = kWorldCentre;
    std::array<WorldPoint, 3> views{kWorldCentre, kWorldCentre, kWorldCentre};
    std::uint32_t manual_hold = 1;
    std::uint8_t follow_mode = 2;
    std::uint32_t visible_width = 640, visible_height = 480;
};

// What the world paint remembers of a projectile between frames, by its
// generation (the phase memory and the spin memory).
struct ObjectAnimation {
    std::uint64_t generation = 0;
    std::int32_t value = 0;
    std::int32_t counter = 0;  // the spin memory's last frame counter
    friend bool operator==(const ObjectAnimation&, const ObjectAnimation&) = default;
};

// The cursor of the current kelbo as the frame last saw it: whose it is,
// the kind of its weapon and the phase of its animation.
struct TeamCursorState {
    std::uint8_t team = 0, kelbo = 0;
    std::uint32_t weapon_kind = 0;
    std::int32_t phase = 0;
    std::int32_t period = 0;
    friend bool operator==(const TeamCursorState&, const TeamCursorState&) = default;
};
// The cursor the targeting steps ask for this frame; kind 0 asks for none,
// kind 1 for the team cursor at a 16.16 world point.
struct CursorRequest {
    std::uint8_t kind = 0;
    WorldPoint point;
    friend bool operator==(const CursorRequest&, const CursorRequest&) = default;
};

// Integer counters the frame keeps; a block of their own so the frame state
// can be copied around without them.
struct FrameCounters {
    std::array<std::uint64_t, 8> values{};
};

// The frame state between frames, as preparation leaves it; the frame owns
// every field from then on.
struct FrameState {
    std::uint64_t comfort_generation = 0;
    bool reduce_motion = false;
    bool smooth_motion = true;
    bool follow_action = true;
    std::uint8_t redraw_rate_choice = 3;
    double interpolation_fraction = 1.0;
    std::array<std::int32_t, 2> last_palette_levels{0, 0};
    bool landscape_changed = false;
    std::optional<viewer::ViewerCamera> camera;  // uninitialised until the first frame
    FocusRecord focus;
    std::uint8_t last_display_choice = 255;  // none
    float last_ui_scale = 0.0f;
    std::array<double, 2> pan_accumulator{0.0, 0.0};
    std::optional<TeamCursorState> team_cursor;
    CursorRequest cursor_request;
    std::vector<ObjectAnimation> phase_memory;
    std::vector<ObjectAnimation> spin_memory;
    std::optional<std::uint64_t> targeting;
    TextureSlot terrain_texture;
    std::shared_ptr<const std::vector<std::uint8_t>> shaded_terrain;
    std::shared_ptr<const ui::IndexedImage> terrain_device_image;  // none until the first device refresh
    bool terrain_masked = false;  // the picture shows the landscape mask (RGBA mode, no indexed plane)
    // The engine's landscape revision the terrain picture shows.
    std::uint64_t landscape_revision = 0;
    std::optional<std::string> camera_note;
    std::optional<std::string> timing_figures;
    bool network_clock_bound = false;
    std::int32_t replay_frame_level = 0;
    std::array<bool, 6> announcement_flags{true, true, true, true, true, true};  // teams 1 to 6
    // The 0-based team whose colour the world pointer takes; none: 616.
    std::optional<std::uint8_t> pointer_team;
    // The pointer's switches as the runtime was last handed them.
    viewer::PointerSwitches pointer_switches;
    std::unique_ptr<FrameCounters> counters = std::make_unique<FrameCounters>();
    // The HUD's raise level (16.16; 1.0 shows the clock box at its place).
    std::uint32_t hud_raise_level = 65536;
    // The observed scene wind the ticks hand on: wind (16.16), visibility
    // (16.16) and the strip's animation phase.
    std::array<std::int32_t, 3> scene_wind{0, 65536, 0};
};

// A prepared scene draw the retained queue carries: variant 0 the terrain,
// 1 a scene layer by index; its two size words and its draw rank.
struct ScenePreparedDraw {
    std::uint8_t variant = 0;
    std::uint32_t layer = 0;
    std::array<std::uint32_t, 2> size{36, 36};
    std::int32_t rank = 0;
    friend bool operator==(const ScenePreparedDraw&, const ScenePreparedDraw&) = default;
};
// What the scene admitted of a scene child: the child, its identity and the
// draw it shows, if any.
struct SceneChildAdmission {
    std::uint32_t child = 0;
    std::uint64_t identity = 0;
    std::optional<ScenePreparedDraw> draw;
};

struct GirderColourTable {
    std::array<bool, 256> registered{};
    std::array<std::uint8_t, 768> rgb{};  // red, green, blue per index
};

struct MatchPresentation {
    std::vector<sprites::Sprite> sprites;  // in source order
    // Sprite number to its first position in `sprites`.
    std::unordered_map<std::uint32_t, std::size_t> sprite_index;
    std::uint32_t largest_atlas_edge = 0;
    std::vector<std::uint8_t> terrain_picture;  // RGBA
    std::vector<std::uint8_t> terrain_side_plane;
    std::uint16_t terrain_width = 0, terrain_height = 0;
    std::optional<TerrainPalette> terrain_palette;
    // What the terrain palette is rebuilt from when the landscape changes:
    // the 256 RGB triples of a live indexed terrain (empty without one),
    // its retained source palette and the theme's records.
    std::vector<std::uint8_t> terrain_colors;
    std::optional<formats::PaletteRegistry> retained_palette;
    resources::ThemeScene theme_records;
    transforms::MotionState motion;
    ThemeScene scene;
    // The scene's prepared draws and scene-child admissions of the current
    // frame, for the retained queue; empty until the scene composes them.
    std::vector<ScenePreparedDraw> scene_draws;
    std::vector<SceneChildAdmission> scene_admissions;
    // The team font roles 9 to 15, taken from the match's resources.
    TeamFonts team_fonts;
    // The HUD art: announcement fonts and the replay border.
    std::shared_ptr<const resources::MatchUiArt> hud_art;
    // The root HUD's caption block and pre-action unit suffix: the engine
    // keeps neither yet, so composed announcements are passed over and the
    // banner reports its missing suffix.
    std::optional<CaptionBlock> captions;
    std::optional<std::string> banner_suffix;
    // The colours the girder preview is drawn in: the terrain palette's
    // registered slots (girders register theirs there), none without one.
    std::optional<GirderColourTable> girder_colours;
    // The height word of the root HUD's moving-text record, which sets the
    // crop of damage texts; -1 is the record's own default.
    std::optional<std::int32_t> moving_text_height = -1;
    // Per team 1 to 6: whether its announcements are shown.
    std::array<bool, 6> team_announcements{true, true, true, true, true, true};
    FrameState frame;
    TargetingState targeting;

    const sprites::Sprite* find_sprite(std::uint32_t number) const {
        const auto it = sprite_index.find(number);
        return it == sprite_index.end() ? nullptr : &sprites[it->second];
    }
};

// How a presentation gets its sprite list when it has none to reuse; the
// program decodes the match's sprite files, tests count the calls.
class SpriteDecoder {
public:
    virtual ~SpriteDecoder() = default;
    [[nodiscard]] virtual std::expected<std::vector<sprites::Sprite>, std::string> decode(
        const resources::PreparedMatchResources& resources) const;
};

// The prepared team fonts of the roles 9 to 15, each with its note.
TeamFonts presentation_team_fonts(const std::array<resources::TeamFontSlot, 7>& slots);

// What the theme scene takes from the match as it starts.
ThemeSceneInputs theme_scene_inputs(const engine::MatchCore& core);

// With `reuse`, the sprite list is that list's copy and nothing is decoded.
// The first failure ends preparation and nothing is kept.
[[nodiscard]] std::expected<MatchPresentation, std::string> prepare_match_presentation(
    const engine::MatchCore& core, const resources::PreparedMatchResources& resources,
    const std::vector<sprites::Sprite>* reuse = nullptr, const SpriteDecoder* decoder = nullptr);

}  // namespace kx::client::hotseat_match::presentation

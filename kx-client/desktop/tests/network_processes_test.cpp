// Two programs play one network match: this test process hosts, and the
// test executable started again (through kx-testkit's Program) joins. Each
// has a real desktop shell with its own storage folder, the program's own
// services and the generated sample data folder, and runs frames through
// the raw-input hook, the shell's logic and its interface pass as the
// program's host calls them. The host hosts on the local network and
// opens the door, the joiner connects, both confirm through the lobby
// requests, the host closes the door and starts, and the pumps install the
// match. The player on turn plays it through the running match's inputs
// and actions: walks, aims, picks a weapon and fires, until each side has
// played two turns; the next player on turn gives its team up. Both must
// end with the same result and equal per-tick digests, come back to their
// lobby, and each side's shared replay of the round must verify on its own
// data. Variants: the joiner killed mid-match, a lossy link between the
// two, and a joiner that changes its own state: both sides then write the
// tick their ledgers name, and the test names the first differing field.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/network_match/network_runtime.hpp"
#include "kx/client/network_match/session_handler.hpp"
#include "kx/client/network_transport/udp_socket.hpp"
#include "kx/testkit/net/lossy_link.hpp"
#include "kx/testkit/program.hpp"
#include "kx/testkit/progress_wait.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"
#include "tick_projections.hpp"

namespace kx::client::desktop {
namespace {

using namespace std::chrono_literals;
namespace key = hotseat_match::runtime::key;

constexpr const char* kJoinVariable = "KX_NETWORK_JOIN";
constexpr const char* kOutVariable = "KX_NETWORK_OUT";
// The tick after which the joiner moves one kelbo by the least step.
constexpr const char* kPerturbVariable = "KX_NETWORK_PERTURB";
// Each side plays this many turns; on its next the player gives up.
constexpr int kTurnsEach = 2;
// How long any wait of these tests may last while something still moves.
constexpr auto kWaitCap = 15min;

// The turn the local player is playing: its revision, the match tick it
// began at, the step reached, and whether a weapon was chosen and has flown.
struct TurnPlay {
    std::uint64_t revision = 0;
    std::uint64_t began = 0;
    int step = 0;
    bool armed = false;
    bool flew = false;
};

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample weapon scheme holds most weapons back for a few rounds; with
// every delay word (the second of each row) cleared, the first turns fire.
void release_every_weapon(const std::filesystem::path& scheme) {
    std::string bytes = file_text(scheme);
    constexpr std::size_t kRows = 38, kRowBytes = 35 * 4, kFirstRow = 16 + 8, kDelayWord = 1;
    ASSERT_EQ(bytes.size(), kFirstRow + kRows * kRowBytes);
    for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t b = 0; b < 4; ++b) bytes[kFirstRow + r * kRowBytes + kDelayWord * 4 + b] = '\0';
    std::ofstream(scheme, std::ios::binary) << bytes;
}

// One program: its own storage folder, the sample data, the program's own
// services, every address on 127.0.0.1.
struct ProgramShell {
    testkit::TempDir dir;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    double time = 0.0;
    std::map<std::uint64_t, std::string> digests;  // tick → canonical digest in hex
    testing::TickProjections projections;
    std::filesystem::path artifacts;  // where a diverged tick's projection goes
    std::string side;                 // "host" or "joiner", the name of those files
    std::optional<std::uint64_t> perturb_after;
    std::optional<std::pair<std::size_t, std::uint64_t>> perturbed;  // slot, tick
    bool observing = false;
    bool surrendered = false;
    TurnPlay turn;
    int turns_played = 0;
    int shots = 0;   // turns whose chosen weapon launched a projectile
    int walked = 0;  // turns in which the active kelbo moved

    explicit ProgramShell(std::string name) {
        dir.mkdir("storage");
        ShellEnvironment env;
        env.storage = dir.path() / "storage";
        env.home = dir.path();
        env.working_directory = dir.path();
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        EXPECT_TRUE(testkit::write_sample_data(dir.path() / "Davove2"));
        release_every_weapon(dir.path() / "Davove2/Weapons/Revivo.wep");
        auto folder = assets::NativeDirectory::open(dir.path() / "Davove2", assets::kSourceWorkerLimits);
        EXPECT_TRUE(folder);
        if (folder) shell->data_directory = *folder;
        shell->data_folder = dir.path() / "Davove2";
        MultiplayerState& mp = shell->multiplayer;
        mp.settings.name = std::move(name);
        mp.servers = Servers{"127.0.0.1:9", ""};
        mp.online_view = 2;
        mp.lan.beacon_bind = network_lan::SocketAddress::v4(127, 0, 0, 1, 0);
        mp.lan.presence_bind = network_lan::SocketAddress::v4(127, 0, 0, 1, 0);
        mp.lan.presence_targets = {};
        mp.lan.interface_text = "127.0.0.1";
        mp.lan.search_text = "127.0.0.1";
        mp.status.clear();
    }
    MultiplayerState& mp() { return shell->multiplayer; }
    GameLobby* lobby() { return mp().session ? &session_lobby(*mp().session) : nullptr; }
    bool running() { return mp().session && std::holds_alternative<RunningMatch>(*mp().session); }
    network_match::NetworkMatchRuntime* runtime() {
        if (!running() || !shell->active_match) return nullptr;
        return dynamic_cast<network_match::NetworkMatchRuntime*>(shell->active_match->runtime.get());
    }

    // One frame's raw input, logic and interface pass as the native host runs them, 20 ms
    // after the last; then the local player's part of the turn on hand.
    void frame() {
        time += 0.02;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, 800}};
        shell->raw_input_hook(ctx, raw);
        (void)ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell->logic(c, window); },
            [&](ui::Ui& u) { shell->ui(u, window); });
        auto* rt = runtime();
        if (!rt) return;
        if (!observing && rt->session().match()) {
            rt->session().tick_observer = [this](const network_session::NetworkMatch& match,
                                                 const network_session::AcceptedTick& tick) {
                if (const auto digest = match.last_canonical()) digests[tick.tick] = hex(*digest);
                projections.keep(match, tick.tick);
                write_divergences(match);
                // A shot is seen on the tick it flies: a slow frame runs
                // several ticks, and a short flight can fall between two.
                note_flight(match.runtime().core());
            };
            rt->session().match()->set_tick_observer(rt->session().tick_observer);
            observing = true;
        }
        if (auto* match = rt->session().match()) {
            write_divergences(*match);
            perturb(*match);
        }
        play_turn(*rt);
    }
    void write_divergences(const network_session::NetworkMatch& match) {
        if (!artifacts.empty()) projections.write_divergences(match, artifacts, side);
    }
    // Once past the chosen tick, one kelbo other than the active one is
    // moved by the least step of its position, on this machine alone.
    void perturb(network_session::NetworkMatch& match) {
        hotseat_match::engine::MatchCore& core = match.runtime().core();
        const std::uint64_t now = match.runtime().committed_tick();
        if (!perturb_after || perturbed || now <= *perturb_after) return;
        const sim::TurnState& t = core.state.turn;
        const std::optional<std::size_t> active =
            t.active() ? std::optional<std::size_t>((t.active_team - 1u) * 8u + t.active_kelbo - 1u) : std::nullopt;
        for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
            if (core.actors->slots[slot].empty() || slot == active) continue;
            core.actors->slots[slot].movement.words[sim::KelboMovementWords::kX] += 1;
            perturbed = {slot, now};
            if (!artifacts.empty()) std::ofstream(artifacts / (side + ".perturbed")) << slot << " " << now << "\n";
            return;
        }
    }

    // The player on turn walks, aims up, picks a weapon that flies and fires
    // it, timed by the match's own ticks; without such a weapon (the sample
    // scheme holds every weapon back for the first turn) it skips the turn.
    void play_turn(network_match::NetworkMatchRuntime& rt) {
        const hotseat_match::runtime::NormalHotseatRuntime* inner = rt.session().inner();
        if (!inner || surrendered || rt.result()) return;
        const hotseat_match::engine::MatchCore& core = inner->core();
        const sim::TurnState& t = core.state.turn;
        note_flight(core);
        if (!rt.input_context()) return;
        if (t.phase != sim::turn_phase::kActive || !t.active()) return;
        const std::uint64_t now = inner->committed_tick();
        const std::size_t slot = (t.active_team - 1u) * 8u + t.active_kelbo - 1u;
        if (turn.revision != t.revision) {
            if (turns_played == kTurnsEach) {
                auto given = rt.hud_action(hotseat_match::runtime::action::SurrenderTeam{});
                EXPECT_TRUE(given) << given.error();
                surrendered = true;
                return;
            }
            turn = TurnPlay{t.revision, now};

            start_x = kelbo_x(core, slot);
            ++turns_played;
        }
        const auto input = [&](InputCommand::Kind kind, std::uint8_t code) {
            auto given = rt.submit_input({kind, code, 0});
            EXPECT_TRUE(given) << given.error();
        };
        const std::uint64_t at = now - turn.began;
        using K = InputCommand::Kind;
        const std::uint8_t walk = turns_played % 2 ? key::kRight : key::kLeft;
        switch (turn.step) {
            case 0: input(K::Press, walk); break;
            case 1:
                if (at < 25) return;
                input(K::Release, walk);
                break;
            case 2:
                if (at < 30) return;
                input(K::Press, key::kAimUp);
                break;
            case 3:
                if (at < 45) return;
                input(K::Release, key::kAimUp);
                if (kelbo_x(core, slot) != start_x) ++walked;
                break;
            case 4: {
                if (at < 50) return;
                const std::optional<std::uint8_t> weapon = flying_weapon(rt.weapon_palette_entries());
                if (!weapon) {
                    auto skipped = rt.hud_action(hotseat_match::runtime::action::SkipTurn{});
                    EXPECT_TRUE(skipped) << skipped.error();
                    turn.step = 99;
                    return;
                }
                EXPECT_EQ(rt.action({MatchAction::Kind::Weapon, *weapon}), std::nullopt);
                turn.armed = true;
                break;
            }
            case 5:
                if (at < 55) return;
                input(K::Press, key::kFire);
                break;
            case 6:
                if (at < 85) return;
                input(K::Release, key::kFire);
                break;
            default:
                // Once the shot has come down (or a weapon never left), the
                // turn ends rather than running out its clock.
                if (turn.step < 99 && ((turn.flew && !flying(core)) || at > 600)) {
                    auto skipped = rt.hud_action(hotseat_match::runtime::action::SkipTurn{});
                    EXPECT_TRUE(skipped) << skipped.error();
                    turn.step = 99;
                }
                return;
        }
        ++turn.step;
    }
    void note_flight(const hotseat_match::engine::MatchCore& core) {
        if (turn.armed && !turn.flew && core.state.turn.revision == turn.revision && flying(core)) {
            turn.flew = true;
            ++shots;
        }
    }
    static std::int32_t kelbo_x(const hotseat_match::engine::MatchCore& core, std::size_t slot) {
        return static_cast<std::int32_t>(core.actors->slots[slot].movement.words[sim::KelboMovementWords::kX]);
    }
    static bool flying(const hotseat_match::engine::MatchCore& core) {
        return std::ranges::any_of(core.state.projectiles, [](const hotseat_match::engine::MatchProjectile& p) {
            return p.live() && !p.world_part();
        });
    }
    // A thrown or fired weapon the palette lets the player choose now.
    static std::optional<std::uint8_t> flying_weapon(const std::vector<PaletteEntry>& entries) {
        for (const char* name : {"Zivirod", "Mortar", "Grenade", "Zadoda Vero"})
            for (const PaletteEntry& e : entries)
                if (e.available && e.name == name) return e.slot;
        return std::nullopt;
    }
    std::int32_t start_x = 0;

    // Frames until `done` holds, for as long as something moves: this
    // side's session (`why`), its page, or what `outside` reports of the
    // other program. `quiet` is how long nothing may move.
    bool frames_until(const std::function<bool()>& done, std::chrono::seconds quiet = 60s) {
        testkit::ProgressWait wait(quiet, kWaitCap);
        while (!done()) {
            frame();
            if (::testing::Test::HasFatalFailure()) return false;
            const std::string moved = why() + fmt::format(" / page {} / {}", static_cast<int>(shell->shell.page),
                                                          outside ? outside() : std::string());
            if (!wait.moving(moved)) {
                ADD_FAILURE() << wait.why();
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // What moves in the other program while this one waits on it.
    std::function<std::string()> outside;
    static std::string hex(const net::Digest& digest) {
        std::string out;
        for (const std::uint8_t b : digest) out += fmt::format("{:02x}", b);
        return out;
    }
    // "result KIND TEAM", then one "TICK DIGEST" line per tick.
    std::string report() {
        const auto result = runtime()->result();
        std::string out = fmt::format("result {} {}\n", result ? int(result->kind) : -1, result ? result->team : 0);
        for (const auto& [tick, digest] : digests) out += fmt::format("{} {}\n", tick, digest);
        return out;
    }
    std::string why() {
        auto* rt = runtime();
        const auto* inner = rt ? rt->session().inner() : nullptr;
        return fmt::format(
            "status \"{}\" / notice \"{}\" / match \"{}\" / {} ticks (at {}, waiting for {}), {} turns, {} shots, "
            "failure {}",
            mp().status, shell->setup_notice, rt ? rt->session().status : "no runtime", digests.size(),
            inner ? inner->committed_tick() : 0, rt && rt->session().waiting_for ? int(*rt->session().waiting_for) : -1,
            turns_played, shots, inner && inner->failure() ? *inner->failure() : std::string("none"));
    }

    // From the round's results back to the lobby, where the shared replay
    // of the round is saved and then checked on this side's own data; the
    // statuses of the three steps, one a line.
    std::string back_to_the_lobby() {
        if (!frames_until([&] { return shell->shell.page == shell::ShellPage::Results; }, 30s))
            return "no results page: " + why();
        shell->go_back();
        std::string out = mp().status + "\n";
        shell->save_shared_replay();
        const std::string saved = mp().status;
        out += saved + "\n";
        constexpr std::string_view kSaved = "Saved the shared replay to ";
        if (!saved.starts_with(kSaved)) return out;
        mp().replay_path_text = saved.substr(kSaved.size(), saved.size() - kSaved.size() - 1);
        shell->check_shared_replay();
        return out + mp().status + "\n";
    }
};

// The first line where the two reports differ, or none.
std::optional<std::string> first_difference(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string l, r;
    for (int line = 1;; ++line) {
        const bool more_l = static_cast<bool>(std::getline(left, l));
        const bool more_r = static_cast<bool>(std::getline(right, r));
        if (!more_l && !more_r) return std::nullopt;
        if (l != r || more_l != more_r) return fmt::format("line {}: host \"{}\", joiner \"{}\"", line, l, r);
    }
}

std::vector<std::string> child_environment(const std::string& join, const std::filesystem::path& out,
                                           std::optional<std::uint64_t> perturb_after) {
    // The joiner's own temporary folders go beside its report, inside the
    // host's: a joiner killed mid-match cannot remove them itself.
    std::vector<std::string> env{std::string(kJoinVariable) + "=" + join,
                                 std::string(kOutVariable) + "=" + out.string(),
                                 "TMPDIR=" + out.parent_path().string()};
    if (perturb_after) env.push_back(fmt::format("{}={}", kPerturbVariable, *perturb_after));
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (auto value = testkit::inherited(name)) env.push_back(*value);
    return env;
}

// Beside the joiner's report: the host has the result, so the joiner may go.
std::filesystem::path host_ended_file(const std::filesystem::path& out) { return out.string() + ".host"; }

std::uint16_t unused_port() {
    auto socket = network_transport::UdpSocket::bind(network_transport::SocketAddress::loopback(0));
    return socket ? socket->local_address()->port : std::uint16_t{0};
}

constexpr std::string_view kReproduces = "The shared replay reproduces its recorded result: ";

// Ann hosts; the joiner program plays Bob. The lossy link, when given,
// stands between them.
struct TwoPrograms {
    ProgramShell ann{"Ann"};
    testkit::TempDir shared;
    std::filesystem::path out = shared.path() / "joiner.txt";
    std::unique_ptr<testkit::net::LossyLink> link;
    std::unique_ptr<testkit::Program> joiner;
    // The host's address as the joiner writes it in its join address.
    std::string host_ip = "127.0.0.1";

    TwoPrograms() {
        ann.artifacts = shared.path();
        ann.side = "host";
        // The joiner's log grows while it works.
        ann.outside = [log = shared.path() / "joiner.log"] {
            std::error_code ec;
            return std::to_string(std::filesystem::file_size(log, ec));
        };
    }

    // The host writes this file once it has the match's result.
    std::filesystem::path host_ended() const { return host_ended_file(out); }

    // Up to the installed match on the host's side; the joiner perturbs its
    // state after `perturb_after` when given.
    void start(std::optional<testkit::net::LossSchedule> loss = std::nullopt,
               std::optional<std::uint64_t> perturb_after = std::nullopt) {
        ann.mp().port_text = std::to_string(unused_port());
        ASSERT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
        ASSERT_EQ(ann.shell->set_door(true), std::nullopt);
        std::string port = ann.mp().port_text;
        if (loss) {
            auto opened =
                testkit::net::LossyLink::open("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port)), *loss);
            ASSERT_TRUE(opened) << opened.error();
            link = std::move(*opened);
            port = std::to_string(link->front_port());
        }
        joiner = std::make_unique<testkit::Program>(
            std::vector<std::string>{"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=NetworkShells.DISABLED_Joiner"},
            child_environment("enet://" + host_ip + ":" + port, out, perturb_after), shared.path() / "joiner.log");
        ASSERT_EQ(joiner->failure(), "");

        network_lobby::LobbyHost* host = ann.lobby()->host();
        ASSERT_TRUE(ann.frames_until([&] { return host->members.size() == 2 && host->members[1].confirmed; }))
            << ann.mp().status << "\n"
            << joiner->log_text();
        // The host applies what its setup pages changed meanwhile; the joiner
        // confirms the new revision.
        if (ann.shell->has_unapplied_changes()) {
            ASSERT_EQ(ann.shell->apply_room_settings(), std::nullopt);
            ASSERT_TRUE(ann.frames_until([&] { return host->members[1].confirmed; })) << joiner->log_text();
        }
        ann.shell->handle_lobby_request({.ready = true});
        ASSERT_EQ(ann.shell->set_door(false), std::nullopt);
        ann.shell->handle_lobby_request({.start = true});
        ASSERT_TRUE(ann.frames_until([&] { return ann.running(); })) << ann.mp().status << "\n" << joiner->log_text();
    }

    // Both play to the result, come back to the lobby and check their
    // replays; both reports agree.
    void play_to_the_end() {
        ASSERT_TRUE(ann.frames_until([&] { return ann.runtime() && ann.runtime()->result(); }, 180s))
            << ann.why() << "\n"
            << joiner->log_text();
        // The joiner serves its side until the host has heard the end through.
        std::ofstream(host_ended()) << "ended\n";
        const std::string ours = ann.report();
        const std::string lobby = ann.back_to_the_lobby();
        // The joiner writes its report once it is back in its lobby; the host keeps serving it.
        ASSERT_TRUE(ann.frames_until([&] { return joiner->exited().has_value(); }, 90s)) << joiner->log_text();
        ASSERT_EQ(joiner->exited(), 0) << joiner->log_text();

        ASSERT_GT(ann.digests.size(), 0u);
        // Each side plays its turns, fewer when a kill ends the match first.
        EXPECT_GE(ann.turns_played, 1);
        EXPECT_LE(ann.turns_played, kTurnsEach);
        EXPECT_GE(ann.shots, 1) << "the host's weapon never flew";
        EXPECT_GE(ann.walked, 1) << "the host's kelbo never walked";
        if (const auto differs = first_difference(ours, file_text(out))) {
            // The ticks the ledgers found diverged, each with its first differing field.
            std::string fields;
            for (const std::uint64_t tick : testing::written_ticks(shared.path()))
                fields += testing::compare_written(shared.path(), tick) + "\n";
            ADD_FAILURE() << *differs << "\n" << (fields.empty() ? "no ledger reported a divergence\n" : fields);
        }
        std::istringstream theirs(file_text(out.string() + ".played"));
        int turns = 0, shots = 0, walked = 0;
        theirs >> turns >> shots >> walked;
        EXPECT_GE(turns, 1);
        EXPECT_LE(turns, kTurnsEach);
        EXPECT_GE(shots, 1) << "the joiner's weapon never flew";
        EXPECT_GE(walked, 1) << "the joiner's kelbo never walked";

        // Back in each lobby with the round's replay saved and reproduced on each side's own data.
        EXPECT_EQ(ann.mp().status.substr(0, kReproduces.size()), kReproduces) << lobby;
        EXPECT_TRUE(lobby.starts_with("Back in the lobby.")) << lobby;
        const std::string joined = file_text(out.string() + ".lobby");
        EXPECT_TRUE(joined.starts_with("Back in the lobby.")) << joined;
        EXPECT_NE(joined.find(kReproduces), std::string::npos) << joined;
        ASSERT_TRUE(ann.mp().session);
        EXPECT_TRUE(std::holds_alternative<GameLobby>(*ann.mp().session));
    }
};

TEST(NetworkShells, TwoProcessesPlayAMatch) {
    TwoPrograms two;
    ASSERT_NO_FATAL_FAILURE(two.start());
    ASSERT_NO_FATAL_FAILURE(two.play_to_the_end());
}

TEST(NetworkShells, TwoProcessesPlayAMatchOverIpv6) {
    if (!network_transport::UdpSocket::bind(network_transport::SocketAddress::v6_loopback(0))) {
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    }
    TwoPrograms two;
    two.host_ip = "[::1]";
    ASSERT_NO_FATAL_FAILURE(two.start());
    ASSERT_NO_FATAL_FAILURE(two.play_to_the_end());
}

TEST(NetworkShells, TwoProcessesPlayAMatchOverALossyLink) {
    TwoPrograms two;
    testkit::net::LossSchedule loss;
    loss.seed = 7;
    loss.drop = 0.05;
    loss.duplicate = 0.02;
    loss.delay_minimum = 1ms;
    loss.delay_maximum = 8ms;
    loss.reorder = 0.05;
    ASSERT_NO_FATAL_FAILURE(two.start(loss));
    ASSERT_NO_FATAL_FAILURE(two.play_to_the_end());
    const testkit::net::LinkCounts counts = two.link->counts();
    EXPECT_GT(counts.dropped, 0u);
    EXPECT_GT(counts.duplicated, 0u);
    EXPECT_GT(counts.reordered, 0u);
}

// The joiner dies once the match is under way: the host hears it gone,
// forfeits its team when the session clock has waited long enough and
// finishes the match with its own team the winner.
TEST(NetworkShells, TwoProcessesFinishWhenTheJoinerIsKilled) {
    TwoPrograms two;
    ProgramShell& ann = two.ann;
    ASSERT_NO_FATAL_FAILURE(two.start());
    ASSERT_TRUE(ann.frames_until([&] { return ann.runtime() && ann.digests.size() > 100; })) << ann.why();
    ASSERT_EQ(::kill(two.joiner->pid(), SIGKILL), 0);
    ASSERT_TRUE(ann.frames_until([&] { return two.joiner->exited().has_value(); }, 10s));
    network_match::NetworkMatchRuntime* rt = ann.runtime();
    ASSERT_TRUE(rt);
    ASSERT_TRUE(ann.frames_until([&] { return !rt->session().disconnected.empty(); }, 30s)) << ann.why();
    ann.frame();
    EXPECT_EQ(rt->session().status, "Player 2 lost their connection; the match waits for them.");
    EXPECT_FALSE(rt->result());
    // The session clock moves past the wait for a reconnection.
    const auto ahead = network_match::kGiveUpAfter + 1s;
    rt->session().clock = [ahead] { return std::chrono::steady_clock::now() + ahead; };
    ann.frame();
    EXPECT_EQ(rt->session().status, "Player 2 left the match; their teams surrender on their turns.");
    ASSERT_TRUE(ann.frames_until([&] { return ann.runtime() && ann.runtime()->result(); }, 60s)) << ann.why();
    EXPECT_EQ(ann.runtime()->result()->kind, 0);
    const std::string lobby = ann.back_to_the_lobby();
    EXPECT_TRUE(lobby.starts_with("Back in the lobby.")) << lobby;
    EXPECT_EQ(ann.mp().status.substr(0, kReproduces.size()), kReproduces) << lobby;
}

// The joiner moves one of its kelbo by the least step: both ledgers find
// the tick it runs next diverged, both sides write their projection of it, and
// the first differing field is that kelbo's position, one step apart.
TEST(NetworkShells, TwoProcessesNameTheFirstDifferingField) {
    TwoPrograms two;
    ProgramShell& ann = two.ann;
    constexpr std::uint64_t kPerturbAfter = 120;
    ASSERT_NO_FATAL_FAILURE(two.start(std::nullopt, kPerturbAfter));
    const std::filesystem::path perturbed = two.shared.path() / "joiner.perturbed";
    std::uint64_t tick = 0;
    ASSERT_TRUE(ann.frames_until([&] {
        if (ann.projections.written().empty()) return false;
        tick = *ann.projections.written().begin();
        return std::filesystem::exists(perturbed) &&
               std::filesystem::exists(testing::projection_file(two.shared.path(), "joiner", tick));
    })) << ann.why()
        << "\n"
        << two.joiner->log_text();
    std::size_t slot = 0;
    std::uint64_t after = 0;
    std::istringstream(file_text(perturbed)) >> slot >> after;
    EXPECT_GT(after, kPerturbAfter);
    EXPECT_EQ(tick, after) << "the tick the joiner ran next";

    const std::string named = testing::compare_written(two.shared.path(), tick);
    const std::string field = fmt::format("tick {}: actor[{}].x: ", tick, slot);
    ASSERT_TRUE(named.starts_with(field)) << named;
    std::uint64_t ours = 0, theirs = 0;
    std::string vs;
    std::istringstream(named.substr(field.size())) >> ours >> vs >> theirs;
    EXPECT_EQ(vs, "vs") << named;
    EXPECT_EQ(static_cast<std::uint32_t>(theirs - ours), 1u) << named;
}

// A field holding others is named by them, bytes no field covers by their
// range; the first difference names the field and both values, or both
// fields where the layouts part.
TEST(TickProjections, NameTheFirstDifferingField) {
    hotseat_match::runtime::RuntimeSnapshot snapshot;
    snapshot.bytes = {1, 0, 0, 0, 9, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    snapshot.fields = {{"turn", 0, 7}, {"turn.team", 0, 4}, {"turn.kelbo", 5, 2}, {"plane", 8, 20}};
    const testing::NamedProjection ours = testing::name_projection(812, snapshot);
    ASSERT_EQ(ours.fields.size(), 5u);
    EXPECT_EQ(ours.fields[0], (std::pair<std::string, std::string>{"turn.team", "1"}));
    EXPECT_EQ(ours.fields[1], (std::pair<std::string, std::string>{"bytes[4..5)", "9"}));
    EXPECT_EQ(ours.fields[2], (std::pair<std::string, std::string>{"turn.kelbo", "2"}));
    EXPECT_EQ(ours.fields[3], (std::pair<std::string, std::string>{"bytes[7..8)", "3"}));
    EXPECT_TRUE(ours.fields[4].second.starts_with("20 bytes, sha256 ")) << ours.fields[4].second;

    const auto changed = [&](auto change) {
        testing::NamedProjection p = ours;
        change(p);
        return p;
    };
    struct Case {
        testing::NamedProjection theirs;
        std::optional<std::string> named;
    };
    const Case cases[] = {
        {ours, std::nullopt},
        {changed([](auto& p) { p.fields[2].second = "3"; }), "tick 812: turn.kelbo: 2 vs 3"},
        {changed([](auto& p) { p.fields[1].first = "turn.extra"; }),
         "tick 812: bytes[4..5) = 9 against turn.extra = 9"},
        {changed([](auto& p) { p.fields.pop_back(); }), "tick 812: plane: " + ours.fields[4].second + " vs none"},
        {changed([](auto& p) { p.tick = 813; }), "tick 812 against tick 813"},
    };
    for (const Case& c : cases) EXPECT_EQ(testing::first_differing_field(ours, c.theirs), c.named);

    // As written by one process and read by the other.
    testkit::TempDir dir;
    testing::write_projection(testing::projection_file(dir.path(), "host", 812), ours);
    testing::write_projection(testing::projection_file(dir.path(), "joiner", 812), cases[1].theirs);
    EXPECT_EQ(testing::written_ticks(dir.path()), std::set<std::uint64_t>{812});
    EXPECT_EQ(testing::compare_written(dir.path(), 812), "tick 812: turn.kelbo: 2 vs 3");
    EXPECT_EQ(testing::compare_written(dir.path(), 813), "tick 813: no projection written (host joiner)");
}

// The second program of the tests above; it runs only when started by them.
TEST(NetworkShells, DISABLED_Joiner) {
    const char* join = std::getenv(kJoinVariable);
    const char* out = std::getenv(kOutVariable);
    ASSERT_TRUE(join && out) << "started without " << kJoinVariable << " and " << kOutVariable;
    ProgramShell bob("Bob");
    bob.artifacts = std::filesystem::path(out).parent_path();
    bob.side = "joiner";
    if (const char* after = std::getenv(kPerturbVariable)) bob.perturb_after = std::stoull(after);
    ASSERT_EQ(bob.shell->connect_to_game(join), std::nullopt);
    ASSERT_TRUE(bob.frames_until([&] {
        const auto* guest = bob.lobby() ? bob.lobby()->guest() : nullptr;
        return guest && guest->last_state && guest->received_setup && guest->local_peer();
    })) << bob.mp().status;
    network_lobby::LobbyGuest& guest = *bob.lobby()->guest();
    const auto holds = [&] {
        return std::ranges::any_of(guest.last_state->slots, [&](const net::Slot& s) {
            return s.form == net::Slot::Form::Held && s.peer == *guest.local_peer();
        });
    };
    if (!holds()) {
        for (std::size_t i = 0; i < guest.last_state->slots.size(); ++i) {
            if (guest.last_state->slots[i].form != net::Slot::Form::Open) continue;
            bob.shell->handle_lobby_request({.take_slot = i});
            break;
        }
    }
    ASSERT_TRUE(bob.frames_until(holds)) << bob.mp().status;
    // Bob confirms every revision of the host's settings once he has its Setup.
    std::optional<std::uint32_t> confirmed;
    ASSERT_TRUE(bob.frames_until([&] {
        if (bob.running()) return true;
        const auto* g = bob.lobby() ? bob.lobby()->guest() : nullptr;
        if (g && g->last_state && g->received_setup && confirmed != g->last_state->revision &&
            setup_digest(*g->received_setup) == g->last_state->setup_digest) {
            confirmed = g->last_state->revision;
            bob.shell->handle_lobby_request({.ready = true});
        }
        return false;
    })) << bob.mp().status;
    ASSERT_TRUE(bob.frames_until([&] { return bob.runtime() && bob.runtime()->result(); }, 180s)) << bob.why();
    std::ofstream(out) << bob.report();
    std::ofstream(std::string(out) + ".played") << bob.turns_played << " " << bob.shots << " " << bob.walked << "\n";
    std::ofstream(std::string(out) + ".lobby") << bob.back_to_the_lobby();
    // Bob keeps his side served until the host has heard the end through.
    ASSERT_TRUE(bob.frames_until([&] { return std::filesystem::exists(host_ended_file(out)); })) << bob.why();
}

}  // namespace
}  // namespace kx::client::desktop

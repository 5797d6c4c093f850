// From a committed cue's sound number to the checked bytes of an original
// WAV file: effects from "Data/Wav/Effects", speech from the team's bank
// under "Data/Wav/Speech" or the default bank beside it, a user bank's
// replacement first where one is installed. File bytes are cached per audio
// session within 32 MiB, and a hit is checked against the folder index
// again once anything changed on its way since its last check (every time
// where changes cannot be watched), so a file changed behind the program's
// back is noticed.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/platform/audio.hpp"
#include "kx/platform/original_audio.hpp"

namespace kx::client::bank_library {
class BankAudioResolver;
}
namespace kx::client::hotseat_match::preparation {
struct Binding;
}

namespace kx::client::cue_audio {

inline constexpr std::uint64_t kCueCacheMaxBytes = 33'554'432;
inline constexpr std::uint64_t kCueStreamMaxBytes = 16'777'216;
inline constexpr std::size_t kSpeechRegistryMax = 360;
inline constexpr std::uint16_t kFirstSpeechIdentity = 87;
inline constexpr std::size_t kSpeechKeyMaxBytes = 63;
inline constexpr std::uint8_t kEffectsCategory = 1;
inline constexpr std::uint8_t kSpeechCategory = 2;
inline constexpr std::size_t kActorVoicesMax = 256;

// The file names of the effect identities 1 to 86 and the speech identities
// 1 to 56; none outside those.
std::optional<std::string_view> effect_file(std::uint32_t identity);
std::optional<std::string_view> speech_file(std::uint32_t identity);
// The effects that may carry the loop bit.
bool looping_effect(std::uint32_t identity);

// The file bytes of one folder index, oldest first.
class CueByteCache {
public:
    struct Entry {
        std::uint64_t indexed_length = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::uint64_t count = 0;
        // The categories (bit 1 << category) whose decoder check these bytes
        // passed: the check reads only the bytes, so it holds for every hit.
        std::uint8_t passed = 0;
        // The format its path names, noted with the first check it passed.
        platform::AudioFormat format = platform::AudioFormat::Wav;
    };

    // The checked input of the file at `path`, read through the cache when
    // the cache is bound to `source`. `effect` (1 to 86; 0 none) names the
    // effect file `path` is: the index entry and the bytes a hit found are
    // then kept for its next hit, until the cache drops or adds bytes.
    [[nodiscard]] std::expected<platform::AudioSource, std::string> validated_input(
        const std::shared_ptr<const assets::NativeDirectory>& source, const assets::AssetPath& path,
        std::uint8_t category, std::uint32_t effect = 0);
    void store(const std::string& key, std::uint64_t indexed_length,
               std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t count);
    void evict(const std::string& key);
    // Empties the cache and binds it to `source`, unless already bound to it.
    void bind(const std::shared_ptr<const assets::NativeDirectory>& source);
    void clear();

    const std::deque<std::string>& order() const { return order_; }
    const std::map<std::string, Entry, std::less<>>& entries() const { return entries_; }
    std::uint64_t total() const { return total_; }
    bool bound_to(const assets::NativeDirectory& source) const;
    // Files read from disk so far (a hit reads none).
    std::uint64_t disk_reads() const { return disk_reads_; }
    // Folder handles held for the hits' checks.
    std::size_t held_folders() const { return held_.size(); }

    // While one lives, the hits of one record of sounds share their folder
    // checks: each hit still checks its own file, but a folder on the way is
    // looked at once for the record. It ends with the record.
    class RecordChecks {
    public:
        explicit RecordChecks(CueByteCache& cache) : cache_(cache) { cache_.record_checks_.emplace(); }
        ~RecordChecks() { cache_.record_checks_.reset(); }
        RecordChecks(const RecordChecks&) = delete;
        RecordChecks& operator=(const RecordChecks&) = delete;

    private:
        CueByteCache& cache_;
    };

private:
    // What an effect's last hit found, valid while `generation` is the cache's.
    struct Known {
        const assets::IndexEntry* file = nullptr;
        Entry* entry = nullptr;
        std::uint64_t generation = 0;
    };
    static constexpr std::size_t kKnownEffects = 86;

    // A hit's check and bytes, or the file read and stored.
    [[nodiscard]] std::expected<platform::AudioSource, std::string> hit_or_read(
        const std::shared_ptr<const assets::NativeDirectory>& source, const assets::AssetPath& path,
        std::uint8_t category, const Known& known);

    std::optional<assets::NativeDirectory::CheckedFolders> record_checks_;
    std::array<Known, kKnownEffects> known_{};
    // Moves on whenever bytes are dropped or added, or the cache is emptied.
    std::uint64_t generation_ = 1;
    // The folders of the bound index that hits were checked through, held
    // until the cache is emptied or bound to another index.
    assets::NativeDirectory::HeldFolders held_;
    std::deque<std::string> order_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::weak_ptr<const assets::NativeDirectory> bound_;
    bool was_bound_ = false;
    std::uint64_t total_ = 0;
    std::uint64_t disk_reads_ = 0;
};

struct SpeechSample {
    std::string key;
    std::uint16_t identity = 0;
};

// A cue's sound, checked and ready for a voice.
struct ResolvedSample {
    platform::AudioSource input;
    std::string path;  // the asset path's text (a user sound's virtual path)
    std::string key;   // its lookup key
    std::uint16_t identity = 0;
    std::uint8_t category = 0;  // 1 Effects, 2 Speech
    bool default_substitute = false;

    // The sample as the original voices take it; its input goes with it.
    platform::OriginalSample original() && { return {std::move(input), identity, category}; }
};

// One environment slot: the crowd's and the nuke anthem's looping parts.
struct EnvironmentSlot {
    std::uint32_t active = 0;
    std::uint32_t handle = 0;
};

// Whose voice a presentation handle carries: an actor, or an entity by its
// two key words.
struct VoiceSource {
    std::uint64_t tag = 0;  // 0 actor, 1 entity
    std::uint64_t entity = 0;
    std::uint64_t word = 0;
    friend bool operator==(const VoiceSource&, const VoiceSource&) = default;
};

// A voice started with a presentation handle, which the cue audio later
// stops, re-levels or replaces.
struct ActorVoice {
    VoiceSource source;
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::uint32_t handle = 0;  // 1 to 32
    bool looping = false;
    bool keyed = false;        // the actor's looping effect or raw cue, which a stop finds
    bool replaceable = false;  // an entity voice of priority 0 or 4
};

// The cue audio of one audio session.
struct CueAudio {
    platform::OriginalAudio voices;
    std::vector<SpeechSample> speech;
    std::vector<ActorVoice> actor_voices;  // at most 256, in start order
    CueByteCache cache;
    std::array<EnvironmentSlot, 4> environment{};
    std::shared_ptr<const bank_library::BankAudioResolver> resolver;
    std::optional<std::uint64_t> last_tick;
    // The match whose records this session accepts; none until the first.
    std::shared_ptr<const hotseat_match::preparation::Binding> binding;

    // The sample of cue word `word`: an effect, or speech from `bank` (empty:
    // the default bank). Unless `named`, an effect's path and key are left
    // empty, for a caller that shows no effect's name.
    [[nodiscard]] std::expected<ResolvedSample, std::string> resolve_sample(
        const std::shared_ptr<const assets::NativeDirectory>& source, std::uint32_t word, bool speech,
        std::string_view bank, bool named = true);
    void bind_source(const std::shared_ptr<const assets::NativeDirectory>& source) { cache.bind(source); }
    // Stops the eight cue slots' voices in the host and empties the voices,
    // the environment slots and the byte cache.
    void reset(platform::AudioHost& host);
};

// Registers `key` (once per session) and gives the sample its identity.
[[nodiscard]] std::expected<ResolvedSample, std::string> register_speech_sample(CueAudio& audio, std::string key,
                                                                                std::string path,
                                                                                std::string lookup_key,
                                                                                platform::AudioSource input);
// Reads the file at `path` through the byte cache and registers it.
[[nodiscard]] std::expected<ResolvedSample, std::string> load_speech_sample(
    CueAudio& audio, const std::shared_ptr<const assets::NativeDirectory>& source, std::string key,
    const assets::AssetPath& path);

}  // namespace kx::client::cue_audio

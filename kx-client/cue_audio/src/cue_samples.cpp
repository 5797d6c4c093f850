// Cue sample resolution: the effect and speech file tables, the session's
// byte cache and its speech registry.
#include "kx/client/cue_audio/cue_samples.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/assets/stream.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::cue_audio {

namespace {

constexpr std::array<std::string_view, 86> kEffectFiles{
    "CrowdPart1.wav",        "CrowdPart2.wav",        "NukePart1.wav",        "NukePart2.wav",
    "NukeAnthem.wav",        "KelboDiePart1.wav",     "KelboDiePart2.wav",    "KelboDiePart3.wav",
    "KelboDiePart4.wav",     "KelboDiePart5.wav",     "Twang1.wav",           "Twang2.wav",
    "Twang3.wav",            "Twang4.wav",            "Twang5.wav",           "Twang6.wav",
    "CowMoo.wav",            "SheepBaa.wav",          "PigeonCoo.wav",        "AirStrike.wav",
    "BlowTorch.wav",         "KelboPop.wav",          "Sizzle.wav",           "SnotPlop.wav",
    "Splash.wav",            "Splish.wav",            "Petrol.wav",           "KelboBurned.wav",
    "SalvationArmy.wav",     "MagicBullet.wav",       "RevivOpring.wav",      "VaseSmash.wav",
    "OldWoman.wav",          "Fuse.wav",              "Teleport.wav",         "Communicator.wav",
    "Explosion1.wav",        "Explosion2.wav",        "Explosion3.wav",       "ThrowPowerup.wav",
    "ThrowRelease.wav",      "RocketPowerup.wav",     "RocketRelease.wav",    "SuperSheepRelease.wav",
    "SuperSheepWhoosh.wav",  "UziFire.wav",           "MinigunFire.wav",      "ShotgunFire.wav",
    "ShotgunReload.wav",     "HandgunFire.wav",       "Ricochet.wav",         "Drill.wav",
    "DrillImpact.wav",       "NinjaRopeFire.wav",     "NinjaRopeImpact.wav",  "MineArm.wav",
    "MineTick.wav",          "MineDud.wav",           "WeaponHoming.wav",     "PauseTick.wav",
    "TimerTick.wav",         "SuddenDeath.wav",       "KamikazeRelease.wav",  "BaseballBatRelease.wav",
    "BaseballBatImpact.wav", "DragonBallRelease.wav", "DragonBallImpact.wav", "FirePunchImpact.wav",
    "HolyDonkey.wav",        "HolyDonkeyImpact.wav",  "HolyGrenade.wav",      "HolyGrenadeImpact.wav",
    "MineImpact.wav",        "KelboImpact.wav",       "CrossImpact.wav",      "CrateImpact.wav",
    "BananaImpact.wav",      "GirderImpact.wav",      "GrenadeImpact.wav",    "KeyClick.wav",
    "KeyErase.wav",          "RevivOelect.wav",       "CursorSelect.wav",     "WarningBeep.wav",
    "TeamDrop.wav",          "TeamBounce.wav"};

// Numbered from 1 like the effects: Amazing.wav is 1 and YoullRegretThat.wav is 56. One list
// serves the named banks and the default one, as resolve_speech puts the bank's folder in front of
// the file name or leaves it out.
constexpr std::array<std::string_view, 56> kSpeechFiles{
    "Amazing.wav",  "Boring.wav",       "Brilliant.wav",    "Bummer.wav",       "Bungee.wav",
    "ByeBye.wav",   "Collect.wav",      "ComeOnThen.wav",   "Coward.wav",       "DragonPunch.wav",
    "Drop.wav",     "Excellent.wav",    "Fatality.wav",     "Fire.wav",         "FireBall.wav",
    "FirstBlood.wav", "Flawless.wav",   "GoAway.wav",       "Grenade.wav",      "Hello.wav",
    "Hmm.wav",      "Hurry.wav",        "IllGetYou.wav",    "Incoming.wav",     "Jump1.wav",
    "Jump2.wav",    "JustYouWait.wav",  "Kamikaze.wav",     "Laugh.wav",        "LeaveMeAlone.wav",
    "Missed.wav",   "Nooo.wav",         "OhDear.wav",       "OiNutter.wav",     "ooff1.wav",
    "ooff2.wav",    "ooff3.wav",        "ow1.wav",          "ow2.wav",          "ow3.wav",
    "Oops.wav",     "Orders.wav",       "Ouch.wav",         "Perfect.wav",      "Revenge.wav",
    "RunAway.wav",  "Stupid.wav",       "TakeCover.wav",    "Traitor.wav",      "Uh-Oh.wav",
    "Victory.wav",  "WatchThis.wav",    "WhatThe.wav",      "Wobble.wav",       "YesSir.wav",
    "YoullRegretThat.wav"};

// Identities from kEffectFiles that may be asked for with the loop bit, such as 21 for
// BlowTorch.wav and 52 for Drill.wav. resolve_effect refuses a looping request for an effect not
// listed here.
constexpr std::array<std::uint32_t, 9> kLoopingEffects{21, 29, 30, 33, 34, 45, 46, 47, 52};
constexpr std::string_view kLengthChanged = "The audio file length changed. Inspect your data folder again.";

// A plain cast with no range check, so the number must already be one of the platform's
// categories.
platform::AudioCategory category_of(std::uint8_t category) { return static_cast<platform::AudioCategory>(category); }

std::string audio_text(platform::AudioError error) { return std::string(platform::audio_error_text(error)); }

// Cached bytes as a reader; every opening of the voice seeks it to the start.
class SharedBytesReader final : public platform::AudioReader {
public:
    // The reader shares ownership of the bytes, so a voice can go on reading them after the cache
    // has evicted the entry they came from.
    explicit SharedBytesReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override {
        // The subtraction can't wrap, because seek and read both keep position_ between 0 and the
        // size. At the end left is 0, and the read returns 0 bytes rather than an error.
        const std::size_t left = bytes_->size() - static_cast<std::size_t>(position_);
        const std::size_t n = std::min(left, buffer.size());
        // Skipped for zero bytes, since an empty vector or span may hand memcpy a null pointer.
        if (n != 0) std::memcpy(buffer.data(), bytes_->data() + position_, n);
        position_ += n;
        return n;
    }
    std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override {
        const auto size = static_cast<std::int64_t>(bytes_->size());
        std::int64_t next = 0;
        switch (target.whence) {
            case assets::SeekFrom::Whence::Start:
                // Compared while still unsigned: a start offset too large for int64 would turn
                // negative in the cast below.
                if (target.start_offset > bytes_->size()) return std::unexpected(std::string("seek past the end"));
                next = static_cast<std::int64_t>(target.start_offset);
                break;
            // End and Current offsets are signed. With 100 bytes, End with -4 lands on 96, and
            // Current with -10 from position 4 gives -6, which the check below refuses.
            case assets::SeekFrom::Whence::End: next = size + target.offset; break;
            case assets::SeekFrom::Whence::Current: next = static_cast<std::int64_t>(position_) + target.offset; break;
        }
        // Landing exactly on the size is allowed and makes the next read return 0. A refused seek
        // leaves position_ where it was.
        if (next < 0 || next > size) return std::unexpected(std::string("seek outside the sample"));
        position_ = static_cast<std::uint64_t>(next);
        return position_;
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::uint64_t position_ = 0;
};

platform::AudioFormat format_of(const assets::AssetPath& path) {
    // A path whose extension names no known format is tried as WAV; the decoder's check then
    // decides whether the bytes are usable.
    return platform::audio_format_from_path(path.text()).value_or(platform::AudioFormat::Wav);
}

platform::AudioSource bytes_source(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                   platform::AudioFormat format) {
    // Taken before the pointer is moved into the reader, after which bytes is null.
    const std::uint64_t length = bytes->size();
    return {std::make_shared<SharedBytesReader>(std::move(bytes)), length, format};
}

std::expected<platform::AudioSource, std::string> checked_bytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                               const assets::AssetPath& path, std::uint8_t category) {
    const std::uint64_t length = bytes->size();
    // The size is settled before any decoding, so empty and oversized samples both end in the same
    // SourceSize text.
    if (length == 0 || length > platform::kLoopSourceMaxBytes) return std::unexpected(audio_text(platform::AudioError::SourceSize));
    auto checked = platform::validate_cue_input(category_of(category), bytes_source(std::move(bytes), format_of(path)));
    if (!checked) return std::unexpected(audio_text(checked.error()));
    // The source handed back is the one the check returned, not the one that went in, and its
    // format is what hit_bytes and hit_or_read record.
    return std::move(*checked);
}

// The bytes of a hit, put through the decoder's check once per category:
// the check reads nothing but these same bytes, so what it found holds for
// every later hit. Each hit has a reader of its own over the shared bytes,
// which only its voice reads.
std::expected<platform::AudioSource, std::string> hit_bytes(CueByteCache::Entry& entry, const assets::AssetPath& path,
                                                            std::uint8_t category) {
    // One bit per category: category 3 uses bit value 8. The mask keeps the shift inside the eight
    // bits of passed, so categories that differ by 8 would share a bit.
    const auto bit = static_cast<std::uint8_t>(1u << (category & 7u));
    // Skips the decoder but still builds a fresh source, with a new reader at position 0, so two
    // voices playing one sample don't move each other's position.
    if ((entry.passed & bit) != 0) return bytes_source(entry.bytes, entry.format);
    auto checked = checked_bytes(entry.bytes, path, category);
    // A failed check isn't remembered, so the next hit in this category runs it again. The format
    // found is kept because the short path above no longer goes through the check.
    if (checked) {
        entry.passed |= bit;
        entry.format = checked->format;
    }
    return checked;
}

// The stream's bytes, which must be as many as the index says.
std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string> read_whole(assets::AssetStream& stream) {
    // The buffer is sized once from the stream's length. An empty stream gives an empty vector
    // here, which checked_bytes later refuses.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(stream.length()));
    std::size_t filled = 0;
    // A read may return fewer bytes than asked, so it repeats on the unfilled tail: for 100 bytes,
    // reads of 60 and 40 end the loop. A read of 0 means the file ended early, and the comparison
    // below reports that.
    while (filled < bytes->size()) {
        auto n = stream.read(std::span(*bytes).subspan(filled));
        if (!n) return std::unexpected(to_string(n.error()));
        if (*n == 0) break;
        filled += *n;
    }
    if (filled != stream.length()) return std::unexpected(std::string(kLengthChanged));
    // One more byte is asked for to notice a file that grew: all expected bytes may have arrived
    // while more follow. Only a read of 0 here proves that the length still holds.
    std::uint8_t extra = 0;
    auto more = stream.read(std::span(&extra, 1));
    if (!more) return std::unexpected(to_string(more.error()));
    if (*more != 0) return std::unexpected(std::string(kLengthChanged));
    return bytes;
}

std::string hex(std::uint32_t word) { return fmt::format("{:#x}", word); }

// A user bank's replacement: the sample, a failure, or none.
std::expected<std::optional<ResolvedSample>, std::string> replacement(const CueAudio& audio,
                                                                      const assets::NativeDirectory& source,
                                                                      std::uint8_t category, std::string_view bank,
                                                                      std::string_view file) {
    // The empty optional means "no replacement, use the data folder", while an error stops the
    // caller. With no resolver nothing can be replaced.
    if (!audio.resolver) return std::nullopt;
    auto answer = audio.resolver->resolve(source, category, bank, file);
    // A bank that has a replacement but can't deliver it is an error, so the original sound
    // doesn't quietly take its place.
    if (auto* failed = std::get_if<bank_library::ResolveFailed>(&answer)) return std::unexpected(failed->message);
    auto* sound = std::get_if<bank_library::ResolvedSound>(&answer);
    if (sound == nullptr) return std::nullopt;
    // Replacements go through the same check as original files. They bypass the byte cache, so the
    // resolver and the check run again for each cue.
    auto checked = platform::validate_cue_input(category_of(category), std::move(sound->source));
    if (!checked) return std::unexpected(audio_text(checked.error()));
    // The identity is left unset: effects fill it in from the cue word, while speech takes just
    // the path, key and input and gets its identity from the registry.
    ResolvedSample sample;
    sample.input = std::move(*checked);
    sample.path = sound->path.text();
    sample.key = sound->path.key();
    sample.category = category;
    return sample;
}

// The asset path of effect `identity` (1 to 86), parsed once for the
// program: every effect cue names one of these few files.
const std::expected<assets::AssetPath, assets::AssetError>& effect_path(std::uint32_t identity) {
    // Initialised on the first call, which the language makes thread-safe, and not changed
    // afterwards, so the returned references stay valid. A parse failure is stored in its slot and
    // reported when that effect is asked for.
    static const auto paths = [] {
        std::vector<std::expected<assets::AssetPath, assets::AssetError>> parsed;
        parsed.reserve(kEffectFiles.size());
        for (const std::string_view file : kEffectFiles)
            parsed.push_back(assets::AssetPath::parse(fmt::format("Data/Wav/Effects/{}", file)));
        return parsed;
    }();
    // There is no range check: 0 would wrap to a huge index. resolve_effect calls effect_file
    // first, which turns away everything outside 1 to 86.
    return paths[identity - 1];
}

std::expected<ResolvedSample, std::string> resolve_effect(CueAudio& audio,
                                                          const std::shared_ptr<const assets::NativeDirectory>& source,
                                                          std::uint32_t word, std::string_view bank, bool named) {
    // The low 16 bits are the effect number and the bits above them are flags, so the word 0x15
    // names effect 21.
    const std::uint32_t identity = word & 0xFFFFu;
    const bool loop = (word & platform::kLoopBit) != 0;
    const auto file = effect_file(identity);
    // Any bit from 17 up makes the word unsupported: 0x20053 shifted right by 17 is 1, so that
    // form is refused here although the environment table accepts it. The loop bit is accepted
    // just for effects listed as looping.
    if ((word >> 17) != 0 || !file || (loop && !looping_effect(identity)))
        return std::unexpected(fmt::format("Unsupported original effect cue {}.", hex(word)));
    const auto& path = effect_path(identity);
    if (!path) return std::unexpected(to_string(path.error()));
    ResolvedSample sample;
    if (auto replaced = replacement(audio, *source, kEffectsCategory, bank, *file); !replaced)
        return std::unexpected(std::move(replaced.error()));
    else if (*replaced)
        sample = std::move(**replaced);
    else {
        // The identity goes along so that the cache can use its per-effect record instead of a
        // lookup by path. Path and identity must belong together, as they do here.
        auto input = audio.cache.validated_input(source, *path, kEffectsCategory, identity);
        if (!input) return std::unexpected(std::move(input.error()));
        sample.input = std::move(*input);
        // The two strings are copied when the caller wants them. A replacement carries its path
        // and key whatever named says.
        if (named) {
            sample.path = path->text();
            sample.key = path->key();
        }
    }
    // Set after both branches because a replacement overwrites the whole sample, its unset
    // identity included.
    sample.identity = static_cast<std::uint16_t>(identity);
    sample.category = kEffectsCategory;
    return sample;
}

// The named bank's sample; its failure text for the default bank to follow.
std::expected<ResolvedSample, std::string> resolve_bank_speech(
    CueAudio& audio, const std::shared_ptr<const assets::NativeDirectory>& source, std::string_view bank,
    std::string_view file) {
    // The registry key of a named bank is the bank, two backslashes and the file, while the
    // default bank uses the bare file name. The same phrase from two banks therefore gets two
    // identities. A replacement and the original file share one key and so one identity.
    const std::string key = fmt::format("{}\\\\{}", bank, file);
    auto path = assets::AssetPath::parse(fmt::format("Data/Wav/Speech/{}/{}", bank, file));
    // Parsed before the replacement is asked for, so a bank and file that form no valid path fail
    // even where a replacement might exist.
    if (!path) return std::unexpected(to_string(path.error()));
    if (auto replaced = replacement(audio, *source, kSpeechCategory, bank, file); !replaced)
        return std::unexpected(std::move(replaced.error()));
    else if (*replaced)
        return register_speech_sample(audio, key, std::move((*replaced)->path), std::move((*replaced)->key),
                                      std::move((*replaced)->input));
    return load_speech_sample(audio, source, key, *path);
}

std::expected<ResolvedSample, std::string> resolve_speech(CueAudio& audio,
                                                          const std::shared_ptr<const assets::NativeDirectory>& source,
                                                          std::uint32_t word, std::string_view bank) {
    // Speech words have no flag bits: the whole word is the number, so anything above 56 is
    // unsupported.
    const auto file = speech_file(word);
    if (!file) return std::unexpected(fmt::format("Unsupported original speech cue {}.", hex(word)));
    // Holds the named bank's failure while the default bank is tried, so that both reasons can be
    // reported if that fails too.
    std::optional<std::string> earlier;
    if (!bank.empty()) {
        // A bank that is not one folder name is refused outright.
        auto bank_path = assets::AssetPath::parse(bank);
        // An invalid bank name returns at once without trying the default bank, unlike a valid
        // bank that lacks the file.
        if (!bank_path) return std::unexpected(to_string(bank_path.error()));
        if (bank_path->text().find('/') != std::string::npos)
            return std::unexpected(std::string("Choose one speech bank folder."));
        auto named = resolve_bank_speech(audio, source, bank, *file);
        if (named) return named;
        earlier = std::move(named.error());
    }
    auto path = assets::AssetPath::parse(fmt::format("Data/Wav/Speech/{}", *file));
    if (!path) return std::unexpected(to_string(path.error()));
    // The default bank is read straight from the data folder; the resolver isn't asked for a
    // replacement on this path.
    auto fallback = load_speech_sample(audio, source, std::string(*file), *path);
    if (fallback) {
        // Tells the caller that a bank was chosen but the default voice is what will be heard.
        // With no bank chosen the default is no substitute.
        fallback->default_substitute = !bank.empty();
        return fallback;
    }
    if (earlier) return std::unexpected(fmt::format("Selected bank: {}; default bank: {}", *earlier, fallback.error()));
    return fallback;
}

}  // namespace

std::optional<std::string_view> effect_file(std::uint32_t identity) {
    // Zero is refused before the subtraction below, and 86 is the last valid number, at index 85.
    // resolve_effect relies on this check to guard effect_path.
    if (identity == 0 || identity > kEffectFiles.size()) return std::nullopt;
    return kEffectFiles[identity - 1];
}

std::optional<std::string_view> speech_file(std::uint32_t identity) {
    if (identity == 0 || identity > kSpeechFiles.size()) return std::nullopt;
    return kSpeechFiles[identity - 1];
}

bool looping_effect(std::uint32_t identity) {
    return std::find(kLoopingEffects.begin(), kLoopingEffects.end(), identity) != kLoopingEffects.end();
}

bool CueByteCache::bound_to(const assets::NativeDirectory& source) const {
    // Locking first means that a dead folder can't match: without it, a new folder allocated at
    // the old address would look like the bound one.
    const auto bound = bound_.lock();
    return bound && bound.get() == &source;
}

void CueByteCache::clear() {
    // A new generation makes every record in known_ stale at once. Those records hold pointers
    // into entries_, so each change to the map has to bump it.
    ++generation_;
    entries_.clear();
    order_.clear();
    total_ = 0;
    held_.clear();
}

void CueByteCache::bind(const std::shared_ptr<const assets::NativeDirectory>& source) {
    // Binding the same live folder again keeps the cached bytes. Another folder, or null, empties
    // the cache, since the keys are paths that could mean different files elsewhere.
    if (source && bound_to(*source)) return;
    clear();
    bound_ = source;
    // Kept apart because an empty weak_ptr also counts as expired; this flag tells a folder that
    // went away from one that was never bound.
    was_bound_ = source != nullptr;
}

void CueByteCache::evict(const std::string& key) {
    ++generation_;
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        // Clamped so that the total can't wrap below zero, which would make the cache look full.
        total_ -= std::min(total_, found->second.count);
        entries_.erase(found);
    }
    std::erase(order_, key);
}

void CueByteCache::store(const std::string& key, std::uint64_t indexed_length,
                         std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t count) {
    // Returns before the eviction, so bytes too large to cache leave any older entry of that key
    // in place. hit_or_read has to look whether the entry was stored.
    if (count > kCueCacheMaxBytes) return;
    evict(key);
    // The entry stored longest ago goes first; a hit doesn't move its key in order_. If the limit
    // were 100, with 90 held and 20 arriving, evicting a 15-byte entry leaves 75, and 95 fits.
    while (total_ + count > kCueCacheMaxBytes) {
        // Without keys left to evict the loop could never end, so the map and total are reset to a
        // consistent empty state.
        if (order_.empty()) {
            entries_.clear();
            total_ = 0;
            break;
        }
        // A copy, because evict erases from order_ and a reference to its front element would not
        // survive that.
        const std::string oldest = order_.front();
        evict(oldest);
    }
    ++generation_;
    total_ += count;
    order_.push_back(key);
    entries_.insert_or_assign(key, Entry{indexed_length, std::move(bytes), count});
}

std::expected<platform::AudioSource, std::string> CueByteCache::validated_input(
    const std::shared_ptr<const assets::NativeDirectory>& source, const assets::AssetPath& path,
    std::uint8_t category, std::uint32_t effect) {
    // The bound index is `source` itself when both share its ownership; a
    // live `source` then keeps it alive.
    if (!source || bound_.owner_before(source) || source.owner_before(bound_)) {
        // A folder index dropped since it was bound empties the cache; another
        // one is read past it.
        if (was_bound_ && bound_.expired()) {
            clear();
            was_bound_ = false;
        }
        auto stream = source->open_stream(path.text(), kCueStreamMaxBytes);
        if (!stream) return std::unexpected(to_string(stream.error()));
        ++disk_reads_;
        // Read before the stream is moved into its reader below.
        const std::uint64_t length = stream->length();
        if (length == 0 || length > platform::kLoopSourceMaxBytes)
            return std::unexpected(audio_text(platform::AudioError::SourceSize));
        platform::AudioSource input{std::make_shared<platform::StreamReader>(std::move(*stream)), length,
                                    format_of(path)};
        auto checked = platform::validate_cue_input(category_of(category), std::move(input));
        if (!checked) return std::unexpected(audio_text(checked.error()));
        return std::move(*checked);
    }
    Known looked_up;
    // Effects 1 to kKnownEffects have a lasting record; other calls use the local one, gone when
    // the call returns. The record is found by number alone, so a wrong path would be answered
    // with another effect's file.
    Known& known = effect >= 1 && effect <= kKnownEffects ? known_[effect - 1] : looked_up;
    // While nothing was stored, evicted or cleared, the remembered file information and entry
    // pointer still hold, and a repeated effect skips both lookups. A failed lookup isn't
    // recorded.
    if (known.generation != generation_) {
        auto info = source->info(path);
        if (!info) return std::unexpected(to_string(info.error()));
        const auto hit = entries_.find(path.key());
        // A null entry is remembered too, meaning that the bytes aren't cached. Storing them
        // raises the generation and so forces a new lookup next time.
        known = Known{*info, hit == entries_.end() ? nullptr : &hit->second, generation_};
    }
    return hit_or_read(source, path, category, known);
}

std::expected<platform::AudioSource, std::string> CueByteCache::hit_or_read(
    const std::shared_ptr<const assets::NativeDirectory>& source, const assets::AssetPath& path,
    std::uint8_t category, const Known& known) {
    const std::uint64_t indexed = known.file->length;
    // Cached bytes count as a hit when the index still gives the length they were stored under;
    // otherwise the file is read again and the entry replaced.
    if (known.entry != nullptr && known.entry->indexed_length == indexed) {
        // A hit is still validated against the folder. On failure the entry goes and this call
        // returns the error; a later cue reads the file anew. After evict, known.entry points at
        // nothing and must not be used.
        if (auto valid = source->validate(*known.file, path, record_checks_ ? &*record_checks_ : nullptr, held_);
            !valid) {
            evict(path.key());
            return std::unexpected(to_string(valid.error()));
        }
        return hit_bytes(*known.entry, path, category);
    }
    auto stream = source->open_stream(path.text(), kCueStreamMaxBytes);
    if (!stream) return std::unexpected(to_string(stream.error()));
    ++disk_reads_;
    auto bytes = read_whole(*stream);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // Checked before storing, so bytes the decoder refuses don't enter the cache and are read
    // again next time.
    auto checked = checked_bytes(*bytes, path, category);
    if (!checked) return checked;
    // Taken first because function arguments have no fixed order of evaluation, and the pointer is
    // moved in the same call.
    const std::uint64_t count = (*bytes)->size();
    store(path.key(), indexed, std::move(*bytes), count);
    // Looked up again since store may have declined the bytes. The check just made counts as this
    // category's first pass, so the next hit goes straight to bytes_source.
    if (const auto stored = entries_.find(path.key()); stored != entries_.end()) {
        stored->second.passed = static_cast<std::uint8_t>(1u << (category & 7u));
        stored->second.format = checked->format;
    }
    return checked;
}

std::expected<ResolvedSample, std::string> register_speech_sample(CueAudio& audio, std::string key, std::string path,
                                                                  std::string lookup_key,
                                                                  platform::AudioSource input) {
    // The limit applies to the encoded bytes, not to the characters of the source string. With the
    // 19 letters of YoullRegretThat.wav and two backslashes, 42 bytes are left for the bank name.
    auto encoded = formats::encode_windows1252(key);
    if (!encoded) return std::unexpected(to_string(encoded.error()));
    if (encoded->size() > kSpeechKeyMaxBytes)
        return std::unexpected(std::string("Speech key exceeds its supported 63-byte profile."));
    std::uint16_t identity = 0;
    const auto known = std::find_if(audio.speech.begin(), audio.speech.end(),
                                    [&](const SpeechSample& s) { return s.key == key; });
    // A key seen before keeps its identity, even when the registry is full; the capacity limits
    // new keys alone.
    if (known != audio.speech.end()) {
        identity = known->identity;
    } else {
        if (audio.speech.size() >= kSpeechRegistryMax)
            return std::unexpected(std::string("Speech registration capacity exceeded."));
        // Nothing here removes entries, so first identity plus current size is unique: the first
        // key gets kFirstSpeechIdentity itself, the second one more. Removing an entry would hand
        // out a number twice.
        identity = static_cast<std::uint16_t>(kFirstSpeechIdentity + audio.speech.size());
        audio.speech.push_back(SpeechSample{std::move(key), identity});
    }
    ResolvedSample sample;
    sample.input = std::move(input);
    sample.path = std::move(path);
    sample.key = std::move(lookup_key);
    sample.identity = identity;
    sample.category = kSpeechCategory;
    return sample;
}

std::expected<ResolvedSample, std::string> load_speech_sample(
    CueAudio& audio, const std::shared_ptr<const assets::NativeDirectory>& source, std::string key,
    const assets::AssetPath& path) {
    // The input comes first, so a file that can't be read or decoded takes up no place in the
    // registry.
    auto input = audio.cache.validated_input(source, path, kSpeechCategory);
    if (!input) return std::unexpected(std::move(input.error()));
    return register_speech_sample(audio, std::move(key), path.text(), path.key(), std::move(*input));
}

std::expected<ResolvedSample, std::string> CueAudio::resolve_sample(
    const std::shared_ptr<const assets::NativeDirectory>& source, std::uint32_t word, bool speech,
    std::string_view bank, bool named) {
    // The helpers below dereference source without asking again, so null stops here. named has no
    // effect on speech, which fills in its path and key regardless.
    if (!source) return std::unexpected(std::string("Choose an original data folder."));
    if (speech) return resolve_speech(*this, source, word, bank);
    return resolve_effect(*this, source, word, bank, named);
}

}  // namespace kx::client::cue_audio

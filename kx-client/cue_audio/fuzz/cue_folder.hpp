// The game-data folders of the cue audio target. An input is three choice
// bytes and a sound file's bytes:
//   byte 0  bits 0-1: an effect cue, a speech cue of the default bank, a
//                     speech cue of a named bank, or a music or user file;
//           bit 2:    the default bank holds the speech file too;
//           bit 3:    the named bank lacks the file;
//           bit 4:    the effect cue carries the loop bit;
//           bit 5:    the byte cache is bound to the folder first;
//   byte 1  the cue's identity (an index into the effect or speech table);
//   byte 2  a user file's extension (low two bits: wav, ogg, flac, mp3) and
//           its channel (bits 2-3: music, effects, speech);
// and the rest is the file. The seed program and the target both take the
// layout from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::client::cue_audio::fuzz_folder {

enum class Mode : std::uint8_t { Effect, DefaultSpeech, BankSpeech, UserFile };

inline constexpr std::string_view kBank = "Fuzz Bank";
inline constexpr std::string_view kUserStem = "music/Track03";
inline constexpr std::string_view kExtensions[] = {".wav", ".ogg", ".flac", ".mp3"};

struct Choice {
    Mode mode = Mode::Effect;
    bool default_too = false;
    bool bank_lacks = false;
    bool loop = false;
    bool bound = false;
    std::uint8_t identity = 0;
    std::uint8_t extension = 0;  // into kExtensions
    std::uint8_t channel = 0;    // 0 music, 1 effects, 2 speech
};

inline std::optional<Choice> parse(std::span<const std::uint8_t> in) {
    if (in.size() < 3) return std::nullopt;
    Choice c;
    c.mode = static_cast<Mode>(in[0] & 3);
    c.default_too = (in[0] & 4) != 0;
    c.bank_lacks = (in[0] & 8) != 0;
    c.loop = (in[0] & 16) != 0;
    c.bound = (in[0] & 32) != 0;
    c.identity = in[1];
    c.extension = in[2] & 3;
    c.channel = static_cast<std::uint8_t>(((in[2] >> 2) & 3) % 3);
    return c;
}

inline std::vector<std::uint8_t> encode(const Choice& c, std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> out{
        static_cast<std::uint8_t>(static_cast<unsigned>(c.mode) | (c.default_too ? 4u : 0u) | (c.bank_lacks ? 8u : 0u) |
                                  (c.loop ? 16u : 0u) | (c.bound ? 32u : 0u)),
        c.identity, static_cast<std::uint8_t>(c.extension | (c.channel << 2))};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

// The folders of each kind of input: only those its file goes into, since
// indexing the folder is a third of an execution.
inline constexpr std::array<std::array<std::string_view, 4>, 4> kFolders{{
    {"Data", "Data/Wav", "Data/Wav/Effects", ""},
    {"Data", "Data/Wav", "Data/Wav/Speech", ""},
    {"Data", "Data/Wav", "Data/Wav/Speech", "Data/Wav/Speech/Fuzz Bank"},
    {"music", "", "", ""},
}};

// Private data folders, one per kind of input, in memory-backed storage where
// there is one (else under the temporary folder), removed when the target
// ends. Their folders stay from one input to the next; only the files
// change, which keeps the file system's share of an execution small: a file
// the last input wrote too is written over, and only the files it wrote and
// this one does not are removed.
class Scratch {
public:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = ::access("/dev/shm", W_OK) == 0  ? "/dev/shm"
                                 : tmp != nullptr && *tmp != '\0' ? tmp
                                                                  : "/tmp";
        std::string pattern = base + "/kx-fuzz-cue-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        base_ = pattern;
        for (std::size_t mode = 0; mode < kFolders.size(); ++mode) {
            roots_[mode] = base_ / std::to_string(mode);
            if (::mkdir(roots_[mode].c_str(), 0700) != 0) usable_ = false;
            for (std::string_view folder : kFolders[mode])
                if (!folder.empty() && ::mkdir((roots_[mode] / folder).c_str(), 0700) != 0) usable_ = false;
        }
    }
    ~Scratch() {
        std::error_code ignored;
        if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The data folder of the input's kind, to be given this input's files
    // by `put` and then left by `settle` without the last input's others;
    // none when the scratch folder is unusable.
    std::optional<std::filesystem::path> fresh(Mode mode) {
        if (base_.empty() || !usable_) return std::nullopt;
        stale_.insert(stale_.end(), written_.begin(), written_.end());
        written_.clear();
        root_ = roots_[static_cast<std::size_t>(mode)];
        return root_;
    }

    // Removes the files of the last input that this one did not write.
    void settle() {
        for (const std::filesystem::path& file : stale_) ::unlink(file.c_str());
        stale_.clear();
    }

    // Writes `bytes` at the relative `path`, in one of the folders.
    bool put(std::string_view path, std::span<const std::uint8_t> bytes) {
        written_.push_back(root_ / path);
        std::erase(stale_, written_.back());
        const int fd = ::open(written_.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return done == bytes.size();
    }

private:
    std::filesystem::path base_;
    std::array<std::filesystem::path, kFolders.size()> roots_;
    std::filesystem::path root_;
    bool usable_ = true;
    std::vector<std::filesystem::path> written_;
    std::vector<std::filesystem::path> stale_;  // the last input's files, until settled
};

}  // namespace kx::client::cue_audio::fuzz_folder

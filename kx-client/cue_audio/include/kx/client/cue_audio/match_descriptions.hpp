// The description drain of the match audio pump: each tick's committed
// description record of the running match becomes notices and caption
// lines in the match's description log, for players who cannot hear it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::client::hotseat_match::runtime {
struct MatchDescriptionCommit;
}
namespace kx::client::match_ui {
struct CommittedDescriptionLog;
}

namespace kx::client::cue_audio {

// The file name of an original sample: effect identity 1 to 86 under
// "Data/Wav/Effects/", or speech identity 1 to 56 inside a speech bank.
std::optional<std::string_view> sample_file_name(bool speech, std::uint32_t identity);

// A sample's file name as a caption reads it: a final ".wav" (exactly so)
// dropped, and a space before an ASCII capital or digit that follows an
// ASCII small letter ("CrowdPart1.wav" reads "Crowd Part 1").
std::string sample_caption_name(std::string_view file);

// One record into the log. A record of another session or game-data
// folder (`data` is the current folder's identity, 0 without one), or
// not after the last accepted tick, changes nothing.
void describe_commit(std::uint64_t session, match_ui::CommittedDescriptionLog& log, std::uint64_t data,
                     const hotseat_match::runtime::MatchDescriptionCommit& commit);

}  // namespace kx::client::cue_audio

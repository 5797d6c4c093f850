// Which original missions the player has opened: the progress value, the
// mission number it is made of, and its 112-byte record
// "missions-v1.kxprogress" with a SHA-256 over its first 80 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx::client::source {

inline constexpr std::string_view kProgressFileName = "missions-v1.kxprogress";
inline constexpr std::size_t kProgressRecordBytes = 112;
inline constexpr std::uint8_t kMissionCount = 45;

// An original mission's number, 1 through 45.
class MissionId {
public:
    [[nodiscard]] static std::expected<MissionId, std::string> make(std::uint32_t number);
    std::uint8_t number() const { return number_; }
    friend bool operator==(const MissionId&, const MissionId&) = default;

private:
    explicit MissionId(std::uint8_t number) : number_(number) {}
    std::uint8_t number_ = 1;
};

struct MissionReceipt {
    MissionId mission;
    std::array<std::uint8_t, 48> body{};
    friend bool operator==(const MissionReceipt&, const MissionReceipt&) = default;
};

struct MissionProgress {
    std::uint64_t unlocked = 0;  // bit n - 1 stands for mission n
    std::uint64_t generation = 0;
    MissionId next_mission = first_mission();
    std::optional<MissionReceipt> receipt;

    static MissionId first_mission() { return MissionId::make(1).value(); }
    [[nodiscard]] static std::expected<MissionProgress, std::string> decode(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, kProgressRecordBytes> encode() const;
    friend bool operator==(const MissionProgress&, const MissionProgress&) = default;
};

}  // namespace kx::client::source

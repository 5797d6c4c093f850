// Little-endian fields read in order from the body of a saved terrain record
// or family file; every read is checked against what is left, and a failed
// read consumes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kx/base/bytes.hpp"

namespace kx::client::terrain_editor::detail {

class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> body, std::size_t pos = 0) : body_(body), pos_(pos) {}
    bool take(std::size_t n, std::span<const std::uint8_t>& out) {
        if (body_.size() - pos_ < n) return false;
        out = body_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool u8(std::uint8_t& v) {
        std::span<const std::uint8_t> s;
        if (!take(1, s)) return false;
        v = s[0];
        return true;
    }
    bool u16(std::uint16_t& v) {
        std::span<const std::uint8_t> s;
        if (!take(2, s)) return false;
        v = base::load_u16le(s.data());
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::span<const std::uint8_t> s;
        if (!take(4, s)) return false;
        v = base::load_u32le(s.data());
        return true;
    }
    // A text of at most 255 bytes after its one-byte length.
    bool text(std::string& out) {
        std::uint8_t n = 0;
        std::span<const std::uint8_t> s;
        if (!u8(n) || !take(n, s)) return false;
        out.assign(reinterpret_cast<const char*>(s.data()), s.size());
        return true;
    }
    bool at_end() const { return pos_ == body_.size(); }

private:
    std::span<const std::uint8_t> body_;
    std::size_t pos_ = 0;
};

}  // namespace kx::client::terrain_editor::detail

// Writers of legacy terrain records and start terrain libraries.
#include "kx/testkit/legacy_terrain.hpp"

#include <stdexcept>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

using kx::base::put_bytes;
using kx::base::put_u16le;
using kx::base::put_u32le;
using kx::base::put_u8;

std::vector<std::uint8_t> write_rle_thumbnail(const std::vector<RleRun>& runs) {
    std::vector<std::uint8_t> stream;
    for (const RleRun& run : runs) {
        if (run.fill) {
            put_u8(stream, static_cast<std::uint8_t>(0x80 | run.count));
            put_u8(stream, run.values.empty() ? 0 : run.values[0]);
        } else {
            put_u8(stream, run.count);
            put_bytes(stream, run.values);
        }
    }
    std::vector<std::uint8_t> out;
    put_u32le(out, static_cast<std::uint32_t>(stream.size()));
    put_u32le(out, 1160);
    put_bytes(out, stream);
    return out;
}

std::vector<std::uint8_t> write_uniform_thumbnail(std::uint8_t value) {
    return write_rle_thumbnail(std::vector<RleRun>(10, RleRun{true, 116, {value}}));
}

std::vector<std::uint8_t> write_legacy_terrain(const LegacyTerrainFields& fields) {
    std::vector<std::uint8_t> out;
    put_u8(out, fields.modes[0]);
    put_u8(out, fields.modes[1]);
    for (std::uint32_t w : fields.generator_words) put_u32le(out, w);
    auto put_name = [&out](const std::string& name) {
        if (name.size() > 255) throw std::invalid_argument("terrain name longer than a length byte");
        put_u8(out, static_cast<std::uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    };
    for (std::size_t i = 0; i < 3; ++i) put_name(fields.names[i]);
    put_u8(out, fields.graphic_flag);
    for (std::size_t i = 3; i < 5; ++i) put_name(fields.names[i]);
    if (fields.graphic_flag == 1) {
        put_u16le(out, fields.mask_width);
        put_u16le(out, fields.mask_height);
        if (fields.mask.empty()) {
            out.insert(out.end(), 167040, fields.mask_fill);
        } else {
            put_bytes(out, fields.mask);
        }
    } else if (fields.graphic_flag == 0) {
        const std::vector<std::uint8_t> block =
            fields.thumbnail.empty() ? write_uniform_thumbnail(0) : fields.thumbnail;
        put_u32le(out, static_cast<std::uint32_t>(block.size()));
        put_bytes(out, block);
    }
    return out;
}

std::vector<std::uint8_t> write_start_terrain_library(const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::uint8_t> out;
    put_u16le(out, 340);
    put_u32le(out, 0);
    for (const auto& r : records) put_bytes(out, r);
    kx::base::store_u32le(out.data() + 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

}  // namespace kx::testkit

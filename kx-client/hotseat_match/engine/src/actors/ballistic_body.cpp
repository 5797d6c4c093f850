// The body's words in record order.
#include "kx/client/hotseat_match/engine/actors/ballistic_body.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Same-width casts between signed and unsigned keep all 32 bits, so a negative field survives the
// round trip: -1 becomes 0xFFFFFFFF and s turns it back into -1.
std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t s(std::uint32_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

// The position in this list is the format: from_words reads the same fields back by fixed index,
// so a field added, dropped or moved here has to change there and in kWords too. The last word,
// index 41, packs four byte fields with enabled lowest and notice highest; enabled = 1 and removed
// = 1 alone give 0x00010001. Each byte is widened to 32 bits before its shift, so notice can reach
// the top bit.
std::array<std::uint32_t, BallisticBody::kWords> BallisticBody::to_words() const {
    return {u(contact.present),
            u(contact.edge_mask),
            u(contact.reverse_percent),
            u(contact.remaining),
            u(profile.velocity),
            u(profile.wind),
            u(profile.random),
            u(profile.gravity),
            u(profile.bounce),
            u(profile.friction),
            profile.collision_mask,
            profile.impact_mask,
            u(profile.primary_fuse),
            u(profile.secondary_fuse),
            profile.late_notice,
            u(x),
            u(y),
            u(vx),
            u(vy),
            mask,
            u(motion.vx),
            u(motion.vy),
            u(motion.a0),
            u(motion.a4),
            u(motion.a8),
            u(motion.b4),
            u(motion.b8),
            u(motion.bc),
            u(motion.direction),
            u(fuse1),
            u(fuse2),
            u(angular_velocity),
            u(angular_phase),
            u(force),
            u(sleeping),
            u(held90),
            u(guard_ec),
            u(impulse94),
            u(wet),
            u(impact_vx),
            u(impact_vy),
            std::uint32_t{enabled} | std::uint32_t{detonating} << 8 | std::uint32_t{removed} << 16 |
                std::uint32_t{notice} << 24};
}

// The braced lists for contact, profile and motion fill members in declaration order, so
// reordering those structs silently changes which word lands in which field.
BallisticBody BallisticBody::from_words(std::span<const std::uint32_t, kWords> w) {
    BallisticBody b;
    b.contact = {s(w[0]), s(w[1]), s(w[2]), s(w[3])};
    b.profile = {s(w[4]),
                 s(w[5]),
                 s(w[6]),
                 s(w[7]),
                 s(w[8]),
                 s(w[9]),
                 w[10],
                 w[11],
                 s(w[12]),
                 s(w[13]),
                 static_cast<std::uint8_t>(w[14])};
    b.x = s(w[15]);
    b.y = s(w[16]);
    b.vx = s(w[17]);
    b.vy = s(w[18]);
    b.mask = w[19];
    b.motion = {s(w[20]), s(w[21]), s(w[22]), s(w[23]), s(w[24]), s(w[25]), s(w[26]), s(w[27]), s(w[28])};
    b.fuse1 = s(w[29]);
    b.fuse2 = s(w[30]);
    b.angular_velocity = s(w[31]);
    b.angular_phase = s(w[32]);
    b.force = s(w[33]);
    b.sleeping = s(w[34]);
    b.held90 = s(w[35]);
    b.guard_ec = s(w[36]);
    b.impulse94 = s(w[37]);
    b.wet = s(w[38]);
    b.impact_vx = s(w[39]);
    b.impact_vy = s(w[40]);
    // Each cast keeps only the low byte after the shift, which undoes the packing in to_words:
    // 0x00010001 gives enabled 1, detonating 0, removed 1, notice 0.
    b.enabled = static_cast<std::uint8_t>(w[41]);
    b.detonating = static_cast<std::uint8_t>(w[41] >> 8);
    b.removed = static_cast<std::uint8_t>(w[41] >> 16);
    b.notice = static_cast<std::uint8_t>(w[41] >> 24);
    return b;
}

}  // namespace kx::client::hotseat_match::engine

/*
 * Pins the movement block: a fixed header, then one entry for each of 48 actor slots, either a
 * lone zero word or a full encoded control. The tables start cleared and take copies of one
 * occupied control from the sample match. project() runs them through an encoder that a test can
 * replace, which lets the last test alter single bytes and expect an error instead of shifted
 * names. Output with and without recorded names must be the same bytes.
 */
#include "kx/client/hotseat_match/replay/movement_block.hpp"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "kx/sim/prepared_control.hpp"

#include "sample_match.hpp"

namespace kx::client::hotseat_match::replay {
namespace {

using kx::replay::ProjectionWriter;
using testing::field_after;
using testing::find_field;
using testing::value_of;

// The table is cleared after construction because the tests count on every slot being empty until
// they fill it.
std::unique_ptr<sim::ActorTable> empty_table() {
    auto table = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*table);
    return table;
}

// A table with the sample's occupied kelbo controls in slots `bound_slot`
// (its health record present) and `unbound_slot` (without one).
std::unique_ptr<sim::ActorTable> table_with(std::size_t bound_slot, std::size_t unbound_slot) {
    // The sample is static, so it is built once and shared by all calls. Its controls are copied
    // out and it is never edited.
    static const testing::SampleMatch sample;
    EXPECT_TRUE(sample.ready()) << sample.error;
    auto table = empty_table();
    const sim::PreparedControl* occupied = nullptr;
    // Bit 0 of binding_present marks a health record. The loop does not stop at the first hit, so
    // the last matching slot is used.
    for (const sim::PreparedControl& c : sample.core->actors->slots)
        if (!c.empty() && (c.binding_present & 1u) != 0) occupied = &c;
    EXPECT_NE(occupied, nullptr) << "the sample places kelbos with health";
    // With nothing to copy, the cleared table is returned so that the null pointer is not
    // dereferenced; the failure is already recorded.
    if (occupied == nullptr) return table;
    table->slots[bound_slot] = *occupied;
    table->slots[unbound_slot] = *occupied;
    // Only the flag is cleared and the copied health record stays in memory, so the encoding must
    // go by the flag. The two slots have to differ, or this would unbind the bound one.
    table->slots[unbound_slot].binding_present = 0;
    // The counter is above 32 bits so that a next_tick cut to its low half would read 2 and fail.
    table->set_tick_counter(0x1'0000'0002ull);
    return table;
}

std::expected<ProjectionWriter, std::string> project(const sim::ActorTable& table, bool recording = true,
                                                     ControlEncoder encoder = &sim::encode_canonical) {
    ProjectionWriter w(recording);
    if (auto encoded = encode_movement_block(w, table, encoder); !encoded) return std::unexpected(encoded.error());
    return w;
}

TEST(MovementBlock, AllSlotsEmptyGiveTheHeaderAndFortyEightEmptyWords) {
    auto table = empty_table();
    table->shared[sim::shared_word::kWaterline] = 1234;
    const ProjectionWriter w = project(*table).value();
    // The header takes 72 bytes and 48 empty slots take 4 each: 72 + 192 = 264.
    ASSERT_EQ(w.bytes().size(), 264u);
    ASSERT_EQ(w.fields().size(), 2u + 14u + 48u);
    EXPECT_EQ(std::string(w.bytes().begin(), w.bytes().begin() + 4), "KXMS");
    // Read as one little-endian number, the low four bytes spell "KXMS" and the high four hold 2.
    EXPECT_EQ(value_of(w, "movement.schema"), 0x0000'0002'534D'584Bull);
    EXPECT_EQ(find_field(w, "movement.next_tick")->length, 8u);
    EXPECT_EQ(value_of(w, "movement.environment.waterline"), 1234u);
    EXPECT_EQ(value_of(w, "movement.slot_count"), 48u);
    EXPECT_EQ(field_after(w, "movement.slot_count"), "actor[0].present");
    EXPECT_EQ(value_of(w, "actor[47].present"), 0u);
    EXPECT_EQ(w.fields().back().name, "actor[47].present");
    EXPECT_EQ(project(*table, false)->bytes(), w.bytes());
}

TEST(MovementBlock, OccupiedSlotsTakeTheirExactLengthWithAndWithoutHealth) {
    const auto table = table_with(2, 5);
    const ProjectionWriter w = project(*table).value();
    // 72 for the header, 184 for 46 empty slots, 4,512 with health and 4,428 without make 9,196.
    // The health record accounts for the 84 bytes of difference.
    EXPECT_EQ(w.bytes().size(), 72u + 46u * 4u + 4'512u + 4'428u);
    EXPECT_EQ(value_of(w, "movement.next_tick"), 0x1'0000'0002ull);
    const auto offset = [&](const std::string& name) { return find_field(w, name)->offset; };
    EXPECT_EQ(offset("actor[3].present") - offset("actor[2].present"), 4'512u);
    EXPECT_EQ(offset("actor[6].present") - offset("actor[5].present"), 4'428u);
    EXPECT_EQ(field_after(w, "actor[5].health.present"), "actor[6].present");
    EXPECT_EQ(field_after(w, "actor[2].health.present"), "actor[2].health.current");
    EXPECT_EQ(find_field(w, "actor[2].health.sanitized_notifications")->length, 48u);
    EXPECT_EQ(find_field(w, "actor[2].sanitized_requests.rows")->length, 1'280u);
    EXPECT_EQ(field_after(w, "actor[2].movement_schema"), "actor[2].entry.word_78");
    EXPECT_EQ(find_field(w, "actor[2].constraint.segment130[255].angle4")->length, 4u);
    EXPECT_EQ(value_of(w, "actor[2].x"), table->slots[2].movement.words[sim::KelboMovementWords::kX]);
    EXPECT_EQ(value_of(w, "actor[2].health.current"), table->slots[2].binding.health);
    // Every byte is named once, in order.
    std::uint64_t end = 0;
    for (const auto& f : w.fields()) {
        ASSERT_EQ(f.offset, end) << f.name;
        end += f.length;
    }
    EXPECT_EQ(end, w.bytes().size());
    EXPECT_EQ(project(*table, false)->bytes(), w.bytes());
}

// Waiting messages and receipts must not reach the stream: its bytes equal those of the quiet
// table and the request count reads 0.
TEST(MovementBlock, PendingRequestsAndNotificationsStayInTheMatchOnly) {
    auto table = table_with(2, 5);
    const ProjectionWriter quiet = project(*table).value();
    sim::PreparedControl& c = table->slots[2];
    c.messages[0] = {1, 7, {1, 2, 3}};
    c.messages[1] = {1, 8, {4, 5, 6}};
    c.set_message_count(2);
    c.receipt_a = {1, 3, 4, 5, 6, 7, 8};
    c.receipt_b = {1, 3, 4, 5, 6, 7, 8};
    // A projection that emptied the messages in place would still give the right bytes, so the
    // whole control is compared with this copy afterwards.
    const sim::PreparedControl before = c;
    const ProjectionWriter pending = project(*table).value();
    EXPECT_EQ(pending.bytes(), quiet.bytes());
    EXPECT_EQ(value_of(pending, "actor[2].sanitized_requests.count"), 0u);
    EXPECT_EQ(std::memcmp(&before, &table->slots[2], sizeof(before)), 0) << "the projection changed the match";
}

// The real encoder with one of its bytes changed after writing.
template <std::size_t Byte, std::uint8_t Value>
std::expected<std::size_t, sim::EncodeLengthError> patched(const sim::PreparedControl& c, std::span<std::uint8_t> out) {
    // The byte is changed after encoding, since the encoder would overwrite an earlier change.
    // Byte counts from the start of the control, without the slot's own presence word: 4,428 - 4 =
    // 4,424 bytes unbound, so its last word starts at 4,420.
    auto written = sim::encode_canonical(c, out);
    if (written) out[Byte] = Value;
    return written;
}
// The health flag: the last word of an unbound control, 84 bytes before the
// end of a bound one.
template <std::uint8_t Value>
auto health_flag = patched<4'420, Value>;

TEST(MovementBlock, RefusesAnotherLayoutRatherThanShiftingNames) {
    const auto table = table_with(47, 46);
    // Both modes are tried because the layout check must not depend on names being recorded.
    for (const bool recording : {true, false}) {
        EXPECT_EQ(project(*table, recording, &patched<4, 6>).error(), kMovementReview);   // "KXPC" version 6
        EXPECT_EQ(project(*table, recording, &patched<12, 4>).error(), kMovementReview);  // "KXPM" version 4
        EXPECT_EQ(project(*table, recording, &patched<0, 'Q'>).error(), kMovementReview);
    }
    // Slot 46 claims a health record its buffer has no room for; slot 47 has
    // one the layout does not read.
    auto unbound_last = table_with(45, 47);
    // Slot 47 is unbound, so its encoding ends right after the flag. A flag of 1 asks for 84 more
    // bytes that are not there.
    EXPECT_EQ(project(*unbound_last, true, health_flag<1>).error(), kMovementTruncated);
    EXPECT_EQ(project(*unbound_last, false, health_flag<1>).error(), kMovementTruncated);
    // Here slot 47 is bound, so a flag of 0 leaves its 84 health bytes unread.
    EXPECT_EQ(project(*table, true, health_flag<0>).error(), kMovementTrailing);
}

}  // namespace
}  // namespace kx::client::hotseat_match::replay

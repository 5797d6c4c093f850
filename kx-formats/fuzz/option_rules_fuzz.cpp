// Fuzz target: option files, imported and then checked as rules.
#include "kx/formats/option_rules.hpp"

#include <cstddef>
#include <cstdint>

#include "kx/formats/schemes.hpp"

using namespace kx::formats;

namespace {

// Reads the round time, one friction byte and the stored and effective values of a rule set. The
// entry point below reaches it by two roads: import followed by validation, and validation of the
// raw bytes directly. It also reads the words of the input with no check before.
unsigned walk(const RuleConfiguration& rules) {
    unsigned sum = rules.round_seconds() + rules.game_friction_byte(7);
    // The index runs to 39, past the 32 words of the longest option seed; a value that isn't there
    // counts as 0.
    for (std::size_t i = 0; i < 40; ++i) {
        sum += static_cast<unsigned>(rules.value(i).value_or(0));
        sum += static_cast<unsigned>(rules.effective_value(i).value_or(0));
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, size);
    volatile unsigned sink = 0;
    if (auto imported = ImportedOptions::parse(input)) {
        if (auto rules = imported->validated())
            sink = sink + walk(*rules);
        else
            sink = sink + static_cast<unsigned>(to_string(rules.error()).size());
    } else {
        sink = sink + static_cast<unsigned>(to_string(imported.error()).size());
    }
    if (auto rules = RuleConfiguration::validate(input)) sink = sink + walk(*rules);
    const OptionScheme raw(input);
    for (std::size_t i = 0; i < 40; ++i) sink = sink + static_cast<unsigned>(raw.raw_word_at(i).value_or(0));
    return 0;
}

// The synthetic sound-bank editor program.
#include "kx/testkit/bank_editor_program.hpp"

#include <map>

namespace kx::testkit {
namespace {

// Builds an in-memory PE file from one bitmap, three dialog templates and a table of strings. The
// dialog functions only describe their templates as data; bank_editor_resources serializes them,
// adds the bitmap and the string blocks, and gives each resource its type, number and language.
// bank_editor_program then wraps the finished list as an executable. Its second overload takes a
// list from the caller, so a test can alter the resources before they are packed.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kStaticClass = 0x0082;
constexpr std::uint16_t kListClass = 0x0083;
constexpr std::uint16_t kComboClass = 0x0085;
constexpr std::uint32_t kPushButton = 0x50010000;

// The default style is a visible child without a tab stop, which suits labels. Buttons pass
// kPushButton, which adds the tab stop, and the dialog's default button adds 1 to that.
DialogControlSpec control(std::uint16_t id, std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                          std::uint16_t type, std::u16string text = {}, std::uint32_t style = 0x50000000) {
    DialogControlSpec c;
    c.id = id;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.control_class = type;
    c.text = std::move(text);
    c.style = style;
    return c;
}

}  // namespace

DibSpec bank_background(std::uint32_t width, std::uint32_t height) {
    DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = 4;
    // The largest channel value is 200 + 15 * 3 = 245, so the casts to a byte lose nothing.
    for (std::uint8_t i = 0; i < 16; ++i)
        spec.palette.push_back({static_cast<std::uint8_t>(200 + i * 3), static_cast<std::uint8_t>(200 + i * 2),
                                static_cast<std::uint8_t>(220 + i)});
    spec.indices.resize(std::size_t{width} * height);
    // Diagonal bands of 8 by 8 tiles: pixel (20, 9) gets 20 / 8 + 9 / 8 = 3. The modulo keeps
    // indices within the 16 palette entries that 4 bits can address.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            spec.indices[std::size_t{y} * width + x] = static_cast<std::uint8_t>((x / 8 + y / 8) % 16);
    return spec;
}

DialogSpec bank_samples_dialog() {
    DialogSpec d;
    // The size leaves a margin of 7 units: the right column ends at 183 + 56 = 239 and the list at
    // 64 + 105 = 169. Moving a control past these edges means enlarging the dialog too.
    d.width = 246;
    d.height = 176;
    d.caption = u"Sound Configuration";
    // Windows takes the tab order from the order of the controls, and the & key of a label moves
    // the focus to the next control that accepts it. The labels must therefore stay directly
    // before their combo box and list.
    d.controls = {
        control(0xFFFF, 7, 7, 232, 43, kStaticClass, u"", 0x50000007),
        control(1018, 13, 14, 46, 8, kStaticClass, u"&Scheme:"),
        control(1001, 64, 12, 117, 65, kComboClass, u"", 0x50210003),
        control(1002, 45, 30, 64, 14, kButtonClass, u"Save &as...", kPushButton),
        control(1003, 127, 30, 64, 14, kButtonClass, u"&Delete...", kPushButton),
        control(1016, 7, 53, 87, 8, kStaticClass, u"Sa&mples:"),
        control(1005, 7, 64, 169, 105, kListClass, u"", 0x50A10001),
        control(1007, 183, 63, 56, 14, kButtonClass, u"&Play", kPushButton),
        control(1010, 183, 82, 56, 14, kButtonClass, u"S&top", kPushButton),
        control(1008, 183, 101, 56, 14, kButtonClass, u"S&et...", kPushButton),
        control(1020, 183, 120, 56, 14, kButtonClass, u"&Restore", kPushButton),
        control(1, 183, 155, 56, 14, kButtonClass, u"&Finish", kPushButton | 1),
    };
    return d;
}

DialogSpec bank_preview_dialog() {
    DialogSpec d;
    d.style = 0x50000044;  // a child with a font
    d.width = 274;
    d.height = 36;
    // Control numbers need to be unique only within one dialog: 1008 is the stop button here but
    // "Set" in the samples dialog.
    d.controls = {
        control(1119, 7, 7, 260, 8, kStaticClass, u""),
        control(1019, 13, 18, 37, 8, kStaticClass, u"Preview:"),
        control(1007, 53, 15, 16, 14, kButtonClass, u"|>", kPushButton),
        control(1008, 74, 15, 16, 14, kButtonClass, u"[]", kPushButton),
    };
    return d;
}

DialogSpec bank_new_scheme_dialog() {
    DialogSpec d;
    d.width = 186;
    d.height = 56;
    d.caption = u"New Scheme";
    d.controls = {
        control(1015, 7, 7, 150, 8, kStaticClass, u"Scheme name:"),
        control(1014, 7, 17, 172, 12, 0x0081, u"", 0x50810080),
        control(1, 109, 34, 50, 14, kButtonClass, u"OK", kPushButton | 1),
        control(2, 27, 34, 50, 14, kButtonClass, u"Cancel", kPushButton),
    };
    return d;
}

std::vector<PeResource> bank_string_blocks(std::span<const std::pair<std::uint16_t, std::u16string>> strings,
                                           std::uint16_t language) {
    std::map<std::uint16_t, std::array<std::u16string, 16>> blocks;
    // Windows stores strings in blocks of 16 and numbers the blocks from 1. Id 1100 goes to block
    // 1100 / 16 + 1 = 69, slot 12. A repeated id overwrites the earlier text, and slots without a
    // string stay empty.
    for (const auto& [id, text] : strings) blocks[static_cast<std::uint16_t>(id / 16 + 1)][id % 16] = text;
    std::vector<PeResource> out;
    // The map yields the blocks in ascending order, whatever the order of the input.
    for (const auto& [block, entries] : blocks)
        out.push_back(PeResource{std::uint16_t{6}, block, language, write_string_block(entries)});
    return out;
}

std::vector<std::pair<std::uint16_t, std::u16string>> bank_program_strings() {
    return {
        {1100, u"Sa&mples:"},
        {1102, u"&Play"},
        {1103, u"S&et..."},
        {1104, u"Save &as..."},
        {1105, u"&Delete..."},
        {1106, u"&Finish"},
        {1107, u"&Scheme:"},
        {1108, u"Sound Configuration"},
        {1112, u"S&top"},
        {1125, u"&Restore"},
        {1007, u"Plays the selected sample."},
        {1008, u"Chooses a WAV file for the selected sample."},
        {1009, u"The samples of the scheme."},
        {1010, u"The scheme being edited."},
        {1011, u"Saves the scheme under a new name."},
        {1012, u"Deletes the scheme."},
        {1013, u"Closes the editor."},
        {1015, u"Plays the chosen WAV file."},
        {1016, u"Stops the chosen WAV file."},
        {1017, u"Puts back the sample's own sound."},
        {1018, u"Stops the sample."},
    };
}

std::vector<PeResource> bank_editor_resources() {
    std::vector<PeResource> resources{
        PeResource{std::uint16_t{2}, 130, 1033, write_dib(bank_background())},
        PeResource{std::uint16_t{5}, 102, kBankTemplateLanguage, write_dialog(bank_samples_dialog())},
        PeResource{std::uint16_t{5}, 131, kBankTemplateLanguage, write_dialog(bank_preview_dialog())},
        PeResource{std::uint16_t{5}, 144, kBankTemplateLanguage, write_dialog(bank_new_scheme_dialog())},
    };
    const auto strings = bank_program_strings();
    // The blocks belong to a temporary vector that this loop alone uses, so their bytes can be
    // moved out.
    for (PeResource& block : bank_string_blocks(strings, kBankProgramLanguage)) resources.push_back(std::move(block));
    return resources;
}

std::vector<std::uint8_t> bank_editor_program() { return bank_editor_program(bank_editor_resources()); }

std::vector<std::uint8_t> bank_editor_program(std::span<const PeResource> resources) {
    // The span only borrows the resources, so the caller's list must live until this call returns.
    return write_pe(resource_program(resources));
}

}  // namespace kx::testkit

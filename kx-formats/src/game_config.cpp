// The GAME record header checks and the split from the bytes that follow.
#include "kx/formats/game_config.hpp"

#include <cstring>

#include "kx/base/debug_form.hpp"

namespace kx::formats {
namespace {

using Error = GameConfigError;

// Lets the checks below pass a braced alternative, which becomes the error's value, and return it
// from functions with different result types.
std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

}  // namespace

// std::visit needs an overload for each alternative of the error, so adding an alternative without
// a text here stops compilation.
std::string debug_form(const GameConfigError& error) {
    struct Visitor {
        std::string operator()(const Truncated& t) const {
            return base::DebugForm::tuple("Truncated").value(debug_form(t)).finish();
        }
        std::string operator()(const Error::WrongSignature&) const { return "WrongSignature"; }
        std::string operator()(const Error::UnsupportedLength& e) const {
            return base::DebugForm::tuple("UnsupportedLength").value(e.size).finish();
        }
        std::string operator()(const Error::UnsupportedLayout& e) const {
            return base::DebugForm::tuple("UnsupportedLayout").value(e.layout).finish();
        }
        std::string operator()(const Error::TrailingBytes& e) const {
            return base::DebugForm::tuple("TrailingBytes").value(e.count).finish();
        }
    };
    return std::visit(Visitor{}, error.value);
}

std::string to_string(const GameConfigError& error) {
    return "invalid or unsupported GAME configuration: " + debug_form(error);
}

// Checks signature, size and layout in that order before asking for the full record, so short
// input with a wrong signature is reported as WrongSignature, not as truncated.
std::expected<GameConfigRecord::Split, GameConfigError> GameConfigRecord::parse_prefix(Bytes bytes) {
    Reader reader(bytes);
    auto signature = reader.take(4);
    if (!signature) return fail({signature.error()});
    if (std::memcmp(signature->data(), "GAME", 4) != 0) return fail({Error::WrongSignature{}});
    auto size = reader.u32_le();
    if (!size) return fail({size.error()});
    // The stored size counts the whole record from the signature on, as the split below uses the
    // same kSize from offset 0.
    if (*size != kSize) return fail({Error::UnsupportedLength{*size}});
    auto layout = reader.u32_le();
    if (!layout) return fail({layout.error()});
    if (*layout != kLayout) return fail({Error::UnsupportedLayout{*layout}});
    // Makes the two cuts below valid. Input of exactly kSize bytes leaves an empty tail.
    if (bytes.size() < kSize) return fail({Truncated{0, kSize, bytes.size()}});
    return Split{GameConfigRecord{bytes.first(kSize)}, bytes.subspan(kSize)};
}

// The strict form of parse_prefix: the same checks, but one byte after the record is already an
// error.
std::expected<GameConfigRecord, GameConfigError> GameConfigRecord::parse(Bytes bytes) {
    auto split = parse_prefix(bytes);
    if (!split) return fail(split.error());
    if (!split->tail.empty()) return fail({Error::TrailingBytes{split->tail.size()}});
    return split->record;
}

}  // namespace kx::formats

// ChatBox::receive of a 240-byte line under a language filter of 1,024
// entries (half whole-word, half anywhere), beside its anchor in the same
// program: copying the line into a 64-line ring. Each iteration is one line.
// Two filters: words of varied letters over an ordinary sentence, and the
// worst case, where every word and most of the line begin with one letter.
#include "kx/client/network_chat/chat_box.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace kx::client;

// The filter file's form of a text: every character above the space is
// stored 17 higher.
std::vector<std::uint8_t> filter_file(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        out.push_back(b > 32 ? static_cast<std::uint8_t>(b + 17) : b);
    }
    return out;
}

// Three or four letters from a number.
std::string letters(int n) {
    std::string word;
    for (int k = 0; k < 3 || n > 0; ++k, n /= 26) word += static_cast<char>('a' + n % 26);
    return word;
}

kx::net::LanguageFilter filter_of(bool one_letter) {
    std::string text;
    for (int i = 0; i < 1024; ++i) {
        text += (one_letter ? "w" + std::to_string(i) : letters(i * 7919)) + (i % 2 == 0 ? " f x\n" : " p x\n");
    }
    return std::move(*kx::net::LanguageFilter::parse(filter_file(text)));
}

// 240 bytes: an ordinary sentence, or words that begin alike with a few
// filtered ones among them.
std::string chat_line(bool one_letter) {
    std::string line;
    const std::string sentence = "the quick brown fox jumps over the lazy dog near our hill, then digs in ";
    for (int i = 0; line.size() < 240; ++i) {
        line += one_letter ? (i % 9 == 4 ? "w" + std::to_string(i * 37) : std::string("word")) + " " : sentence;
    }
    line.resize(240);
    return line;
}

void ChatBoxReceiveFiltered(benchmark::State& state) {
    const bool one_letter = state.range(0) != 0;
    network_chat::ChatBox box;
    box.set_machines({{1, "alice"}, {2, "bob"}});
    box.set_own_peer(1);
    box.set_filter(filter_of(one_letter));
    const kx::net::ChatDelivery delivery{kx::net::ChatKind::Say, 2, std::nullopt, chat_line(one_letter)};
    for (auto _ : state) {
        box.receive(delivery);
        benchmark::DoNotOptimize(box.lines().back().text.data());
    }
}
BENCHMARK(ChatBoxReceiveFiltered)->Arg(0)->Arg(1);

void AnchorCopyLineIntoRing(benchmark::State& state) {
    std::deque<std::string> ring;
    const std::string line = chat_line(false);
    for (auto _ : state) {
        if (ring.size() >= network_chat::kMaxChatLines) ring.pop_front();
        ring.push_back(line);
        benchmark::DoNotOptimize(ring.back().data());
    }
}
BENCHMARK(AnchorCopyLineIntoRing);

}  // namespace

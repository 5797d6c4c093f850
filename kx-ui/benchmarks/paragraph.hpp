// The paragraph the text benchmarks lay out and rasterise: 2,000 characters
// of short words at 14 points, wrapped at 480 points.
#pragma once

#include <cstddef>
#include <string>

namespace kx::ui::bench {

inline constexpr float kParagraphSize = 14.0f;
inline constexpr float kParagraphWidth = 480.0f;

inline std::string paragraph() {
    static const char* words[] = {"artillery", "turn", "wind", "crate", "rope", "girder", "the", "a", "of", "team"};
    std::string s;
    for (std::size_t i = 0; s.size() < 2000; ++i) {
        s += words[(i * 7 + 3) % 10];
        s += ' ';
    }
    s.resize(2000);
    return s;
}

}  // namespace kx::ui::bench

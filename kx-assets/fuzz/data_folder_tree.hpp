// The folder trees of the data-folder index target, as bytes and on disk.
//
// Four bytes pick the index limits (entries, path bytes, depth, file bytes);
// then come up to kMaxNodes nodes, each a kind byte (its low two bits: file,
// folder, symbolic link, named pipe), a name length byte and the name, a
// relative path whose parents are made as folders; a file has a length byte
// more, its size in units of kFileUnit bytes. The seed program writes its
// trees with encode(), the target reads them with parse() and writes them
// with Scratch::write() under a folder of its own, made afresh each time.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/assets/native.hpp"

namespace kx::assets::fuzz_tree {

enum class NodeKind : std::uint8_t { File, Folder, Link, Pipe };

inline constexpr std::size_t kMaxNodes = 32;
inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::size_t kFileUnit = 7;

struct Node {
    NodeKind kind = NodeKind::File;
    std::string name;
    std::size_t size = 0;  // a file's
};

struct Tree {
    IndexLimits limits;
    std::vector<Node> nodes;
};

inline IndexLimits limits_of(std::span<const std::uint8_t, 4> b) {
    return {1 + std::size_t{b[0]} % 48, 8 + std::size_t{b[1]} * 8, 1 + std::size_t{b[2]} % 6,
            std::size_t{b[3]} * kFileUnit * 2};
}

inline Tree parse(std::span<const std::uint8_t> in) {
    Tree tree;
    std::uint8_t head[4] = {47, 255, 5, 255};
    for (std::size_t i = 0; i < 4 && i < in.size(); ++i) head[i] = in[i];
    tree.limits = limits_of(std::span<const std::uint8_t, 4>(head));
    std::size_t at = std::min<std::size_t>(4, in.size());
    while (at + 2 <= in.size() && tree.nodes.size() < kMaxNodes) {
        Node node;
        node.kind = static_cast<NodeKind>(in[at] & 3);
        const std::size_t length = std::min<std::size_t>(in[at + 1] % (kMaxNameBytes + 1), in.size() - at - 2);
        node.name.assign(reinterpret_cast<const char*>(in.data() + at + 2), length);
        at += 2 + length;
        if (node.kind == NodeKind::File && at < in.size()) node.size = std::size_t{in[at++]} * kFileUnit;
        tree.nodes.push_back(std::move(node));
    }
    return tree;
}

inline std::vector<std::uint8_t> encode(std::span<const std::uint8_t, 4> limits, std::span<const Node> nodes) {
    std::vector<std::uint8_t> out(limits.begin(), limits.end());
    for (const Node& node : nodes) {
        out.push_back(static_cast<std::uint8_t>(node.kind));
        out.push_back(static_cast<std::uint8_t>(node.name.size()));
        out.insert(out.end(), node.name.begin(), node.name.end());
        if (node.kind == NodeKind::File) out.push_back(static_cast<std::uint8_t>(node.size / kFileUnit));
    }
    return out;
}

// A private folder in memory-backed storage where there is one (else under
// the temporary folder), removed when the target ends.
class Scratch {
public:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = ::access("/dev/shm", W_OK) == 0             ? "/dev/shm"
                                 : tmp != nullptr && *tmp != '\0' ? tmp
                                                                    : "/tmp";
        std::string pattern = base + "/kx-fuzz-index-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) base_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The tree written afresh; none when the scratch folder is unusable. A
    // node whose name leaves the tree or whose parent is not a folder is
    // passed over.
    std::optional<std::filesystem::path> write(const Tree& tree) const {
        if (base_.empty()) return std::nullopt;
        const std::filesystem::path root = base_ / "t";
        std::error_code error;
        std::filesystem::remove_all(root, error);
        if (error || ::mkdir(root.c_str(), 0700) != 0) return std::nullopt;
        for (const Node& node : tree.nodes) {
            const auto path = place(root, node.name);
            if (!path) continue;
            switch (node.kind) {
                case NodeKind::File: {
                    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    if (fd < 0) break;
                    if (node.size != 0) (void)::ftruncate(fd, static_cast<off_t>(node.size));
                    ::close(fd);
                    break;
                }
                case NodeKind::Folder: (void)::mkdir(path->c_str(), 0700); break;
                case NodeKind::Link: (void)::symlink(node.name.size() % 2 == 0 ? "." : "..", path->c_str()); break;
                case NodeKind::Pipe: (void)::mkfifo(path->c_str(), 0600); break;
            }
        }
        return root;
    }

private:
    // The node's path under the root, with its parent folders made.
    static std::optional<std::filesystem::path> place(const std::filesystem::path& root, std::string_view name) {
        std::vector<std::string_view> parts;
        while (!name.empty()) {
            const std::size_t slash = name.find('/');
            const std::string_view part = name.substr(0, slash);
            if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
                return std::nullopt;
            parts.push_back(part);
            name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        }
        if (parts.empty()) return std::nullopt;
        std::filesystem::path path = root;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            path /= parts[i];
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        }
        return path / parts.back();
    }

    std::filesystem::path base_;
};

}  // namespace kx::assets::fuzz_tree

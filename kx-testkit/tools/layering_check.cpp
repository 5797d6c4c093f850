// The layering check of the program's modules. The build writes a manifest
// with one line per library: its name, its module folders and the libraries
// it declares as dependencies, separated by tabs (lists by ','). The check
// reads every `#include "kx/client/…"` in each library's src/ and include/
// folders, finds the library whose include/ folder holds the header, and
// fails when the including library does not list it among its dependencies,
// naming the file and line. It fails too when the declared dependencies of
// the libraries form a cycle, naming the cycle.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
    std::string name;
    std::vector<fs::path> folders;
    std::set<std::string> deps;
};

// Empty pieces are dropped, so "a,,b" gives a and b, and an empty text gives an empty list.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

// Nothing is returned only when the file cannot be opened; an empty manifest gives an empty list.
std::optional<std::vector<Library>> read_manifest(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<Library> libraries;
    std::string line;
    while (std::getline(in, line)) {
        // Unlike split, this keeps empty fields, because a field's meaning is its position. A
        // name, two tabs and "low" give three fields with the middle one empty, so "low" is still
        // read as a dependency and not as a folder.
        const std::vector<std::string> fields = [&] {
            std::vector<std::string> out;
            std::size_t start = 0;
            for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
                out.push_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            out.push_back(line.substr(start));
            return out;
        }();
        // Skips blank lines and lines without a name or a folder field. The dependency field may
        // be left out.
        if (fields.size() < 2 || fields[0].empty()) continue;
        Library library;
        library.name = fields[0];
        for (const std::string& folder : split(fields[1], ',')) library.folders.emplace_back(folder);
        if (fields.size() > 2) {
            for (const std::string& dep : split(fields[2], ',')) library.deps.insert(dep);
        }
        libraries.push_back(std::move(library));
    }
    return libraries;
}

bool source_file(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".hpp" || extension == ".cpp" || extension == ".h" || extension == ".inc";
}

// The files of a folder's subtree, in a stable order.
std::vector<fs::path> files_under(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    // A missing folder counts as empty, so a library may have only one of include/ and src/.
    if (!fs::is_directory(root, error)) return files;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && source_file(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The path after `#include "` when the line includes one of the program's headers.
std::optional<std::string> client_include(const std::string& line) {
    // Blanks are allowed before the mark, after it and before the quote. Includes in angle
    // brackets are passed over.
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') return std::nullopt;
    const std::size_t end = line.find('"', at + 1);
    if (end == std::string::npos) return std::nullopt;
    // For #include "kx/client/a.hpp" the quotes stand at 9 and 25, so 15 characters are taken from
    // position 10.
    std::string path = line.substr(at + 1, end - at - 1);
    if (path.rfind("kx/client/", 0) != 0) return std::nullopt;
    return path;
}

// A cycle among the declared dependencies, as the list of its libraries.
std::optional<std::vector<std::string>> find_cycle(const std::map<std::string, const Library*>& by_name) {
    // Open means the library is on the path being walked; Done means everything below it has been
    // walked.
    enum class Mark { None, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::optional<std::vector<std::string>> cycle;
    // Walks depth first, with path holding the libraries from the starting one down to the current
    // one. The type is std::function because the lambda calls itself by name.
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
        marks[name] = Mark::Open;
        path.push_back(name);
        for (const std::string& dep : by_name.at(name)->deps) {
            if (cycle) break;
            // A dependency with no manifest line of its own is passed over; looking it up with
            // at() would throw.
            if (!by_name.contains(dep)) continue;
            if (marks[dep] == Mark::Open) {
                // Meeting an open library closes a cycle. With x on a, a on b and b on a, the path
                // is x, a, b; it is cut from a, and a is added again, giving a, b, a.
                auto start = std::find(path.begin(), path.end(), dep);
                cycle = std::vector<std::string>(start, path.end());
                cycle->push_back(dep);
            } else if (marks[dep] == Mark::None) {
                visit(dep);
            }
        }
        path.pop_back();
        // A library reached twice by separate routes is Done the second time, so a shared
        // dependency is not taken for a cycle.
        marks[name] = Mark::Done;
    };
    for (const auto& [name, library] : by_name) {
        if (cycle) break;
        if (marks[name] == Mark::None) visit(name);
    }
    return cycle;
}

}  // namespace

// Exits with 2 for wrong usage or an unreadable manifest, 1 when faults were found and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kx-layering-check <manifest>\n";
        return 2;
    }
    const std::optional<std::vector<Library>> libraries = read_manifest(argv[1]);
    if (!libraries) {
        std::cerr << "layering: cannot read the manifest " << argv[1] << "\n";
        return 2;
    }

    // Which library's include/ folder holds each of the program's headers.
    std::map<std::string, const Library*> by_name;
    // Both maps point into the vector of libraries, which must stay unchanged while they are in
    // use.
    std::map<std::string, const Library*> owner;
    for (const Library& library : *libraries) {
        by_name[library.name] = &library;
        for (const fs::path& folder : library.folders) {
            const fs::path include = folder / "include";
            for (const fs::path& header : files_under(include / "kx" / "client")) {
                // The key is the path below include/ with forward slashes, such as
                // kx/client/low/low.hpp, the same text an include line carries. If two libraries
                // hold the same path, the later one in the manifest owns it.
                owner[fs::relative(header, include).generic_string()] = &library;
            }
        }
    }

    int faults = 0;
    std::size_t checked = 0;
    // Runs after the owner map is complete, since a file may include a header of a library listed
    // further down.
    for (const Library& library : *libraries) {
        for (const fs::path& folder : library.folders) {
            for (const char* part : {"include", "src"}) {
                for (const fs::path& file : files_under(folder / part)) {
                    std::ifstream in(file);
                    std::string line;
                    for (int number = 1; std::getline(in, line); ++number) {
                        const std::optional<std::string> included = client_include(line);
                        if (!included) continue;
                        ++checked;
                        const auto found = owner.find(*included);
                        if (found == owner.end()) {
                            std::cout << file.string() << ":" << number << ": includes \"" << *included
                                      << "\", which no library's include folder holds\n";
                            ++faults;
                            continue;
                        }
                        const Library& used = *found->second;
                        // A library may include its own headers. Otherwise only direct
                        // dependencies count: if a lists b and b lists c, an include of c from a
                        // is a fault.
                        if (&used == &library || library.deps.contains(used.name)) continue;
                        std::cout << file.string() << ":" << number << ": " << library.name << " includes \""
                                  << *included << "\" of " << used.name << ", which is not among its dependencies\n";
                        ++faults;
                    }
                }
            }
        }
    }

    // The search stops at the first cycle, so this adds at most one fault.
    if (const auto cycle = find_cycle(by_name)) {
        std::cout << "the declared dependencies form a cycle:";
        for (std::size_t i = 0; i < cycle->size(); ++i) std::cout << (i == 0 ? " " : " -> ") << (*cycle)[i];
        std::cout << "\n";
        ++faults;
    }

    if (faults != 0) {
        std::cout << "layering: " << faults << " fault" << (faults == 1 ? "" : "s") << "\n";
        return 1;
    }
    std::cout << "layering: " << libraries->size() << " libraries, " << checked
              << " includes of the program's headers, each of a declared dependency; no cycle\n";
    return 0;
}

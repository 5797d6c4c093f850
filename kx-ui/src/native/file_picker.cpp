// The file chooser of the desktop portal, spoken over libdbus on a private
// connection of its own (SDL keeps the shared session connection for itself),
// with zenity as the fallback where there is no bus or no portal.
//
// The portal answers OpenFile with a request handle at once and reports the
// user's choice later as a Response signal on that handle. The match rule is
// added before the call, using a handle token we choose, so a quick answer
// cannot be missed; only signals from the portal that took the request count.
#include "kx/ui/native/file_picker.hpp"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dbus_support.hpp"

// Passed to posix_spawnp so that zenity inherits the display and session settings; POSIX has the
// program declare this variable itself.
extern char** environ;

namespace kx::ui::native {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// Bounds only the wait for the reply that carries the request handle, 25 seconds; the wait for the
// user's choice has no limit.
constexpr int kCallTimeoutMs = 25'000;

using dbus::Connection;
using dbus::Error;
using dbus::Message;

std::string session_address(const PickerSetup& setup) { return dbus::session_bus_address(setup.session_bus_address); }

// Appends {key: variant} to an a{sv} being written.
template <typename Fill>
bool append_option(DBusMessageIter* dict, const char* key, const char* signature, Fill fill) {
    // A false return leaves containers open and the message unusable, so the caller must drop it,
    // as open_file_call does by returning nullptr.
    DBusMessageIter entry, variant;
    if (!dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)) return false;
    // libdbus takes the address of the value, so a string is passed as the address of a char
    // pointer, here the parameter itself.
    if (!dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key)) return false;
    if (!dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant)) return false;
    if (!fill(&variant)) return false;
    return dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(dict, &entry);
}

// Sends the text up to its first NUL, and it must be UTF-8: callers run valid_utf8 on text they
// did not build themselves.
bool append_string(DBusMessageIter* it, const std::string& s) {
    const char* p = s.c_str();
    return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

bool append_bool(DBusMessageIter* it, bool b) {
    // libdbus reads a four-byte dbus_bool_t through the pointer; the address of a one-byte bool
    // would make it read past the value.
    const dbus_bool_t v = b ? TRUE : FALSE;
    return dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &v);
}

bool valid_utf8(const std::string& s) { return dbus_validate_utf8(s.c_str(), nullptr) != 0; }

// Writes the arguments in the order parent window, title, options. Null means that libdbus could
// not append something; the half-written message is then freed by its handle.
Message open_file_call(const PickRequest& r, const PickerSetup& setup, const std::string& token) {
    Message m{dbus_message_new_method_call(kPortalName, kPortalPath, kChooserInterface, "OpenFile")};
    if (!m) return nullptr;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(m.get(), &args);
    // D-Bus strings must be UTF-8 without NUL; a title that is not goes untitled.
    const std::string title = valid_utf8(r.title) ? r.title : std::string();
    // A handle that is not UTF-8 is replaced by the empty string, which the portal takes as no
    // parent window.
    const std::string parent = valid_utf8(setup.parent_window) ? setup.parent_window : std::string();
    if (!append_string(&args, parent) || !append_string(&args, title)) return nullptr;
    if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict)) return nullptr;
    // The chain stops at the first failure. The handle_token is what makes the request's path
    // predictable, so it has to be the same token that request_path gets.
    bool ok = append_option(&dict, "handle_token", "s", [&](DBusMessageIter* v) { return append_string(v, token); }) &&
              append_option(&dict, "modal", "b", [](DBusMessageIter* v) { return append_bool(v, true); }) &&
              append_option(&dict, "multiple", "b", [](DBusMessageIter* v) { return append_bool(v, false); }) &&
              append_option(&dict, "directory", "b", [&](DBusMessageIter* v) { return append_bool(v, r.folder); });
    // Without extensions, or with a name that is not UTF-8, no filter is sent and the dialog still
    // opens. The name "Images" with png and jpg becomes [("Images", [(0, "*.png"), (0,
    // "*.jpg")])].
    if (ok && !r.folder && !r.extensions.empty() && valid_utf8(r.filter_name)) {
        // filters: a(sa(us)), one named filter of glob patterns (kind 0).
        ok = append_option(&dict, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
            DBusMessageIter list, filter, patterns;
            if (!dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list)) return false;
            if (!dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &filter)) return false;
            if (!append_string(&filter, r.filter_name)) return false;
            if (!dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns)) return false;
            for (const auto& ext : r.extensions) {
                const std::string glob = "*." + ext;
                // A bad extension loses only its own pattern. The test comes before the struct is
                // opened, so skipping leaves the array well formed.
                if (!valid_utf8(glob)) continue;
                DBusMessageIter pattern;
                const dbus_uint32_t kind = 0;
                if (!dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern)) return false;
                if (!dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind)) return false;
                if (!append_string(&pattern, glob)) return false;
                if (!dbus_message_iter_close_container(&patterns, &pattern)) return false;
            }
            // Containers close in the reverse order of opening, each into the one that holds it.
            return dbus_message_iter_close_container(&filter, &patterns) &&
                   dbus_message_iter_close_container(&list, &filter) && dbus_message_iter_close_container(v, &list);
        });
    }
    // File names on Linux need not be UTF-8, and a byte array has no such rule, so only an inner
    // NUL, which would cut the path short, keeps the folder from being sent.
    if (ok && r.start_folder && r.start_folder->find('\0') == std::string::npos) {
        // current_folder: ay, the folder's bytes with their terminating NUL.
        ok = append_option(&dict, "current_folder", "ay", [&](DBusMessageIter* v) {
            DBusMessageIter bytes;
            if (!dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "y", &bytes)) return false;
            const char* data = r.start_folder->c_str();
            // The extra byte is the NUL that c_str() guarantees: "/home" goes out as 6 bytes.
            const int n = static_cast<int>(r.start_folder->size() + 1);
            if (!dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, n)) return false;
            return dbus_message_iter_close_container(v, &bytes) != 0;
        });
    }
    if (!ok || !dbus_message_iter_close_container(&args, &dict)) return nullptr;
    return m;
}

// The chosen path from a Response's (u, a{sv}) arguments.
std::optional<std::string> path_of_response(DBusMessage* m) {
    // An answer of an unexpected shape gives none, just as a cancelled dialog does, so callers
    // cannot tell the two apart.
    DBusMessageIter args;
    if (!dbus_message_iter_init(m, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32) return {};
    dbus_uint32_t code = 1;
    dbus_message_iter_get_basic(&args, &code);
    // Code 0 means that the user chose something; any other code is a cancel or another end of the
    // dialog and carries no path.
    if (code != 0 || !dbus_message_iter_next(&args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
        return {};
    DBusMessageIter dict;
    // Recursing makes a second iterator and leaves the outer one in place. In an empty dictionary
    // the type is invalid at once and the loop body never runs.
    for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        // The message owns the strings read here, so they must not be used after it is gone;
        // path_of_file_uri builds a string of its own.
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::string_view(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY ||
            dbus_message_iter_get_element_type(&variant) != DBUS_TYPE_STRING)
            return {};
        dbus_message_iter_recurse(&variant, &uris);
        // An empty list passes the element type test above but has no first element to read; that
        // is caught here.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return {};
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        // The first URI is enough, since the request asked for a single choice.
        return path_of_file_uri(uri);
    }
    return {};
}

// The path is made of the caller's bus name and token: ":1.42" with token "t_7_0" gives
// "/org/freedesktop/portal/desktop/request/1_42/t_7_0". An object path allows neither the colon
// nor the dots.
std::string request_path(const char* unique_name, const std::string& token) {
    std::string sender = unique_name[0] == ':' ? unique_name + 1 : unique_name;
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// A rule is removed by giving the same text again, so adding and removing both have to build it
// here.
std::string response_rule(const std::string& handle) {
    return std::string("type='signal',sender='") + kPortalName + "',interface='" + kRequestInterface +
           "',member='Response',path='" + handle + "'";
}

// Returns -1 for anything but a hex digit, so the caller can test the sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> path_of_file_uri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != kScheme[i]) return std::nullopt;
    uri.remove_prefix(kScheme.size());
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;  // a file on another machine
    const std::string_view encoded = uri.substr(slash);
    // Local file URIs escape '?' and '#'; bare ones would start a query or a fragment.
    if (encoded.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    // No path holds a NUL: the system would read the path only up to it.
    if (encoded.find('\0') != std::string_view::npos) return std::nullopt;
    std::string path;
    path.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        // i + 2 is the index of the second digit. In "/%4" that is 3 with a size of 3, so it is
        // refused; in "/%41" the size is 4 and it passes.
        if (i + 2 >= encoded.size()) return std::nullopt;  // a cut-off escape
        const int hi = hex_digit(encoded[i + 1]), lo = hex_digit(encoded[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        // An escaped NUL, %00, gets past the check on the raw text above, so the decoded byte is
        // tested too.
        if (c == '\0') return std::nullopt;
        path += c;
        // Together with the loop's own step this passes the whole three-character escape. What was
        // decoded is not decoded again: "%2541" becomes "%41".
        i += 2;
    }
    return path;
}

// Blocks until the dialog ends. An error lets pick_path go on to zenity; an empty value does not,
// because the portal had the request and a second dialog must not follow.
[[nodiscard]] std::expected<std::optional<std::string>, PortalUnavailable> pick_with_portal(const PickRequest& request,
                                                                                            const PickerSetup& setup) {
    // The process id and this counter make each token distinct, also when several threads pick at
    // once.
    static std::atomic<unsigned> next_token{0};
    const std::string address = session_address(setup);
    if (address.empty()) return std::unexpected(PortalUnavailable{"no session bus"});

    // Shared by the calls below. libdbus wants an unset error passed in, so each failure returns
    // before the next use.
    Error error;
    Connection bus = dbus::open_private(address, error);
    if (!bus) return std::unexpected(PortalUnavailable{error.text()});

    // An object path element may hold only letters, digits and underscores, which is all this
    // builds.
    const std::string token = "tarvold_" + std::to_string(getpid()) + "_" + std::to_string(next_token++);
    std::string handle = request_path(dbus_bus_get_unique_name(bus.get()), token);
    // With an error argument the call waits for the bus to confirm, so the rule is in force before
    // OpenFile is sent.
    dbus_bus_add_match(bus.get(), response_rule(handle).c_str(), error.get());
    if (error.set()) return std::unexpected(PortalUnavailable{error.text()});
    // Losing the portal while its dialog is open must end the wait.
    dbus_bus_add_match(bus.get(),
                       (std::string("type='signal',sender='" DBUS_SERVICE_DBUS "',interface='" DBUS_INTERFACE_DBUS
                                    "',member='NameOwnerChanged',arg0='") +
                        kPortalName + "'")
                           .c_str(),
                       error.get());
    if (error.set()) return std::unexpected(PortalUnavailable{error.text()});

    Message call = open_file_call(request, setup, token);
    if (!call) return std::unexpected(PortalUnavailable{"out of memory"});
    // Signals that arrive during this wait stay in the connection's queue, where the loop below
    // finds them.
    Message reply{dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kCallTimeoutMs, error.get())};
    if (!reply) return std::unexpected(PortalUnavailable{error.text()});
    // Points into the reply, which therefore has to stay alive while this is used.
    const char* returned = nullptr;
    if (!dbus_message_get_args(reply.get(), error.get(), DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID))
        return std::unexpected(PortalUnavailable{error.text()});
    // The bus fills in the unique name of the replying process, not kPortalName, so another
    // process that takes over the name later can be told apart.
    const std::string portal = dbus_message_get_sender(reply.get()) ? dbus_message_get_sender(reply.get()) : "";
    if (handle != returned) {
        // An older portal picks its own handle; follow it.
        dbus_bus_remove_match(bus.get(), response_rule(handle).c_str(), nullptr);
        // Only now overwritten, because removing the old rule needed the old handle.
        handle = returned;
        dbus_bus_add_match(bus.get(), response_rule(handle).c_str(), error.get());
        // The portal has accepted the request and may be showing its dialog, so this ends as no
        // choice rather than as an error that would start zenity.
        if (error.set()) return std::optional<std::string>{};
    }

    // From here the portal owns the request: every ending is a path or none.
    for (;;) {
        // The queue is emptied before blocking: an answer already received would not make the
        // socket readable again.
        while (Message m{dbus_connection_pop_message(bus.get())}) {
            // libdbus puts this signal into the queue itself when the connection drops.
            if (dbus_message_is_signal(m.get(), DBUS_INTERFACE_LOCAL, "Disconnected"))
                return std::optional<std::string>{};
            if (dbus_message_is_signal(m.get(), DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
                // A portal started by our call also reports a new owner, but that one equals
                // `portal` and the wait goes on. An empty or different new owner means that the
                // process with our request has gone.
                const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
                if (dbus_message_get_args(m.get(), nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                                          DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) &&
                    std::string_view(name) == kPortalName && portal != new_owner)
                    return std::optional<std::string>{};
                continue;
            }
            // libdbus may return null for either, so both are tested before the comparisons. The
            // connection also gets messages outside our rules, such as the bus's NameAcquired.
            const char* sender = dbus_message_get_sender(m.get());
            const char* path = dbus_message_get_path(m.get());
            if (!dbus_message_is_signal(m.get(), kRequestInterface, "Response") || sender == nullptr ||
                path == nullptr || portal != sender || handle != path)
                continue;  // not the portal's answer to this request
            return path_of_response(m.get());
        }
        // Blocks without a time limit until there is traffic; false means that the connection is
        // closed.
        if (!dbus_connection_read_write(bus.get(), -1)) return std::optional<std::string>{};
    }
}

// An error means that no dialog could be started. A cancel or a failing exit of zenity is an empty
// value.
std::expected<std::optional<std::string>, std::string> pick_with_zenity(const PickRequest& r,
                                                                       const PickerSetup& setup) {
    // Each argument goes to the program as it is, with no shell between, so spaces and quotes in a
    // title need no escaping.
    std::vector<std::string> args{setup.fallback_program, "--file-selection", "--title=" + r.title};
    if (r.folder) args.push_back("--directory");
    // The closing slash makes zenity open the folder instead of selecting it within its parent.
    if (r.start_folder) args.push_back("--filename=" + *r.start_folder + "/");
    if (!r.folder && !r.extensions.empty()) {
        // Builds the form "Images | *.png *.jpg".
        std::string filter = r.filter_name + " |";
        for (const auto& ext : r.extensions) filter += " *." + ext;
        args.push_back("--file-filter=" + filter);
    }
    int out[2];
    if (pipe(out) != 0) return std::unexpected(std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its answer into the pipe as its standard output; the parent reads from
    // out[0].
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must not change before the spawn. The cast
    // only suits the signature; the strings are not written to.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number is returned, not left in errno, so the message below is made from rc.
    const int rc = posix_spawnp(&pid, setup.fallback_program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read() would never report the end of the output.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return std::unexpected(std::string(std::strerror(rc)));  // no picker could start
    }
    std::string text;
    char buf[4096];
    // A path may come in several pieces, so they are joined until end of file, an error or the
    // size limit.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0 && text.size() < 65536;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    // Collects the child so that no zombie is left, and gives the exit status that decides whether
    // the text counts.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::optional<std::string>{};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return std::optional<std::string>{};
    return text;
}

DialogResult pick_path(const PickRequest& request, const PickerSetup& setup) {
    // Tests whether the portal answered, not whether a path was chosen: a cancelled dialog is a
    // value too and ends here without zenity.
    if (auto portal = pick_with_portal(request, setup)) return {*portal, std::nullopt};
    auto zenity = pick_with_zenity(request, setup);
    if (zenity) return {*zenity, std::nullopt};
    return {std::nullopt, "neither the desktop's file chooser nor " + setup.fallback_program + " could start (" +
                              zenity.error() + ")"};
}

}  // namespace kx::ui::native

// The pickers against a private D-Bus daemon with a fake portal on it, and
// against a stand-in for zenity; no desktop is involved.
#include "kx/ui/native/file_picker.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/testkit/temp_dir.hpp"

#include "private_bus.hpp"

extern char** environ;

namespace kx::ui::native {
namespace {

// What the fake portal does after answering OpenFile.
struct Script {
    // Of the codes used in these tests, 0 can lead to a path. Code 1 is the cancel, which gives
    // none even with a uri attached, and 2 stands for any other failure.
    dbus_uint32_t code = 0;
    std::vector<std::string> uris;
    bool imposter_first = false;  // another peer sends a Response to the caller first
    bool vanish = false;          // the portal leaves the bus instead of answering
};

// What the fake portal saw of the call.
struct Seen {
    int calls = 0;
    std::string parent, title, token, current_folder, filter_name;
    std::vector<std::string> patterns;
    // The starting values are the opposite of what the tests expect for modal and multiple. A
    // caller that leaves out "multiple" keeps it true here and fails the EXPECT_FALSE, so the
    // option must really have been sent.
    bool directory = false, modal = false, multiple = true;
};

// Builds the signal body, a uint32 code followed by a dictionary with the single entry "uris", and
// sends it from c. With a destination the bus hands it straight to that peer. With null it is a
// broadcast, which reaches peers that have a match rule for it.
void send_response(DBusConnection* c, const std::string& path, const char* destination, dbus_uint32_t code,
                   const std::vector<std::string>& uris) {
    DBusMessage* m = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    if (destination != nullptr) dbus_message_set_destination(m, destination);
    // One iterator per nesting level: arguments, dictionary, entry, variant, string list. While an
    // inner container is open its parent must not be appended to, so they are closed below in the
    // reverse order of opening.
    DBusMessageIter args, dict, entry, variant, list;
    dbus_message_iter_init_append(m, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* key = "uris";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
    for (const auto& u : uris) {
        // libdbus wants the address of the value, which for a string is the address of a char
        // pointer, hence the named local.
        const char* p = u.c_str();
        dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &p);
    }
    dbus_message_iter_close_container(&variant, &list);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
    dbus_message_iter_close_container(&args, &dict);
    // Sending just queues the message, and the connection takes its own reference. The flush
    // writes it out, which matters most for the imposter, since no loop serves that connection.
    // The unref then gives up the reference made here.
    dbus_connection_send(c, m, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(m);
}

// Expects dict to be already inside the array, standing on its first entry. Keys it doesn't know
// are skipped, and a key that is absent leaves the field of seen at its default.
void read_options(DBusMessageIter* dict, Seen& seen) {
    for (; dbus_message_iter_get_arg_type(dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(dict)) {
        DBusMessageIter entry, v;
        dbus_message_iter_recurse(dict, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        // Values are wrapped in a variant, so v steps inside it and the branches below read the
        // real value from v.
        dbus_message_iter_recurse(&entry, &v);
        const std::string k = key;
        const auto get_bool = [&] {
            // A D-Bus boolean is 32 bits wide. Reading it straight into a one-byte bool would
            // write past it.
            dbus_bool_t b = FALSE;
            dbus_message_iter_get_basic(&v, &b);
            return b != FALSE;
        };
        if (k == "handle_token") {
            const char* s = nullptr;
            dbus_message_iter_get_basic(&v, &s);
            seen.token = s;
        } else if (k == "directory") {
            seen.directory = get_bool();
        } else if (k == "modal") {
            seen.modal = get_bool();
        } else if (k == "multiple") {
            seen.multiple = get_bool();
        } else if (k == "current_folder") {
            DBusMessageIter bytes;
            dbus_message_iter_recurse(&v, &bytes);
            const char* data = nullptr;
            int n = 0;
            // Yields a pointer into the message and a byte count, not a terminated string.
            // Assigning with the count keeps a trailing NUL, so "/data/maps" sent with its
            // terminator is stored as 11 bytes, and the test can check that the terminator was
            // there.
            dbus_message_iter_get_fixed_array(&bytes, &data, &n);
            seen.current_folder.assign(data, static_cast<std::size_t>(n));
        } else if (k == "filters") {
            // Goes down from the list to its first filter, a name followed by an array of (kind,
            // pattern) pairs. Further filters are not looked at.
            DBusMessageIter list, filter, patterns, pattern;
            dbus_message_iter_recurse(&v, &list);
            dbus_message_iter_recurse(&list, &filter);
            const char* name = nullptr;
            dbus_message_iter_get_basic(&filter, &name);
            seen.filter_name = name;
            dbus_message_iter_next(&filter);
            for (dbus_message_iter_recurse(&filter, &patterns);
                 dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&patterns)) {
                dbus_message_iter_recurse(&patterns, &pattern);
                dbus_uint32_t kind = 9;
                dbus_message_iter_get_basic(&pattern, &kind);
                dbus_message_iter_next(&pattern);
                const char* glob = nullptr;
                dbus_message_iter_get_basic(&pattern, &glob);
                // Joins kind and pattern so that one comparison covers both: kind 0 with the
                // pattern *.lev is stored as "0:*.lev".
                seen.patterns.push_back(std::to_string(kind) + ":" + glob);
            }
        }
    }
}

// The portal's file chooser as far as a caller sees it, served from a thread.
class FakePortal {
public:
    // Leaves owned_ false and starts no thread if either connection fails, so tests must check
    // ready() first. The name is requested before the thread starts, so once ready() is true,
    // calls to the portal's name are already routed here. Without queueing, a name that is taken
    // gives a failure at once instead of a place in line.
    FakePortal(const std::string& address, Script script) : address_(address), script_(std::move(script)) {
        portal_ = connect(address);
        imposter_ = connect(address);
        if (portal_ == nullptr || imposter_ == nullptr) return;
        DBusError e;
        dbus_error_init(&e);
        owned_ = dbus_bus_request_name(portal_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &e) ==
                 DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        dbus_error_free(&e);
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~FakePortal() {
        // Assigning an empty jthread asks the old one to stop and joins it. This has to come
        // before the disconnects, because serve() uses portal_ until it returns, and the member's
        // own destructor would run after this body.
        thread_ = {};
        disconnect(portal_);
        disconnect(imposter_);
    }
    bool ready() const { return owned_; }
    // Returns a copy under the lock, since the serving thread writes seen_. It is complete once a
    // pick has had its answer, because answer() stores it before it replies.
    Seen seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    // Reads with a 20 ms timeout so that a stop request is noticed soon even on a silent bus, then
    // empties the queue before reading again. A false result from the read means the connection
    // has closed, which also ends the thread.
    void serve(std::stop_token stop) {
        while (!stop.stop_requested() && portal_ != nullptr) {
            if (!dbus_connection_read_write(portal_, 20)) return;
            while (DBusMessage* m = dbus_connection_pop_message(portal_)) {
                if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) answer(m);
                dbus_message_unref(m);
                // With `vanish`, answer() drops the connection in the middle of this inner loop,
                // so it is checked before the next pop. The message was popped and is owned here,
                // so it can still be released above.
                if (portal_ == nullptr) return;
            }
        }
    }

    // Plays the whole exchange for one call: read the two strings and the options, record them,
    // reply with the request handle, then signal the result on that handle. The reply goes out
    // first, so the caller has its handle before the outcome.
    void answer(DBusMessage* call) {
        Seen seen;
        DBusMessageIter args, dict;
        dbus_message_iter_init(call, &args);
        const char *parent = nullptr, *title = nullptr;
        dbus_message_iter_get_basic(&args, &parent);
        dbus_message_iter_next(&args);
        dbus_message_iter_get_basic(&args, &title);
        dbus_message_iter_next(&args);
        dbus_message_iter_recurse(&args, &dict);
        seen.parent = parent;
        seen.title = title;
        read_options(&dict, seen);
        const std::string caller = dbus_message_get_sender(call);
        // Derives the request path from the caller's unique name and token. A caller ":1.42" with
        // token "abc" loses the colon, has its dots replaced, and gets ".../request/1_42/abc". The
        // caller can work out the same path beforehand and listen on it before it calls, so a
        // quick Response isn't missed.
        std::string sender = caller.substr(1);
        for (char& c : sender)
            if (c == '.') c = '_';
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + seen.token;
        {
            std::lock_guard lock(mutex_);
            // seen is built afresh for each call, so the count is carried over by hand while the
            // other fields describe the latest call.
            seen.calls = seen_.calls + 1;
            seen_ = seen;
        }
        DBusMessage* reply = dbus_message_new_method_return(call);
        const char* h = handle.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &h, DBUS_TYPE_INVALID);
        dbus_connection_send(portal_, reply, nullptr);
        dbus_connection_flush(portal_);
        dbus_message_unref(reply);
        // Same path, success code and a usable uri, addressed directly to the caller: the sender
        // is what sets it apart from the real answer. A picker that didn't check the sender would
        // return /from/the/imposter.
        if (script_.imposter_first) send_response(imposter_, handle, caller.c_str(), 0, {"file:///from/the/imposter"});
        // The reply has gone out, so the caller holds a handle on which no Response will come. It
        // has to notice that the portal's name has lost its owner, or it would wait on.
        if (script_.vanish) {
            disconnect(portal_);
            return;
        }
        send_response(portal_, handle, nullptr, script_.code, script_.uris);
    }

    std::string address_;
    Script script_;
    DBusConnection* portal_ = nullptr;
    DBusConnection* imposter_ = nullptr;
    bool owned_ = false;
    std::mutex mutex_;
    Seen seen_;
    std::jthread thread_;
};

// The extensions have no dot or star. The portal test expects them as "*.lev" and "*.txt", and the
// zenity test expects both in one filter argument.
PickRequest file_request() { return {false, "Open a landscape", "Landscapes", {"lev", "txt"}, "/data/maps"}; }
// No filter and no starting folder, so the tests can check that neither is passed on.
PickRequest folder_request() { return {true, "Choose the game folder", {}, {}, std::nullopt}; }

TEST(FilePicker, PortalDeliversTheChosenFileAndIgnoresResponsesFromOtherPeers) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakePortal portal(bus.address(), {0, {"file:///home/u/My%20Maps/a%23b.lev", "file:///second"}, true, false});
    ASSERT_TRUE(portal.ready());

    const auto got = pick_with_portal(file_request(), {bus.address(), "x11:1a00007", "/nonexistent/zenity"});
    ASSERT_TRUE(got.has_value()) << got.error().reason;
    // The outer layer tells whether the portal could be used, the inner one whether a path was
    // chosen. The escapes are decoded, %20 to a space and %23 to #, and the second uri is dropped
    // because one file was asked for.
    EXPECT_EQ(*got, std::optional<std::string>("/home/u/My Maps/a#b.lev"));

    const Seen seen = portal.seen();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.parent, "x11:1a00007");
    EXPECT_EQ(seen.title, "Open a landscape");
    EXPECT_FALSE(seen.token.empty());
    EXPECT_FALSE(seen.directory);
    EXPECT_TRUE(seen.modal);
    EXPECT_FALSE(seen.multiple);
    EXPECT_EQ(seen.filter_name, "Landscapes");
    EXPECT_EQ(seen.patterns, (std::vector<std::string>{"0:*.lev", "0:*.txt"}));
    // The explicit length keeps the NUL: ten characters of path plus the terminator. Built from
    // the literal alone, the string would end before it.
    EXPECT_EQ(seen.current_folder, std::string("/data/maps\0", 11));
}

// In each case the portal accepts the request and then yields nothing usable. That must look like
// a cancel, with neither a path nor a reason, so that the user isn't shown a second dialog. Each
// case gets its own bus, so a portal that left or still owns the name can't affect the next.
TEST(FilePicker, PortalEndingsWithoutAPath) {
    struct Case {
        const char* name;
        Script script;
    };
    const Case cases[] = {
        {"cancelled", {1, {"file:///ignored"}, false, false}},
        {"other failure", {2, {}, false, false}},
        {"success without uris", {0, {}, false, false}},
        {"not a local file", {0, {"sftp://host/x"}, false, false}},
        {"portal left the bus", {0, {}, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty());
        FakePortal portal(bus.address(), c.script);
        ASSERT_TRUE(portal.ready());
        // A stand-in zenity that would answer must not be asked: the portal took the request.
        const auto got = pick_path(folder_request(), {bus.address(), "", "/bin/echo"});
        EXPECT_EQ(got.path, std::nullopt);
        EXPECT_EQ(got.unavailable, std::nullopt);  // a cancel, not a failure
        const Seen seen = portal.seen();
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(seen.directory);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.title, "Choose the game folder");
        EXPECT_TRUE(seen.patterns.empty());
        EXPECT_TRUE(seen.current_folder.empty());
    }
}

TEST(FilePicker, FallsBackToZenityWhenThereIsNoPortalOrNoBus) {
    testkit::TempDir dir;
    const auto log = dir / "args.txt";
    // Writes its arguments one per line to the log, replacing what an earlier run left, so args()
    // shows the latest run. It then prints a path with a newline, which the picker must strip.
    const auto script = dir.write("fake-zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                                     log.string() + "'\necho /picked/by/zenity\n");
    // Without the execute bit the script could not be started as a program.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const auto args = [&] {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };

    PrivateBus bus;  // up, but nobody owns the portal's name
    ASSERT_FALSE(bus.address().empty());
    const auto absent = pick_with_portal(folder_request(), {bus.address(), "", script.string()});
    ASSERT_FALSE(absent.has_value());
    // The bus itself gives this error when a name has no owner and no service can be started for
    // it. It must arrive as an error, not as an empty choice, because that difference is what
    // sends pick_path on to zenity.
    EXPECT_NE(absent.error().reason.find("ServiceUnknown"), std::string::npos) << absent.error().reason;
    EXPECT_EQ(pick_path(folder_request(), {bus.address(), "", script.string()}).path, "/picked/by/zenity");
    EXPECT_EQ(args(), "--file-selection\n--title=Choose the game folder\n--directory\n");

    // Nothing listens at this path, so the failure comes at connecting, a step earlier than the
    // missing portal above.
    const std::string no_bus = "unix:path=" + (dir / "no-such-socket").string();
    EXPECT_FALSE(pick_with_portal(file_request(), {no_bus, "", script.string()}).has_value());
    EXPECT_EQ(pick_path(file_request(), {no_bus, "", script.string()}).path, "/picked/by/zenity");
    // The starting folder gains a trailing slash, which makes zenity open that folder instead of
    // taking "maps" as a file name inside /data.
    EXPECT_EQ(args(),
              "--file-selection\n--title=Open a landscape\n--filename=/data/maps/\n"
              "--file-filter=Landscapes | *.lev *.txt\n");

    // Neither picker can start: no path, and the answer says why.
    const auto none = pick_path(file_request(), {no_bus, "", (dir / "no-such-program").string()});
    EXPECT_EQ(none.path, std::nullopt);
    ASSERT_TRUE(none.unavailable.has_value());
    // The text in brackets is the system's message for ENOENT, so the error from starting the
    // program has to be carried into the reason.
    EXPECT_EQ(*none.unavailable, "neither the desktop's file chooser nor " + (dir / "no-such-program").string() +
                                     " could start (No such file or directory)");
}

// Accepted are the file scheme in either case, an empty host or localhost, and an absolute path.
// Escapes are decoded once, with hex digits in either case: %25%3f%23 becomes "%?#". A NUL,
// escaped or raw, is refused because it would cut the path short when used as a C string. Broken
// escapes, queries and fragments are refused too.
TEST(FilePicker, FileUrisBecomeLocalPaths) {
    struct Case {
        std::string_view uri;
        std::optional<std::string> path;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"file:///home/u/a.lev", "/home/u/a.lev"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"FILE:///tmp/x", "/tmp/x"},
        {"file:///caf%C3%A9/%25%3f%23", "/caf\xC3\xA9/%?#"},
        {"file:///", "/"},
        {"file://otherhost/tmp/x", std::nullopt},
        {"http://example.org/x", std::nullopt},
        {"file:relative", std::nullopt},
        {"file://", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file:///a\0b"sv, std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file:///a?query", std::nullopt},
        {"file:///a#frag", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(path_of_file_uri(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace kx::ui::native

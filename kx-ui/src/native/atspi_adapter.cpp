// AT-SPI 2 over libdbus. The adapter finds the accessibility bus (given, from
// AT_SPI_BUS_ADDRESS, or from the session bus's launcher), embeds the
// application in the registry and then answers the screen reader's calls on
// its own thread from the last tree the host applied. The first call of a
// client asks the host for the tree and waits a moment for it; a request to
// act (click, focus, set a value, select text, scroll into view) is posted
// through the loop's proxy and reaches the UI with the next frame. When the
// last client leaves the bus the adapter lets its tree go and drops updates
// again.
#include "kx/ui/native/atspi_adapter.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "kx/base/utf8.hpp"

#include "atspi_tree.hpp"
#include "dbus_support.hpp"

namespace kx::ui::native {
namespace {

using atspi::Path;
using dbus::Connection;
using dbus::Error;
using dbus::Message;

// Adapter starts a thread that owns the bus connection, and only that thread sends or receives on
// it. Host calls change the shared tree under mutex_, queue signals in outbox_ and write to the
// eventfd wake_, which ends the thread's poll so that run sends them. Method calls go from run to
// serve, which notes the client, locks mutex_ and picks a handler by interface; the handler reads
// the tree and fills the reply through a Writer. Requests to act leave through proxy_ and change
// nothing here, so their effect shows only after a later update_if_active.
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kSocketInterface = "org.a11y.atspi.Socket";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditableText = "org.a11y.atspi.EditableText";
constexpr const char* kValue = "org.a11y.atspi.Value";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// Paired with an empty bus name, this path is how ref_or_null says "no object" where the signature
// demands a reference.
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCache = "org.a11y.atspi.Cache";
constexpr std::string_view kCachePath = "/org/a11y/atspi/cache";
// Bounds the two blocking calls, GetAddress in find_bus and GetNameOwner in registry_owner. The
// adapter thread serves nobody while one of them waits.
constexpr int kCallTimeoutMs = 3000;

// Texts on the bus must be UTF-8 without NUL; anything else is replaced.
std::string bus_text(std::string_view s) {
    // Text that is already fit for the bus is copied as it is. Otherwise it is decoded and encoded
    // again character by character, so "a", NUL, "b" becomes "a", U+FFFD, "b"; a NUL left in place
    // would end the string early, because libdbus reads it as a C string.
    if (s.find('\0') == std::string_view::npos && base::utf8_valid(s)) return std::string(s);
    std::string out;
    for (std::size_t pos = 0; pos < s.size();) {
        const char32_t c = base::utf8_next(s, pos);
        base::utf8_append(out, c == 0 ? base::kReplacementCharacter : c);
    }
    return out;
}

// Writes a message's arguments, containers nested as they are opened.
class Writer {
public:
    // stack_[0] is the iterator of the message itself and each open container uses the next slot.
    // libdbus wants writes to go to the innermost open container, which is the one top() returns.
    explicit Writer(DBusMessage* m) { dbus_message_iter_init_append(m, &stack_[0]); }
    Writer& s(std::string_view v) {
        // libdbus takes the address of a char pointer and copies the text during the append, so
        // this local string has to live only until the call returns.
        const std::string t = bus_text(v);
        const char* p = t.c_str();
        ok_ = ok_ && dbus_message_iter_append_basic(top(), DBUS_TYPE_STRING, &p);
        return *this;
    }
    // Unlike s, this does not repair its input: the caller must pass a valid object path.
    Writer& o(const std::string& path) {
        const char* p = path.c_str();
        ok_ = ok_ && dbus_message_iter_append_basic(top(), DBUS_TYPE_OBJECT_PATH, &p);
        return *this;
    }
    Writer& i(std::int32_t v) { return basic(DBUS_TYPE_INT32, &v); }
    Writer& u(std::uint32_t v) { return basic(DBUS_TYPE_UINT32, &v); }
    Writer& n(std::int16_t v) { return basic(DBUS_TYPE_INT16, &v); }
    Writer& d(double v) { return basic(DBUS_TYPE_DOUBLE, &v); }
    Writer& b(bool v) {
        // A D-Bus boolean is read through the pointer as a 32-bit dbus_bool_t, so the address of a
        // one-byte bool must not be passed.
        const dbus_bool_t x = v ? TRUE : FALSE;
        return basic(DBUS_TYPE_BOOLEAN, &x);
    }
    Writer& open(int type, const char* signature = nullptr) {
        // With 12 slots and the first taken by the message, 11 containers can be nested. Going
        // deeper marks the writer as failed, and a failed writer makes no further libdbus calls.
        if (depth_ + 1 >= stack_.size()) {
            ok_ = false;
            return *this;
        }
        // Arrays and variants need the signature of their content; structs and dict entries pass
        // none. The depth grows even if the call fails, so that the matching close stays balanced.
        ok_ = ok_ && dbus_message_iter_open_container(top(), type, signature, &stack_[depth_ + 1]);
        ++depth_;
        return *this;
    }
    Writer& close() {
        if (depth_ == 0) return *this;
        --depth_;
        // depth_ has already gone down, so top() is the parent and the slot above it is the
        // container being closed.
        ok_ = ok_ && dbus_message_iter_close_container(top(), &stack_[depth_ + 1]);
        return *this;
    }
    bool ok() const { return ok_; }

private:
    Writer& basic(int type, const void* v) {
        ok_ = ok_ && dbus_message_iter_append_basic(top(), type, v);
        return *this;
    }
    DBusMessageIter* top() { return &stack_[depth_]; }
    std::array<DBusMessageIter, 12> stack_{};
    std::size_t depth_ = 0;
    // Sticky: after the first failed append it stays false, so a chain of writes needs one check
    // at its end, before the message is sent.
    bool ok_ = true;
};

// The call being served, split for the handlers. The views point into the message and are valid
// only while serve holds it.
struct Request {
    DBusMessage* m;
    std::string_view interface, member;
};

int32_t clamp_offset(std::int64_t v, std::uint64_t length) {
    // The sign is tested first because a negative number cast to unsigned would become huge and
    // clamp to the end. With a length of 5, -3 gives 0 and 12 gives 5.
    if (v < 0) return 0;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(v), length));
}

// The host calls the public methods from its own thread, while everything from run downwards
// belongs to the adapter thread. Tree, outbox and registration flags are shared and need mutex_.
// active_ is atomic, so the host can skip an update without taking the lock.
class Adapter final : public AtspiAdapter {
public:
    Adapter(AdapterSetup setup, AtspiOptions options, std::shared_ptr<EventProxy> proxy)
        : setup_(std::move(setup)), options_(std::move(options)), proxy_(std::move(proxy)) {
        // No lock is needed yet, because the thread that shares the tree starts at the end of this
        // constructor.
        tree_.title = setup_.window_title;
        // Non-blocking, so neither a wake nor the read in run can stall. If the descriptor cannot
        // be created it stays negative; poll ignores such an entry, and the loop then relies on
        // its 200 ms timeout.
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ~Adapter() override {
        // The order matters: the stop is requested before the wake, so the loop sees it when poll
        // returns, and the descriptor is closed only after the join, while no thread can still be
        // polling it.
        thread_.request_stop();
        wake();
        thread_.join();
        if (wake_ >= 0) close(wake_);
    }

    void update_if_active(const TreeUpdate& update, ScreenPlacement placement) override {
        // Without a client the host's update ends here, before the lock and before any work on the
        // tree.
        if (!active_.load(std::memory_order_acquire)) return;
        std::vector<atspi::Signal> signals;
        {
            std::lock_guard lock(mutex_);
            signals = tree_.apply(update, placement);
            // Counts each applied update, including those that change nothing a client would hear
            // about.
            ++applied_;
            for (auto& s : signals) outbox_.push_back(std::move(s));
        }
        // Notified after the lock is released, so that note_client, waiting on the same mutex, can
        // go on at once.
        tree_ready_.notify_all();
        // The loop above moved the signals' contents but left the vector's size alone, so empty()
        // still tells whether anything was queued.
        if (!signals.empty()) wake();
    }

    void update_window_focus_state(bool focused) override {
        std::lock_guard lock(mutex_);
        // The focus is recorded even while inactive, so that a client arriving later finds the
        // right state. The signals it produces are dropped in that case.
        auto signals = tree_.set_window_focused(focused);
        if (!active_.load(std::memory_order_acquire)) return;
        for (auto& s : signals) outbox_.push_back(std::move(s));
        if (!signals.empty()) wake();
    }

    void set_window_title(const std::string& title) override {
        std::lock_guard lock(mutex_);
        if (tree_.title == title) return;
        tree_.title = title;
        // The title is kept in any case, but a signal needs both a listener and a window object to
        // come from, and an empty tree has no window.
        if (!active_.load(std::memory_order_acquire) || tree_.empty()) return;
        atspi::Signal s;
        s.source = Path{tree_.window()};
        s.member = "PropertyChange";
        s.detail = "accessible-name";
        s.data = title;
        outbox_.push_back(std::move(s));
        wake();
    }

    bool wait_until_registered(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        // Ends on success, on failure or at the timeout, whichever comes first. The result is
        // registered_ itself, so a failure and a timeout both give false if registration has not
        // happened.
        registered_cv_.wait_for(lock, timeout, [&] { return registered_ || failed_; });
        return registered_;
    }
    bool active() const override { return active_.load(std::memory_order_acquire); }
    std::uint64_t applied_updates() const override {
        std::lock_guard lock(mutex_);
        return applied_;
    }

private:
    void wake() {
        if (wake_ < 0) return;
        // The eventfd adds up what is written and one read resets it, so three wakes before the
        // thread runs cost a single pass. A write that finds the counter full may be ignored,
        // since the descriptor is readable then anyway.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = write(wake_, &one, sizeof one);
    }

    void fail() {
        std::lock_guard lock(mutex_);
        // Setting the flag and notifying lets wait_until_registered return at once instead of
        // sitting out its timeout.
        failed_ = true;
        registered_cv_.notify_all();
    }

    // The accessibility bus's address, or empty when there is none.
    std::string find_bus() {
        // The sources are tried in a fixed order: the option, the environment variable, then the
        // launcher on the session bus. open_atspi_adapter looks at the same three, so a change
        // here belongs there too.
        if (!options_.bus_address.empty()) return options_.bus_address;
        if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a != nullptr && *a != '\0') return a;
        const std::string session = dbus::session_bus_address(options_.session_bus_address);
        if (session.empty()) return {};
        Error error;
        Connection bus = dbus::open_private(session, error);
        if (!bus) return {};
        Message call{dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")};
        if (!call) return {};
        Message reply{dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kCallTimeoutMs, error.get())};
        const char* address = nullptr;
        if (!reply || !dbus_message_get_args(reply.get(), error.get(), DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID))
            return {};
        // The pointer leads into the reply, so the text is copied into the returned string before
        // the reply is released.
        return address;
    }

    void run(std::stop_token stop) {
        pthread_setname_np(pthread_self(), "kx-atspi");
        const std::string address = find_bus();
        if (address.empty()) return fail();
        Error error;
        bus_ = dbus::open_private(address, error);
        if (!bus_) return fail();
        unique_name_ = dbus_bus_get_unique_name(bus_.get());
        // name_changed depends on this match to learn that a client has left. Passing no error
        // object makes libdbus send the rule without waiting for an answer.
        dbus_bus_add_match(bus_.get(),
                           "type='signal',sender='" DBUS_SERVICE_DBUS "',interface='" DBUS_INTERFACE_DBUS
                           "',member='NameOwnerChanged'",
                           nullptr);
        dbus_uint32_t embed_serial = 0;
        {
            // The registry answers Embed later; its reply is matched by serial
            // so that calls arriving meanwhile are served.
            Message embed{dbus_message_new_method_call(kRegistryName, std::string(atspi::kRootPath).c_str(),
                                                       kSocketInterface, "Embed")};
            Writer w(embed.get());
            // Embed takes one struct, the application's own bus name and the path of its root
            // object, from which the registry can call back.
            w.open(DBUS_TYPE_STRUCT).s(unique_name_).o(std::string(atspi::kRootPath)).close();
            if (!w.ok() || !dbus_connection_send(bus_.get(), embed.get(), &embed_serial)) return fail();
            dbus_connection_flush(bus_.get());
        }
        int fd = -1;
        // The descriptor serves only as something to poll; reading and writing on it remain
        // libdbus's business.
        if (!dbus_connection_get_unix_fd(bus_.get(), &fd)) return fail();

        while (!stop.stop_requested()) {
            send_outbox();
            // The queue is drained before polling because messages libdbus has already read no
            // longer make the socket readable. Such messages can pile up during the blocking call
            // in registry_owner.
            while (Message m{dbus_connection_pop_message(bus_.get())}) {
                if (dbus_message_get_type(m.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                    dbus_message_get_reply_serial(m.get()) == embed_serial) {
                    embedded(m.get());
                    continue;
                }
                if (dbus_message_get_type(m.get()) == DBUS_MESSAGE_TYPE_ERROR &&
                    dbus_message_get_reply_serial(m.get()) == embed_serial) {
                    // A refused Embed releases the waiting host, but the loop goes on and keeps
                    // serving calls that reach the connection.
                    fail();
                    continue;
                }
                if (dbus_message_is_signal(m.get(), DBUS_INTERFACE_LOCAL, "Disconnected")) {
                    // libdbus puts this signal in the queue itself when the connection is lost.
                    // Nothing can be sent any more, so the thread ends without the Unembed below.
                    disconnected();
                    return fail();
                }
                if (dbus_message_is_signal(m.get(), DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
                    name_changed(m.get());
                    continue;
                }
                if (dbus_message_get_type(m.get()) == DBUS_MESSAGE_TYPE_METHOD_CALL) serve(m.get());
            }
            // Replies and signals are only queued by dbus_connection_send; without the flush they
            // could wait in memory while the thread sleeps in poll.
            dbus_connection_flush(bus_.get());
            std::array<pollfd, 2> fds{pollfd{fd, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
            // The timeout of 200 ms bounds how long a stop or a queued signal can go unnoticed if
            // no wake arrives. An interrupted poll just continues with the next steps.
            if (poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) {
                // Reading resets the counter; otherwise poll would return immediately from then
                // on. The outbox is emptied after this, at the top of the loop, so a signal queued
                // in between is either sent there or has left the descriptor readable again.
                std::uint64_t n = 0;
                [[maybe_unused]] const auto r = read(wake_, &n, sizeof n);
            }
            // A timeout of 0 moves whatever is ready without blocking, since the waiting was done
            // in poll. A false result means that the connection is gone.
            if (!dbus_connection_read_write(bus_.get(), 0)) {
                disconnected();
                return fail();
            }
        }
        // Leaving: the registry drops the application.
        if (registered_) {
            Message unembed{dbus_message_new_method_call(kRegistryName, std::string(atspi::kRootPath).c_str(),
                                                         kSocketInterface, "Unembed")};
            Writer w(unembed.get());
            w.open(DBUS_TYPE_STRUCT).s(unique_name_).o(std::string(atspi::kRootPath)).close();
            // No serial is asked for because no answer is awaited. The flush that follows is
            // needed since the connection is released right after it.
            if (w.ok()) dbus_connection_send(bus_.get(), unembed.get(), nullptr);
            dbus_connection_flush(bus_.get());
        }
        bus_.reset();
    }

    void embedded(DBusMessage* reply) {
        // The reply should hold one struct with the desktop's bus name and path. Types are checked
        // before each read, and a reply of another shape leaves the desktop unknown while the
        // application still counts as registered.
        DBusMessageIter it, st;
        if (dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRUCT) {
            dbus_message_iter_recurse(&it, &st);
            const char* name = nullptr;
            const char* path = nullptr;
            if (dbus_message_iter_get_arg_type(&st) == DBUS_TYPE_STRING) {
                dbus_message_iter_get_basic(&st, &name);
                dbus_message_iter_next(&st);
                if (dbus_message_iter_get_arg_type(&st) == DBUS_TYPE_OBJECT_PATH)
                    dbus_message_iter_get_basic(&st, &path);
            }
            if (name != nullptr && path != nullptr) {
                desktop_name_ = name;
                desktop_path_ = path;
            }
        }
        // The sender is the registry's unique name. note_client compares callers with it, so that
        // the registry's own calls do not count as a client.
        if (const char* sender = dbus_message_get_sender(reply)) registry_ = sender;
        std::lock_guard lock(mutex_);
        registered_ = true;
        registered_cv_.notify_all();
    }

    void disconnected() {
        // Cleared before the tree, so that host updates starting from now on are turned away at
        // the first check.
        active_.store(false, std::memory_order_release);
        std::lock_guard lock(mutex_);
        tree_.clear();
        outbox_.clear();
    }

    // A client that read the tree left the bus: when it was the last, the
    // tree goes and updates are dropped again.
    void name_changed(DBusMessage* m) {
        const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
        if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner, DBUS_TYPE_STRING,
                                   &new_owner, DBUS_TYPE_INVALID))
            return;
        // An empty new owner means that the name has left the bus. The order of the tests matters:
        // the name is erased only in that case, and the set is checked after the erase. With two
        // clients, the first departure returns here and the second goes on to deactivate.
        if (*new_owner != '\0' || clients_.erase(name) == 0 || !clients_.empty()) return;
        active_.store(false, std::memory_order_release);
        {
            std::lock_guard lock(mutex_);
            tree_.clear();
            outbox_.clear();
        }
        // Sent outside the lock. With active_ false again, the next client to call makes
        // note_client ask the host for a fresh tree.
        if (proxy_) proxy_->send({AccessEvent::Kind::Deactivated, {}});
    }

    void send_outbox() {
        std::deque<atspi::Signal> out;
        {
            std::lock_guard lock(mutex_);
            // Swapping keeps the lock short: the messages are built and sent from the local queue
            // while the host may already be filling the new one.
            out.swap(outbox_);
        }
        for (const atspi::Signal& s : out) emit(s);
    }

    void emit(const atspi::Signal& s) {
        const std::string iface = std::string("org.a11y.atspi.Event.") + s.kind;
        Message m{dbus_message_new_signal(atspi::object_path(s.source).c_str(), iface.c_str(), s.member)};
        if (!m) return;
        // The body is a text, two numbers, one variant and a dictionary of properties. Each
        // alternative of the data must write exactly one variant to keep that signature.
        Writer w(m.get());
        w.s(s.detail).i(s.detail1).i(s.detail2);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    // A variant cannot be empty, so a signal without data carries the number 0.
                    w.open(DBUS_TYPE_VARIANT, "i").i(0).close();
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    w.open(DBUS_TYPE_VARIANT, "i").i(v).close();
                } else if constexpr (std::is_same_v<T, double>) {
                    w.open(DBUS_TYPE_VARIANT, "d").d(v).close();
                } else if constexpr (std::is_same_v<T, std::string>) {
                    w.open(DBUS_TYPE_VARIANT, "s").s(v).close();
                } else {
                    w.open(DBUS_TYPE_VARIANT, "(so)");
                    ref(w, v);
                    w.close();
                }
            },
            s.data);
        // The properties dictionary is part of the signature and must be present even with nothing
        // in it.
        w.open(DBUS_TYPE_ARRAY, "{sv}").close();
        if (w.ok()) dbus_connection_send(bus_.get(), m.get(), nullptr);
    }

    void ref(Writer& w, const Path& p) { w.open(DBUS_TYPE_STRUCT).s(unique_name_).o(atspi::object_path(p)).close(); }
    void ref_or_null(Writer& w, const std::optional<Path>& p) {
        if (p) return ref(w, *p);
        w.open(DBUS_TYPE_STRUCT).s("").o(kNullPath).close();
    }
    void parent_ref(Writer& w, const Path& p) {
        // An object without a parent in the tree is placed under the desktop that the registry
        // named in its Embed reply. Until that reply has been read, the null reference is given.
        const auto parent = tree_.parent_of(p);
        if (parent) return ref(w, *parent);
        if (!desktop_name_.empty()) {
            w.open(DBUS_TYPE_STRUCT).s(desktop_name_).o(desktop_path_).close();
            return;
        }
        ref_or_null(w, std::nullopt);
    }

    void reply_error(DBusMessage* call, const char* name, const char* text) {
        Message e{dbus_message_new_error(call, name, text)};
        if (e) dbus_connection_send(bus_.get(), e.get(), nullptr);
    }

    // The first call of a client that is not the registry activates the
    // adapter; it waits briefly for the tree the host is asked for.
    void note_client(DBusMessage* call) {
        const char* sender = dbus_message_get_sender(call);
        // Calls without a sender and calls from this very connection are not clients and must not
        // activate the adapter.
        if (sender == nullptr || unique_name_ == sender) return;
        // Asked for only while the name is still unknown; once embedded or this lookup has set it,
        // no further call is made.
        if (registry_.empty()) registry_ = registry_owner();
        if (registry_ == sender) return;
        clients_.insert(sender);
        // exchange lets just the change from inactive to active through, so the host gets one
        // request however many clients arrive. The flag must be true before the request goes out,
        // or update_if_active would drop the very tree that was asked for.
        if (active_.exchange(true, std::memory_order_acq_rel)) return;
        if (proxy_) proxy_->send({AccessEvent::Kind::InitialTreeRequested, {}});
        std::unique_lock lock(mutex_);
        // Waiting releases mutex_, which lets the host apply its tree. If the time runs out the
        // call is served anyway, from a tree that is still empty.
        tree_ready_.wait_for(lock, options_.first_tree_wait, [&] { return !tree_.empty(); });
    }

    // The registry may call before it answers Embed; its name is asked for then.
    std::string registry_owner() {
        Message q{dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner")};
        // The append takes the address of a char pointer, which works because kRegistryName is
        // itself a pointer object.
        if (!q || !dbus_message_append_args(q.get(), DBUS_TYPE_STRING, &kRegistryName, DBUS_TYPE_INVALID)) return {};
        Error error;
        // Other messages that arrive during this wait stay in libdbus's queue, and the loop in run
        // pops them later. An error reply, such as for a name without an owner, gives no message
        // and so an empty result.
        Message r{dbus_connection_send_with_reply_and_block(bus_.get(), q.get(), kCallTimeoutMs, error.get())};
        const char* owner = nullptr;
        if (!r || !dbus_message_get_args(r.get(), nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID)) return {};
        return owner;
    }

    void post(AccessibilityRequest r) {
        // The handlers call this with mutex_ held, and that mutex is not recursive. The proxy
        // therefore must not call straight back into an adapter method that locks.
        if (proxy_) proxy_->send({AccessEvent::Kind::ActionRequested, std::move(r)});
    }

    void serve(DBusMessage* call) {
        const char* path = dbus_message_get_path(call);
        const char* iface = dbus_message_get_interface(call);
        const char* member = dbus_message_get_member(call);
        if (path == nullptr || member == nullptr) return;
        // D-Bus lets a caller leave the interface out. The empty name matches no handler below, so
        // such a call ends as an unknown method.
        const std::string_view interface = iface != nullptr ? iface : "";
        if (interface == "org.freedesktop.DBus.Introspectable" || interface == "org.freedesktop.DBus.Peer") {
            if (std::string_view(member) == "Ping") {
                Message r{dbus_message_new_method_return(call)};
                if (r) dbus_connection_send(bus_.get(), r.get(), nullptr);
                return;
            }
            return reply_error(call, DBUS_ERROR_UNKNOWN_METHOD, "not served");
        }
        // Answered before note_client, so reading the cache alone does not make the caller a
        // client or ask the host for a tree.
        if (std::string_view(path) == kCachePath && interface == kCache && std::string_view(member) == "GetItems") {
            // Clients read every object themselves; the cache offers none.
            Message r{dbus_message_new_method_return(call)};
            Writer w(r.get());
            w.open(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)").close();
            if (w.ok()) dbus_connection_send(bus_.get(), r.get(), nullptr);
            return;
        }
        const std::optional<Path> target = atspi::parse_object_path(path);
        if (!target) return reply_error(call, DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
        // Must come before the lock below is taken: note_client locks mutex_ itself and may wait
        // on it for the first tree.
        note_client(call);

        Message reply{dbus_message_new_method_return(call)};
        if (!reply) return;
        bool handled = false;
        {
            // Held until the handler is done, because the handlers keep pointers to tree objects
            // that an update from the host could otherwise change or remove.
            std::lock_guard lock(mutex_);
            if (!tree_.exists(*target)) {
                // A node that is no longer drawn: nothing to read or to act on.
                return reply_error(call, DBUS_ERROR_UNKNOWN_OBJECT, "the object is gone");
            }
            Writer w(reply.get());
            const Request r{call, interface, member};
            if (interface == kProperties)
                handled = properties(r, *target, w);
            else if (interface == kAccessible)
                handled = accessible(r, *target, w);
            else if (interface == kApplication)
                handled = application(r, w);
            else if (interface == kComponent)
                handled = component(r, *target, w);
            else if (interface == kAction)
                handled = action(r, *target, w);
            else if (interface == kText)
                handled = text(r, *target, w);
            else if (interface == kEditableText)
                handled = editable_text(r, *target, w);
            // A reply that could not be completed is thrown away and an error is sent in its
            // place, so a client gets one answer, never a half-written one.
            if (handled && !w.ok()) return reply_error(call, DBUS_ERROR_NO_MEMORY, "reply not built");
        }
        // Handlers return false for an unknown member and also for arguments of the wrong type, so
        // both are reported this way. Anything already written to the reply is discarded with it.
        if (!handled) return reply_error(call, DBUS_ERROR_UNKNOWN_METHOD, "not served");
        dbus_connection_send(bus_.get(), reply.get(), nullptr);
    }

    // org.a11y.atspi.Accessible
    bool accessible(const Request& r, const Path& p, Writer& w) {
        const std::string_view m = r.member;
        if (m == "GetChildAtIndex") {
            dbus_int32_t index = -1;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID)) return false;
            const auto kids = tree_.children_of(p);
            // An index outside the children gives the null reference, not an error. The sign is
            // tested before the cast, which would turn -1 into a huge index.
            if (index < 0 || static_cast<std::size_t>(index) >= kids.size())
                ref_or_null(w, std::nullopt);
            else
                ref(w, kids[static_cast<std::size_t>(index)]);
        } else if (m == "GetChildren") {
            w.open(DBUS_TYPE_ARRAY, "(so)");
            for (const Path& c : tree_.children_of(p)) ref(w, c);
            w.close();
        } else if (m == "GetIndexInParent") {
            w.i(tree_.index_in_parent(p));
        } else if (m == "GetRelationSet") {
            relations(p, w);
        } else if (m == "GetRole") {
            w.u(tree_.role_of(p));
        } else if (m == "GetRoleName" || m == "GetLocalizedRoleName") {
            w.s(tree_.role_name_of(p));
        } else if (m == "GetState") {
            const auto s = tree_.states_of(p);
            // The state set travels as an array of two 32-bit words.
            w.open(DBUS_TYPE_ARRAY, "u").u(s[0]).u(s[1]).close();
        } else if (m == "GetAttributes") {
            attributes(p, w);
        } else if (m == "GetApplication") {
            // A Path without a node stands for the application root.
            ref(w, Path{});
        } else if (m == "GetInterfaces") {
            w.open(DBUS_TYPE_ARRAY, "s");
            for (const std::string& i : tree_.interfaces_of(p)) w.s(i);
            w.close();
        } else {
            return false;
        }
        return true;
    }

    void relations(const Path& p, Writer& w) {
        w.open(DBUS_TYPE_ARRAY, "(ua(so))");
        if (const atspi::Object* o = tree_.find(p)) {
            const auto group = [&](std::uint32_t type, const std::vector<Id>& ids) {
                // Ids that are not in the tree are left out, so a client is not handed a reference
                // that serve would answer with "the object is gone". A relation left without
                // targets is not written at all.
                std::vector<Id> present;
                for (Id id : ids)
                    if (tree_.find(id) != nullptr) present.push_back(id);
                if (present.empty()) return;
                w.open(DBUS_TYPE_STRUCT).u(type).open(DBUS_TYPE_ARRAY, "(so)");
                for (Id id : present) ref(w, Path{id});
                // Closes the array of targets and then the struct around it; the outer array stays
                // open for the next group.
                w.close().close();
            };
            group(atspi::kRelationLabelledBy, o->node.labelled_by);
            group(atspi::kRelationLabelFor, o->label_for);
        }
        w.close();
    }

    void attributes(const Path& p, Writer& w) {
        w.open(DBUS_TYPE_ARRAY, "{ss}");
        if (!p.node) w.open(DBUS_TYPE_DICT_ENTRY).s("toolkit").s(kToolkitName).close();
        if (const atspi::Object* o = tree_.find(p); o != nullptr && o->node.live != Live::Off) {
            const char* live = o->node.live == Live::Polite ? "polite" : "assertive";
            w.open(DBUS_TYPE_DICT_ENTRY).s("live").s(live).close();
            w.open(DBUS_TYPE_DICT_ENTRY).s("container-live").s(live).close();
        }
        w.close();
    }

    // org.a11y.atspi.Application
    bool application(const Request& r, Writer& w) {
        if (r.member == "GetLocale") {
            w.s("");
            return true;
        }
        return false;
    }

    // org.freedesktop.DBus.Properties
    bool properties(const Request& r, const Path& p, Writer& w) {
        // A successful Set has an empty reply body, so set_property gets no writer.
        if (r.member == "Set") return set_property(r, p);
        const char* iface = nullptr;
        const char* name = nullptr;
        if (r.member == "Get") {
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name,
                                       DBUS_TYPE_INVALID))
                return false;
            return property(p, iface, name, w);
        }
        if (r.member == "GetAll") {
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID)) return false;
            // The names GetAll offers. Each must be one that property can write for that
            // interface: the dict entry is opened with the name first, and a refusal would leave
            // it without its value.
            static constexpr std::pair<const char*, const char*> kAll[] = {
                {kAccessible, "Name"},          {kAccessible, "Description"},
                {kAccessible, "Parent"},        {kAccessible, "ChildCount"},
                {kAccessible, "Locale"},        {kAccessible, "AccessibleId"},
                {kApplication, "ToolkitName"},  {kApplication, "Version"},
                {kApplication, "AtspiVersion"}, {kApplication, "Id"},
                {kAction, "NActions"},          {kValue, "MinimumValue"},
                {kValue, "MaximumValue"},       {kValue, "MinimumIncrement"},
                {kValue, "CurrentValue"},       {kValue, "Text"},
                {kText, "CharacterCount"},      {kText, "CaretOffset"},
            };
            w.open(DBUS_TYPE_ARRAY, "{sv}");
            for (const auto& [i, n] : kAll) {
                // An interface that the object does not offer yields an empty dictionary here,
                // while Get on it is refused.
                if (std::string_view(i) != iface || !serves(p, i)) continue;
                w.open(DBUS_TYPE_DICT_ENTRY).s(n);
                property(p, i, n, w);
                w.close();
            }
            w.close();
            return true;
        }
        return false;
    }

    bool serves(const Path& p, std::string_view iface) const {
        // Uses the same list that GetInterfaces reports, so the properties served agree with the
        // interfaces announced.
        for (const std::string& i : tree_.interfaces_of(p))
            if (i == iface) return true;
        return false;
    }

    // One property as a variant.
    bool property(const Path& p, std::string_view iface, std::string_view name, Writer& w) {
        if (!serves(p, iface)) return false;
        // May be null, as for the application root. The Accessible and Application branches work
        // from the path alone, which is why the null check comes only after them.
        const atspi::Object* o = tree_.find(p);
        const auto str = [&](std::string_view v) { w.open(DBUS_TYPE_VARIANT, "s").s(v).close(); };
        const auto num = [&](double v) { w.open(DBUS_TYPE_VARIANT, "d").d(v).close(); };
        const auto int32 = [&](std::int32_t v) { w.open(DBUS_TYPE_VARIANT, "i").i(v).close(); };
        if (iface == kAccessible) {
            if (name == "Name")
                str(tree_.name_of(p));
            else if (name == "Description")
                str(tree_.description_of(p));
            else if (name == "Parent") {
                w.open(DBUS_TYPE_VARIANT, "(so)");
                parent_ref(w, p);
                w.close();
            } else if (name == "ChildCount")
                int32(static_cast<std::int32_t>(tree_.children_of(p).size()));
            else if (name == "Locale")
                str("");
            else if (name == "AccessibleId")
                str(p.node ? std::to_string(p.node->value()) : std::string());
            else
                return false;
            return true;
        }
        if (iface == kApplication) {
            if (name == "ToolkitName")
                str(kToolkitName);
            else if (name == "Version")
                str("");
            else if (name == "AtspiVersion")
                str("2.1");
            else if (name == "Id")
                int32(app_id_);
            else
                return false;
            return true;
        }
        if (o == nullptr) return false;
        if (iface == kAction && name == "NActions") {
            // Tests the same support for Click that action uses, so the count agrees with what
            // GetActions lists.
            int32(o->node.supports(AccessAction::Click) ? 1 : 0);
            return true;
        }
        if (iface == kValue) {
            const std::optional<NumericRange>& range = o->node.numeric_range;
            if (name == "MinimumValue")
                num(range && range->min ? *range->min : -std::numeric_limits<double>::max());
            else if (name == "MaximumValue")
                num(range && range->max ? *range->max : std::numeric_limits<double>::max());
            else if (name == "MinimumIncrement")
                num(range ? range->step : 0.0);
            else if (name == "CurrentValue")
                num(o->node.numeric_value.value_or(0.0));
            else if (name == "Text")
                str(o->node.value.value_or(std::string()));
            else
                return false;
            return true;
        }
        if (iface == kText) {
            if (name == "CharacterCount")
                int32(static_cast<std::int32_t>(o->text_length));
            else if (name == "CaretOffset") {
                // The first offset of the pair is reported as the caret and may lie after the
                // second; GetSelection sorts them for that reason. Without a selection or caret
                // the answer is -1.
                const auto sel = tree_.selection_offsets(*o);
                int32(sel ? static_cast<std::int32_t>(sel->first) : -1);
            } else
                return false;
            return true;
        }
        return false;
    }

    bool set_property(const Request& r, const Path& p) {
        // Walked with iterators because the third argument is a variant, whose content type must
        // be checked before it is read.
        DBusMessageIter it, v;
        const char* iface = nullptr;
        const char* name = nullptr;
        if (!dbus_message_iter_init(r.m, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
        dbus_message_iter_get_basic(&it, &iface);
        if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
        dbus_message_iter_get_basic(&it, &name);
        if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) return false;
        dbus_message_iter_recurse(&it, &v);
        const std::string_view i = iface, n = name;
        if (i == kApplication && n == "Id" && !p.node && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_INT32) {
            dbus_int32_t id = 0;
            dbus_message_iter_get_basic(&v, &id);
            // Kept only to be given back when the Id property is read; object references do not
            // contain it.
            app_id_ = id;
            return true;
        }
        // Only a double is accepted; a variant of another type is refused and ends as an error
        // reply.
        if (i == kValue && n == "CurrentValue" && dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_DOUBLE) {
            const atspi::Object* o = tree_.find(p);
            double value = 0;
            dbus_message_iter_get_basic(&v, &value);
            // A value the node cannot take is ignored; the call still succeeds.
            if (o != nullptr && tree_.has_value(*o) && !o->node.disabled && std::isfinite(value))
                post({*p.node, action::kSetValue, value});
            return true;
        }
        return false;
    }

    // org.a11y.atspi.Component
    bool component(const Request& r, const Path& p, Writer& w) {
        const std::string_view m = r.member;
        const atspi::Object* o = tree_.find(p);
        // The code below reads *p.node without a check, so it depends on find returning null for a
        // path that has no node.
        if (o == nullptr) return false;
        if (m == "GetExtents") {
            dbus_uint32_t coord = 0;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_UINT32, &coord, DBUS_TYPE_INVALID)) return false;
            const atspi::Extents e = tree_.extents_of(p, coord);
            w.open(DBUS_TYPE_STRUCT).i(e.x).i(e.y).i(e.width).i(e.height).close();
        } else if (m == "GetPosition") {
            dbus_uint32_t coord = 0;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_UINT32, &coord, DBUS_TYPE_INVALID)) return false;
            const atspi::Extents e = tree_.extents_of(p, coord);
            w.i(e.x).i(e.y);
        } else if (m == "GetSize") {
            // The size does not depend on the coordinate origin, so the window type is passed and
            // no argument is read.
            const atspi::Extents e = tree_.extents_of(p, atspi::kCoordWindow);
            w.i(e.width).i(e.height);
        } else if (m == "Contains" || m == "GetAccessibleAtPoint") {
            dbus_int32_t x = 0, y = 0;
            dbus_uint32_t coord = 0;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32, &coord,
                                       DBUS_TYPE_INVALID))
                return false;
            if (m == "Contains") {
                const atspi::Extents e = tree_.extents_of(p, coord);
                // The right and bottom edges are outside: with x 10 and width 5, the columns 10 to
                // 14 are inside and 15 is not. Neighbours that touch thus never both contain a
                // point.
                w.b(x >= e.x && y >= e.y && x < e.x + e.width && y < e.y + e.height);
            } else {
                ref_or_null(w, tree_.at_point(p, x, y, coord));
            }
        } else if (m == "GetLayer") {
            w.u(*p.node == tree_.window() ? atspi::kLayerWindow : atspi::kLayerWidget);
        } else if (m == "GetMDIZOrder") {
            w.n(0);
        } else if (m == "GetAlpha") {
            w.d(1.0);
        } else if (m == "GrabFocus") {
            const bool can = o->node.supports(AccessAction::Focus) && !o->node.disabled;
            if (can) post({*p.node, action::kFocus, {}});
            // True says that the request was posted, not that the focus has moved; the client
            // learns of that from a later update.
            w.b(can);
        } else if (m == "ScrollTo" || m == "ScrollToPoint") {
            post({*p.node, action::kScrollIntoView, {}});
            w.b(true);
        } else if (m == "SetExtents" || m == "SetPosition" || m == "SetSize") {
            // Placing objects is left to the UI, so these calls get a plain refusal and not an
            // unknown-method error.
            w.b(false);
        } else {
            return false;
        }
        return true;
    }

    // org.a11y.atspi.Action: one action, the click.
    bool action(const Request& r, const Path& p, Writer& w) {
        const atspi::Object* o = tree_.find(p);
        if (o == nullptr) return false;
        const bool clickable = o->node.supports(AccessAction::Click);
        const std::string_view m = r.member;
        // Handled before the index is read, because this member takes no arguments.
        if (m == "GetActions") {
            w.open(DBUS_TYPE_ARRAY, "(sss)");
            if (clickable) w.open(DBUS_TYPE_STRUCT).s("click").s("click").s("").close();
            w.close();
            return true;
        }
        dbus_int32_t index = -1;
        if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID)) return false;
        const bool known = clickable && index == 0;
        if (m == "DoAction") {
            // A disabled node still lists its click action, but running it is refused.
            const bool act = known && !o->node.disabled;
            if (act) post({*p.node, action::kClick, {}});
            w.b(act);
        } else if (m == "GetName" || m == "GetLocalizedName" || m == "GetDescription") {
            w.s(known ? "click" : "");
        } else if (m == "GetKeyBinding") {
            w.s("");
        } else {
            return false;
        }
        return true;
    }

    // org.a11y.atspi.Text
    bool text(const Request& r, const Path& p, Writer& w) {
        const atspi::Object* o = tree_.find(p);
        if (o == nullptr || !tree_.has_text(*o)) return false;
        const std::string_view m = r.member;
        const std::string& t = o->text;
        // Offsets on the bus count characters, while the text is UTF-8, so slice converts both
        // ends to bytes. In "né!" the range 1 to 2 becomes bytes 1 to 3, which is "é". A range
        // whose end lies before its start gives an empty view.
        const std::uint64_t len = o->text_length;
        const auto slice = [&](std::int32_t a, std::int32_t b) {
            const std::size_t from = atspi::byte_of_char(t, static_cast<std::uint64_t>(a));
            const std::size_t to = atspi::byte_of_char(t, static_cast<std::uint64_t>(b));
            return std::string_view(t).substr(from, to > from ? to - from : 0);
        };
        if (m == "GetText") {
            dbus_int32_t a = 0, b = -1;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_INT32, &b, DBUS_TYPE_INVALID))
                return false;
            const std::int32_t from = clamp_offset(a, len);
            // A negative end means the end of the text: with 5 characters, 2 and -1 read the range
            // 2 to 5.
            const std::int32_t to = b < 0 ? static_cast<std::int32_t>(len) : clamp_offset(b, len);
            w.s(slice(from, to));
        } else if (m == "GetCharacterAtOffset") {
            dbus_int32_t a = 0;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_INVALID)) return false;
            const std::string_view c =
                a < 0 ? std::string_view() : slice(clamp_offset(a, len), clamp_offset(a + 1, len));
            std::size_t pos = 0;
            // An offset before the start or at the end has no character and gives 0. The negative
            // case is caught above because clamping would turn it into the first character.
            w.i(c.empty() ? 0 : static_cast<std::int32_t>(base::utf8_next(c, pos)));
        } else if (m == "GetStringAtOffset" || m == "GetTextAtOffset") {
            dbus_int32_t a = 0;
            dbus_uint32_t kind = 0;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_UINT32, &kind, DBUS_TYPE_INVALID))
                return false;
            // Both members read the same arguments but number the units differently, so unit_at is
            // told which numbering applies.
            const auto [from, to] = unit_at(*o, clamp_offset(a, len), m == "GetStringAtOffset", kind);
            w.s(slice(from, to)).i(from).i(to);
        } else if (m == "GetNSelections") {
            const auto sel = tree_.selection_offsets(*o);
            // A bare caret is a pair of equal offsets and does not count as a selection.
            w.i(sel && sel->first != sel->second ? 1 : 0);
        } else if (m == "GetSelection") {
            const auto sel = tree_.selection_offsets(*o);
            const std::uint64_t a = sel ? std::min(sel->first, sel->second) : 0;
            const std::uint64_t b = sel ? std::max(sel->first, sel->second) : 0;
            w.i(static_cast<std::int32_t>(a)).i(static_cast<std::int32_t>(b));
        } else if (m == "SetCaretOffset" || m == "AddSelection" || m == "SetSelection" || m == "RemoveSelection") {
            // The four calls are reduced to one pair of offsets: SetCaretOffset and
            // RemoveSelection make both equal, which leaves a caret and no selection. There is a
            // single selection, so an index other than 0 is refused.
            dbus_int32_t n = 0, a = 0, b = 0;
            bool args = false;
            if (m == "SetCaretOffset") {
                args = dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_INVALID);
                b = a;
            } else if (m == "AddSelection") {
                args = dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_INT32, &b, DBUS_TYPE_INVALID);
            } else if (m == "SetSelection") {
                args = dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &n, DBUS_TYPE_INT32, &a, DBUS_TYPE_INT32,
                                             &b, DBUS_TYPE_INVALID) &&
                       n == 0;
            } else {
                args = dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &n, DBUS_TYPE_INVALID) && n == 0;
                const auto sel = tree_.selection_offsets(*o);
                a = b = sel ? static_cast<std::int32_t>(sel->first) : 0;
            }
            // Wrong arguments and nodes that cannot select are answered with false, not with an
            // error. Without runs there is no line to place a position on, so nothing is posted.
            const bool act = args && !o->runs.empty() && o->node.supports(AccessAction::SetTextSelection);
            if (act) {
                post({*p.node, action::kSetTextSelection,
                      tree_.selection_positions(*o, static_cast<std::uint64_t>(clamp_offset(a, len)),
                                                static_cast<std::uint64_t>(clamp_offset(b, len)))});
            }
            w.b(act);
        } else if (m == "GetCharacterExtents" || m == "GetRangeExtents") {
            dbus_int32_t a = 0, b = 0;
            dbus_uint32_t coord = 0;
            const bool args = m == "GetCharacterExtents"
                                  ? dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_UINT32, &coord,
                                                          DBUS_TYPE_INVALID)
                                  : dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_INT32, &b,
                                                          DBUS_TYPE_UINT32, &coord, DBUS_TYPE_INVALID);
            if (!args) return false;
            // Characters are placed no finer than their line.
            atspi::Extents e = tree_.extents_of(p, coord);
            const auto off = static_cast<std::uint64_t>(clamp_offset(a, len));
            // Searches backwards for the last line that starts at or before the offset and has
            // bounds. With lines starting at 0, 10 and 20, offset 14 skips 20 and takes 10. If
            // none fits, the extents of the whole node stay in place.
            for (std::size_t i = o->runs.size(); i-- > 0;) {
                if (o->runs[i].start > off || !o->runs[i].bounds) continue;
                e = run_extents(*o->runs[i].bounds, coord);
                break;
            }
            if (m == "GetCharacterExtents")
                w.i(e.x).i(e.y).i(e.width).i(e.height);
            else
                w.open(DBUS_TYPE_STRUCT).i(e.x).i(e.y).i(e.width).i(e.height).close();
        } else if (m == "GetDefaultAttributes" || m == "GetDefaultAttributeSet") {
            w.open(DBUS_TYPE_ARRAY, "{ss}").close();
        } else if (m == "GetAttributes" || m == "GetAttributeRun") {
            // One run without attributes spans the whole text, so a client stepping from run to
            // run is done after this one.
            w.open(DBUS_TYPE_ARRAY, "{ss}").close().i(0).i(static_cast<std::int32_t>(len));
        } else if (m == "GetOffsetAtPoint") {
            w.i(-1);
        } else {
            return false;
        }
        return true;
    }

    atspi::Extents run_extents(const AccessBounds& b, std::uint32_t coord) const {
        const ScreenPlacement pl = tree_.placement();
        // Edges are rounded rather than sizes, so touching boxes still touch. At scale 1.5 a box
        // from 1 to 4 becomes 2 to 6, width 4, and a neighbour starting at 4 also starts at 6.
        const auto px = [&](double v) { return static_cast<std::int32_t>(std::lround(v * pl.scale)); };
        atspi::Extents e{px(b.left), px(b.top), std::max(0, px(b.right) - px(b.left)),
                         std::max(0, px(b.bottom) - px(b.top))};
        // The placement offset is added after scaling, so it is taken to be in pixels already. For
        // other coordinate types the result stays relative to the window.
        if (coord == atspi::kCoordScreen) {
            e.x += pl.x;
            e.y += pl.y;
        }
        return e;
    }

    // The character, word or line around an offset, as [from, to).
    std::pair<std::int32_t, std::int32_t> unit_at(const atspi::Object& o, std::int32_t at, bool granularity,
                                                  std::uint32_t kind) const {
        const auto len = static_cast<std::int32_t>(o.text_length);
        // Granularity: 0 character, 1 word, 3 line; boundary: 0 character, 1-2 word, 5-6 line.
        const bool character = kind == 0;
        // The same number can differ in meaning: 3 is a line as granularity but no known boundary,
        // and 5 is a line only as boundary. Numbers that match nothing fall through to the whole
        // text.
        const bool word = granularity ? kind == 1 : (kind == 1 || kind == 2);
        const bool line = granularity ? kind == 3 : (kind == 5 || kind == 6);
        // At the end of the text both ends equal len, which gives an empty range.
        if (character) return {at, std::min(at + 1, len)};
        if (line) {
            for (std::size_t i = o.runs.size(); i-- > 0;) {
                if (static_cast<std::int32_t>(o.runs[i].start) > at) continue;
                // A line reaches to the start of the next one, or to the end of the text for the
                // last. With starts 0, 10 and 20 and length 25, offset 14 gives 10 to 20 and
                // offset 22 gives 20 to 25.
                const auto end = i + 1 < o.runs.size() ? static_cast<std::int32_t>(o.runs[i + 1].start) : len;
                return {static_cast<std::int32_t>(o.runs[i].start), end};
            }
            return {0, len};
        }
        if (word) {
            // Decoded into code points so that character offsets can be used as indexes. This
            // relies on text_length being the number of characters in text, since the loops below
            // run up to len.
            std::vector<char32_t> cps;
            for (std::size_t pos = 0; pos < o.text.size();) cps.push_back(base::utf8_next(o.text, pos));
            const auto space = [&](std::int32_t i) {
                return cps[static_cast<std::size_t>(i)] == U' ' || cps[static_cast<std::size_t>(i)] == U'\n';
            };
            // Goes back to the start of the word, forward to its end and then over the spaces
            // after it, which belong to the word. In "ab cd ef" offset 4 gives 3 to 6, and offset
            // 2, the space itself, gives 0 to 3.
            std::int32_t from = std::min(at, len), to = from;
            while (from > 0 && !space(from - 1)) --from;
            while (to < len && !space(to)) ++to;
            while (to < len && space(to)) ++to;
            return {from, to};
        }
        return {0, len};
    }

    // org.a11y.atspi.EditableText: every edit becomes the whole new value.
    bool editable_text(const Request& r, const Path& p, Writer& w) {
        const atspi::Object* o = tree_.find(p);
        // Returning false here makes serve report an unknown method, so a read-only node behaves
        // as if it did not have this interface.
        if (o == nullptr || !tree_.editable(*o)) return false;
        const std::string_view m = r.member;
        std::optional<std::string> value;
        if (m == "SetTextContents") {
            const char* s = nullptr;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_STRING, &s, DBUS_TYPE_INVALID)) return false;
            value = s;
        } else if (m == "InsertText" && o->node.role != Role::PasswordInput) {
            dbus_int32_t at = 0, length = 0;
            const char* s = nullptr;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &at, DBUS_TYPE_STRING, &s, DBUS_TYPE_INT32,
                                       &length, DBUS_TYPE_INVALID))
                return false;
            std::string t = o->text;
            // The character offset is clamped and turned into a byte position, so the insertion
            // cannot split a multi-byte character: offset 2 in "né!" is byte 3.
            t.insert(atspi::byte_of_char(t, static_cast<std::uint64_t>(clamp_offset(at, o->text_length))), s);
            value = std::move(t);
        } else if (m == "DeleteText" && o->node.role != Role::PasswordInput) {
            dbus_int32_t a = 0, b = 0;
            if (!dbus_message_get_args(r.m, nullptr, DBUS_TYPE_INT32, &a, DBUS_TYPE_INT32, &b, DBUS_TYPE_INVALID))
                return false;
            std::string t = o->text;
            const std::size_t from =
                atspi::byte_of_char(t, static_cast<std::uint64_t>(clamp_offset(a, o->text_length)));
            const std::size_t to = atspi::byte_of_char(t, static_cast<std::uint64_t>(clamp_offset(b, o->text_length)));
            // An empty or reversed range removes nothing, yet the unchanged text is still posted
            // and the call reports success.
            if (to > from) t.erase(from, to - from);
            value = std::move(t);
        } else {
            // Reached by unknown members and by inserting into or deleting from a password input,
            // for which only replacing the whole content is accepted. The client gets false and
            // not an error.
            w.b(false);
            return true;
        }
        // The tree keeps its old text here; clients read the new one once the host has applied it
        // and sent an update.
        post({*p.node, action::kSetValue, *value});
        w.b(true);
        return true;
    }

    AdapterSetup setup_;
    AtspiOptions options_;
    std::shared_ptr<EventProxy> proxy_;

    // The adapter thread's own.
    Connection bus_;
    // The name the bus gave this connection. It heads each reference that ref writes, and
    // note_client uses it to recognise the adapter's own calls.
    std::string unique_name_;
    std::string registry_;
    // Taken from the Embed reply and empty until then, which parent_ref treats as "no desktop
    // known".
    std::string desktop_name_, desktop_path_;
    // Unique names of the callers that made the adapter active. name_changed removes them, and the
    // set running empty is what ends the active state.
    std::set<std::string> clients_;
    std::int32_t app_id_ = 0;

    // Shared with the main thread.
    mutable std::mutex mutex_;
    std::condition_variable registered_cv_;
    // Signalled after each applied update; note_client waits on it for the first tree.
    std::condition_variable tree_ready_;
    atspi::Tree tree_;
    // Signals in the order they arose, filled by the host's calls and emptied by send_outbox. It
    // is dropped together with the tree, since its signals name objects of that tree.
    std::deque<atspi::Signal> outbox_;
    std::uint64_t applied_ = 0;
    bool registered_ = false;
    bool failed_ = false;
    std::atomic<bool> active_{false};

    // Set before the thread starts and closed after it has ended, so both threads may read it
    // without a lock.
    int wake_ = -1;
    std::jthread thread_;
};

}  // namespace

std::unique_ptr<AtspiAdapter> open_atspi_adapter(AdapterSetup setup, AtspiOptions options,
                                                 std::shared_ptr<EventProxy> proxy) {
    const char* env = std::getenv("AT_SPI_BUS_ADDRESS");
    // Returns null when no source could give an address, so the caller can go without an adapter.
    // An address found here may still lead nowhere; that shows later, when wait_until_registered
    // returns false.
    if (options.bus_address.empty() && (env == nullptr || *env == '\0') &&
        dbus::session_bus_address(options.session_bus_address).empty())
        return nullptr;
    return std::make_unique<Adapter>(std::move(setup), std::move(options), std::move(proxy));
}

}  // namespace kx::ui::native

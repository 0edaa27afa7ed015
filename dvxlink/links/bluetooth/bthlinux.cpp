/*
 * Implements the Bluetooth backend over three system interfaces: BlueZ on D-Bus for devices,
 * discovery and pairing, SDP for finding the serial-port channel, and RFCOMM sockets for the data.
 * One-off queries open a short-lived bus connection each, while a discovery or a pairing agent
 * owns a connection and a thread that polls it until the object is destroyed. Those two therefore
 * call their callbacks on their own threads, and their destructors join the thread before they
 * undo what was registered with BlueZ. A connection first asks the device for its channel, then
 * opens a socket and hands it to a port object, which owns it from then on.
 */
#include "dvxlink/links/bluetooth/bthlinux.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <dbus/dbus.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace DVX {

namespace {

constexpr const char* BlueZ = "org.bluez";
constexpr const char* DeviceInterface = "org.bluez.Device1";
constexpr const char* AdapterInterface = "org.bluez.Adapter1";
constexpr const char* PropertiesInterface = "org.freedesktop.DBus.Properties";
// The same path must be used to register the handler on the connection, to announce the agent to
// BlueZ and to withdraw it, because BlueZ sends its requests to the path it was told.
constexpr const char* AgentPath = "/org/holter/dvxlink/agent";
constexpr int CallTimeoutMs = 5000;
// Bounds each wait of a worker thread, and with it how long a stop waits for an idle thread to
// notice the flag.
constexpr int WatchPollMs = 50;

// ---- Sockets ----

class TSocketPort final : public TBthPort
{
public:
    // Takes ownership of the descriptor, which the destructor shuts down and closes.
    explicit TSocketPort(int fd)
        : m_fd(fd)
    {
    }
    ~TSocketPort() override
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
    }

    // Returns the number of bytes the socket took, which may be less than size, or -1 on an error.
    // Sending the rest is up to the caller.
    int Send(const void* data, int size) override
    {
        if (size <= 0)
            return 0;
        ssize_t sent = 0;
        // MSG_NOSIGNAL makes a broken connection come back as an error; without it the process
        // would get SIGPIPE, which ends it by default.
        do
            sent = ::send(m_fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent < 0 ? -1 : static_cast<int>(sent);
    }

    // Never waits: 0 means that nothing has arrived yet, and -1 that the link failed or was closed
    // by the other side. The socket's own 0 for a closed link is turned into -1 so that the two
    // cases stay apart.
    int Receive(void* buffer, int size) override
    {
        if (size <= 0)
            return 0;
        ssize_t got = 0;
        do
            got = ::recv(m_fd, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        return got == 0 ? -1 : static_cast<int>(got); // 0: the other side has ended
    }

    int Pending() override
    {
        int waiting = 0;
        return ::ioctl(m_fd, FIONREAD, &waiting) == 0 ? waiting : -1;
    }

private:
    int m_fd;
};

bdaddr_t toBdaddr(std::uint64_t address)
{
    // BlueZ keeps an address with its lowest byte first. 0x001122334455 gives b[0] = 0x55 and b[5]
    // = 0x00, and fromBdaddr walks the bytes from the top down to reverse this.
    bdaddr_t b {};
    for (int i = 0; i < 6; ++i)
        b.b[i] = static_cast<std::uint8_t>(address >> (8 * i));
    return b;
}

std::uint64_t fromBdaddr(const bdaddr_t& b)
{
    std::uint64_t address = 0;
    for (int i = 5; i >= 0; --i)
        address = address << 8 | b.b[i];
    return address;
}

// The RFCOMM channel of the device's serial-port service, or -1.
int serialPortChannel(std::uint64_t address)
{
    const bdaddr_t any {};
    const bdaddr_t target = toBdaddr(address);
    sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
    if (!session)
        return -1;
    uuid_t service;
    sdp_uuid16_create(&service, SERIAL_PORT_SVCLASS_ID);
    // With SDP_ATTR_REQ_RANGE the upper 16 bits are the first attribute and the lower 16 the last,
    // so this asks for attributes 0 to 0xFFFF.
    std::uint32_t range = 0x0000FFFF;
    // The search lists hold pointers to local variables. They are later freed with a null
    // destructor, which releases the list nodes and leaves the variables alone.
    sdp_list_t* search = sdp_list_append(nullptr, &service);
    sdp_list_t* attributes = sdp_list_append(nullptr, &range);
    sdp_list_t* records = nullptr;
    int channel = -1;
    if (sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) == 0) {
        for (sdp_list_t* r = records; r; r = r->next) {
            auto* record = static_cast<sdp_record_t*>(r->data);
            sdp_list_t* protocols = nullptr;
            // The first record that gives a channel wins. The loop still runs to the end, since
            // each record has to be freed.
            if (channel < 0 && sdp_get_access_protos(record, &protocols) == 0) {
                const int port = sdp_get_proto_port(protocols, RFCOMM_UUID);
                channel = port > 0 ? port : -1;
                // The protocols form a list of lists: the inner lists go first, then the outer
                // one. Their elements belong to the record, so just the nodes are released, and
                // before the record itself.
                sdp_list_foreach(protocols, reinterpret_cast<sdp_list_func_t>(sdp_list_free), nullptr);
                sdp_list_free(protocols, nullptr);
            }
            sdp_record_free(record);
        }
    }
    sdp_list_free(records, nullptr);
    sdp_list_free(search, nullptr);
    sdp_list_free(attributes, nullptr);
    sdp_close(session);
    return channel;
}

// ---- D-Bus ----

// A private connection to the system bus, closed with the object.
class TBus
{
public:
    TBus()
    {
        // The discovery and the agent use their connections from threads of their own.
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        // A private connection is not shared with other users of libdbus in the process, so this
        // object may close it and read its messages without taking theirs. On failure the pointer
        // stays null, which callers test through get().
        m_conn = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
        dbus_error_free(&error);
        if (m_conn)
            dbus_connection_set_exit_on_disconnect(m_conn, false);
    }
    ~TBus()
    {
        if (m_conn) {
            // libdbus requires a private connection to be closed explicitly before its last
            // reference is released.
            dbus_connection_close(m_conn);
            dbus_connection_unref(m_conn);
        }
    }
    TBus(const TBus&) = delete;
    TBus& operator=(const TBus&) = delete;

    DBusConnection* get() const { return m_conn; }

    // Calls a method of BlueZ with the arguments `append` adds; the reply, or null.
    DBusMessage* call(const std::string& path, const char* interface, const char* method,
        const std::function<void(DBusMessageIter*)>& append = {}) const
    {
        if (!m_conn)
            return nullptr;
        DBusMessage* message = dbus_message_new_method_call(BlueZ, path.c_str(), interface, method);
        if (!message)
            return nullptr;
        if (append) {
            DBusMessageIter args;
            dbus_message_iter_init_append(message, &args);
            append(&args);
        }
        DBusError error;
        dbus_error_init(&error);
        // Blocks for at most the call timeout. A timeout, a lost connection and an error reply
        // from BlueZ all come back as null, without telling which. A reply that is returned
        // belongs to the caller, who must release it.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(m_conn, message, CallTimeoutMs, &error);
        dbus_error_free(&error);
        dbus_message_unref(message);
        return reply;
    }

    // A call whose reply says only that it was done.
    bool invoke(const std::string& path, const char* interface, const char* method,
        const std::function<void(DBusMessageIter*)>& append = {}) const
    {
        DBusMessage* reply = call(path, interface, method, append);
        if (reply)
            dbus_message_unref(reply);
        return reply != nullptr;
    }

private:
    DBusConnection* m_conn = nullptr;
};

// A connection of its own served by a thread of its own, until stop.
class TBusThread
{
public:
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // here even when its loop has already finished.
    ~TBusThread() { stop(); }

    const TBus& bus() const { return m_bus; }
    // Runs `pass` (one bounded wait on the connection; false when it broke) until stopped.
    void start(std::function<bool(DBusConnection*)> pass)
    {
        // The loop also ends when a pass returns false, which happens once the connection is lost.
        // The flag is tested between passes, so a pass that has begun runs to its end.
        m_thread = std::thread([this, pass = std::move(pass)] {
            while (!m_stop && pass(m_bus.get())) { }
        });
    }
    void stop()
    {
        // The flag is never cleared, so an object serves for one run. A second call finds nothing
        // to join and does nothing, which lets owners stop the thread before the destructor does.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    TBus m_bus;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
};

void appendPath(DBusMessageIter* args, const char* path)
{
    // libdbus takes the address of the value, which for a string or path means a pointer to the
    // character pointer.
    dbus_message_iter_append_basic(args, DBUS_TYPE_OBJECT_PATH, &path);
}

// The value of a variant when it is of the basic type `type`.
template <typename T> bool variantValue(DBusMessageIter* variant, int type, T* out)
{
    // The type is checked first because libdbus copies the value out without knowing the size of
    // T: a boolean needs a 32-bit dbus_bool_t, not a bool. A string is returned as a pointer into
    // the message and is valid only as long as the message.
    DBusMessageIter value;
    dbus_message_iter_recurse(variant, &value);
    if (dbus_message_iter_get_arg_type(&value) != type)
        return false;
    dbus_message_iter_get_basic(&value, out);
    return true;
}

// Each entry of the dictionary at `dict` (an array of string-keyed entries): its key and its value.
void forEachEntry(DBusMessageIter* dict, const std::function<void(const char* key, DBusMessageIter* value)>& visit)
{
    DBusMessageIter item;
    dbus_message_iter_recurse(dict, &item);
    for (; dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&item)) {
        DBusMessageIter pair;
        dbus_message_iter_recurse(&item, &pair);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&pair, &key);
        // An entry holds the key and then the value, so one step moves the iterator from the key
        // to the value handed to the visitor.
        dbus_message_iter_next(&pair);
        visit(key, &pair);
    }
}

// Reads a device's properties (a{sv}) into `entry`; true when a signal strength was among them.
bool readDeviceProperties(DBusMessageIter* dict, TBthDeviceEntry& entry)
{
    // Properties that are absent or of another type leave their fields as they were, so a partial
    // dictionary fills just part of the entry. For RSSI the presence alone counts, and its value
    // is not read.
    bool rssi = false;
    forEachEntry(dict, [&](const char* key, DBusMessageIter* value) {
        const std::string name = key ? key : "";
        const char* text = nullptr;
        dbus_uint32_t number = 0;
        dbus_bool_t flag = false;
        if (name == "Address" && variantValue(value, DBUS_TYPE_STRING, &text))
            entry.Address = ParseBthAddress(text).value_or(0);
        else if (name == "Name" && variantValue(value, DBUS_TYPE_STRING, &text))
            entry.Name = text;
        else if (name == "Alias" && variantValue(value, DBUS_TYPE_STRING, &text))
            entry.Alias = text;
        else if (name == "Class" && variantValue(value, DBUS_TYPE_UINT32, &number))
            entry.Class = number & 0xFFFFFF;
        else if (name == "Paired" && variantValue(value, DBUS_TYPE_BOOLEAN, &flag))
            entry.Paired = flag;
        else if (name == "RSSI")
            rssi = true;
    });
    return rssi;
}

// Every object of BlueZ's tree: its path, and each interface with its property dictionary.
void forEachInterface(
    const TBus& bus, const std::function<void(const char* path, const char* iface, DBusMessageIter* props)>& visit)
{
    // The reply nests three dictionaries: object path to interfaces, interface to properties,
    // property to value. The two outer levels are walked here and the innermost is handed to the
    // visitor, whose pointers and iterator are valid only during the call. Without a reply nothing
    // is visited.
    DBusMessage* reply = bus.call("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
    if (!reply)
        return;
    DBusMessageIter root;
    if (dbus_message_iter_init(reply, &root) && dbus_message_iter_get_arg_type(&root) == DBUS_TYPE_ARRAY)
        forEachEntry(&root, [&visit](const char* path, DBusMessageIter* interfaces) {
            forEachEntry(interfaces, [&](const char* iface, DBusMessageIter* props) { visit(path, iface, props); });
        });
    dbus_message_unref(reply);
}

// ---- Discovery ----

class TBlueZDiscovery final : public TBthDiscovery
{
public:
    TBlueZDiscovery(std::string adapter, TBthBackend::InRangeReport report)
        : m_adapter(std::move(adapter))
        , m_report(std::move(report))
    {
    }

    bool start()
    {
        if (!m_worker.bus().get())
            return false;
        // The signal filter is set before the discovery starts, so that the first reports are not
        // missed. Signals that arrive while the start call waits for its reply are queued on the
        // connection until the thread takes them.
        dbus_bus_add_match(m_worker.bus().get(),
            "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
            "member='PropertiesChanged',arg0='org.bluez.Device1'",
            nullptr);
        if (!m_worker.bus().invoke(m_adapter, AdapterInterface, "StartDiscovery"))
            return false;
        // Set once BlueZ has accepted the start, so the destructor sends StopDiscovery only for a
        // discovery that really began.
        m_started = true;
        m_worker.start([this](DBusConnection* conn) {
            if (!dbus_connection_read_write(conn, WatchPollMs))
                return false;
            // One wait may bring in several messages, so the queue is emptied before the next
            // wait. Each popped message is owned here and released after use.
            while (DBusMessage* message = dbus_connection_pop_message(conn)) {
                if (dbus_message_is_signal(message, PropertiesInterface, "PropertiesChanged"))
                    changed(dbus_message_get_path(message), message);
                dbus_message_unref(message);
            }
            return true;
        });
        return true;
    }

    ~TBlueZDiscovery() override
    {
        // The thread must end first, because it uses the report callback and the same connection.
        // StopDiscovery goes out on the connection that started the discovery, since BlueZ ties a
        // discovery to the client that asked for it.
        m_worker.stop();
        if (m_started)
            m_worker.bus().invoke(m_adapter, AdapterInterface, "StopDiscovery");
    }

private:
    void changed(const char* path, DBusMessage* message)
    {
        DBusMessageIter args;
        TBthDeviceEntry changedOnly;
        // The signal's first argument is the interface name, which is skipped to reach the
        // dictionary of changed properties. A change without a signal strength is no sign that the
        // device was just heard, so it is dropped.
        if (!path || !dbus_message_iter_init(message, &args) || !dbus_message_iter_next(&args)
            || !readDeviceProperties(&args, changedOnly))
            return;
        // The signal carries just the properties that changed, often without address, name or
        // pairing state. The full set is therefore fetched before the device is reported.
        DBusMessage* reply = m_worker.bus().call(path, PropertiesInterface, "GetAll", [](DBusMessageIter* a) {
            const char* iface = DeviceInterface;
            dbus_message_iter_append_basic(a, DBUS_TYPE_STRING, &iface);
        });
        if (!reply)
            return;
        TBthDeviceEntry entry;
        DBusMessageIter all;
        if (dbus_message_iter_init(reply, &all)) {
            readDeviceProperties(&all, entry);
            // Runs on the discovery's own thread, so the receiver must guard what it shares with
            // other threads.
            m_report(entry);
        }
        dbus_message_unref(reply);
    }

    // Declared first and so destroyed last, after the callback. The explicit stop in the
    // destructor keeps the thread from using a callback that is already gone.
    TBusThread m_worker;
    std::string m_adapter;
    TBthBackend::InRangeReport m_report;
    bool m_started = false;
};

// ---- Pairing agent ----

class TBlueZAgent final : public TBthAgent
{
public:
    explicit TBlueZAgent(TBthBackend::PinSource pinFor)
        : m_pinFor(std::move(pinFor))
    {
    }

    bool start()
    {
        static const DBusObjectPathVTable table
            = { nullptr, &TBlueZAgent::dispatch, nullptr, nullptr, nullptr, nullptr };
        const TBus& bus = m_worker.bus();
        // The handler is in place before BlueZ learns of the agent, so a request that follows at
        // once finds it. The object's own address is passed along and comes back as the last
        // argument of dispatch.
        if (!bus.get() || !dbus_connection_register_object_path(bus.get(), AgentPath, &table, this))
            return false;
        m_registeredPath = true;
        m_registered = bus.invoke("/org/bluez", "org.bluez.AgentManager1", "RegisterAgent", [](DBusMessageIter* a) {
            appendPath(a, AgentPath);
            // Declares that the agent can enter a code but not show one, so BlueZ asks it for the
            // PIN or passkey.
            const char* capability = "KeyboardOnly";
            dbus_message_iter_append_basic(a, DBUS_TYPE_STRING, &capability);
        });
        // BlueZ asks the default agent when a socket's security needs pairing, so the agent takes that
        // place while the link connects; BlueZ hands it back to another agent when this one goes.
        if (m_registered) {
            // The answer is not examined: the return value of start tells whether the agent was
            // registered, not whether it became the default one.
            bus.invoke("/org/bluez", "org.bluez.AgentManager1", "RequestDefaultAgent",
                [](DBusMessageIter* a) { appendPath(a, AgentPath); });
            m_worker.start(
                [](DBusConnection* conn) { return dbus_connection_read_write_dispatch(conn, WatchPollMs) != 0; });
        }
        return m_registered;
    }

    ~TBlueZAgent() override
    {
        // The order reverses start: the thread ends, BlueZ forgets the agent, then the handler is
        // removed. The two flags are separate because registering the path can succeed and the
        // agent still be refused.
        m_worker.stop();
        const TBus& bus = m_worker.bus();
        if (m_registered)
            bus.invoke("/org/bluez", "org.bluez.AgentManager1", "UnregisterAgent",
                [](DBusMessageIter* a) { appendPath(a, AgentPath); });
        if (m_registeredPath)
            dbus_connection_unregister_object_path(bus.get(), AgentPath);
    }

private:
    static DBusHandlerResult dispatch(DBusConnection* conn, DBusMessage* message, void* self)
    {
        // A static function is needed for the C callback table, and the object arrives through the
        // user pointer. A null answer means that the message was no method call, and libdbus then
        // offers it to other handlers.
        DBusMessage* reply = static_cast<TBlueZAgent*>(self)->answer(message);
        if (!reply)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        dbus_connection_send(conn, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusMessage* answer(DBusMessage* message)
    {
        constexpr const char* agent = "org.bluez.Agent1";
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return nullptr;
        // Both requests need just an empty reply, as the agent keeps no state of a pairing in
        // progress.
        if (dbus_message_is_method_call(message, agent, "Release")
            || dbus_message_is_method_call(message, agent, "Cancel"))
            return dbus_message_new_method_return(message);
        const bool pinCode = dbus_message_is_method_call(message, agent, "RequestPinCode");
        const bool passkey = dbus_message_is_method_call(message, agent, "RequestPasskey");
        const char* device = nullptr;
        std::optional<std::string> pin;
        // The PIN is looked up by the address in the device's object path. A path that gives no
        // address, or a device for which the source has no PIN, leaves it empty and leads to the
        // rejection below.
        if ((pinCode || passkey)
            && dbus_message_get_args(message, nullptr, DBUS_TYPE_OBJECT_PATH, &device, DBUS_TYPE_INVALID))
            if (const auto address = AddressFromDevicePath(device))
                pin = m_pinFor(*address);
        char* end = nullptr;
        // Older pairing wants the code as text and passkey pairing as a number, so "0042" is sent
        // unchanged as a PIN code but as 42 as a passkey.
        const unsigned long number = pin ? std::strtoul(pin->c_str(), &end, 10) : 0;
        if (pin && pinCode) {
            DBusMessage* reply = dbus_message_new_method_return(message);
            const char* text = pin->c_str();
            dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
            return reply;
        }
        // A passkey has at most six decimal digits. Text after the digits, as in "12a4", or a
        // number above 999999 is refused, because it cannot be sent as a passkey.
        if (pin && passkey && end && *end == 0 && number <= 999999) {
            DBusMessage* reply = dbus_message_new_method_return(message);
            const dbus_uint32_t key = static_cast<dbus_uint32_t>(number);
            dbus_message_append_args(reply, DBUS_TYPE_UINT32, &key, DBUS_TYPE_INVALID);
            return reply;
        }
        return dbus_message_new_error(message, "org.bluez.Error.Rejected", "not the device being connected");
    }

    TBusThread m_worker;
    TBthBackend::PinSource m_pinFor;
    bool m_registeredPath = false;
    bool m_registered = false;
};

// ---- The backend ----

class TLinuxBthBackend final : public TBthBackend
{
public:
    bool ApiAvailable() override
    {
        TBus bus;
        // True when some process owns the BlueZ name at this moment. Asking does not start the
        // service.
        return bus.get() && dbus_bus_name_has_owner(bus.get(), BlueZ, nullptr);
    }

    bool SocketsAvailable() override
    {
        // Opening an RFCOMM socket and closing it again shows whether the system supports the
        // protocol; no device is contacted.
        const int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    // Lists the devices BlueZ knows whether paired or not, so callers filter by the entry's Paired
    // flag. Without a bus or a reply the list is empty.
    std::vector<TBthDeviceEntry> Devices() override
    {
        std::vector<TBthDeviceEntry> devices;
        TBus bus;
        forEachInterface(bus, [&](const char*, const char* iface, DBusMessageIter* props) {
            if (iface && std::strcmp(iface, DeviceInterface) == 0) {
                TBthDeviceEntry entry;
                readDeviceProperties(props, entry);
                devices.push_back(std::move(entry));
            }
        });
        return devices;
    }

    std::unique_ptr<TBthDiscovery> StartDiscovery(InRangeReport report) override
    {
        std::string adapter;
        TBus bus;
        forEachInterface(bus, [&](const char* path, const char* iface, DBusMessageIter*) {
            // With several adapters the first one in BlueZ's reply is used.
            if (adapter.empty() && path && iface && std::strcmp(iface, AdapterInterface) == 0)
                adapter = path;
        });
        if (adapter.empty())
            return nullptr;
        auto discovery = std::make_unique<TBlueZDiscovery>(adapter, std::move(report));
        // When the start fails, the object is destroyed on return and the caller gets null.
        return discovery->start() ? std::move(discovery) : nullptr;
    }

    std::unique_ptr<TBthAgent> RegisterAgent(PinSource pinFor) override
    {
        auto agent = std::make_unique<TBlueZAgent>(std::move(pinFor));
        return agent->start() ? std::move(agent) : nullptr;
    }

    // Blocks through the service query and the connection attempt. On failure it returns null and,
    // when error is given, leaves an errno value there.
    std::unique_ptr<TBthPort> ConnectRfcomm(std::uint64_t address, int* error) override
    {
        if (error)
            *error = 0;
        const int channel = serialPortChannel(address);
        if (channel < 0) {
            if (error)
                *error = EHOSTUNREACH;
            return nullptr;
        }
        const int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
        if (fd < 0) {
            if (error)
                *error = errno;
            return nullptr;
        }
        sockaddr_rc target {};
        target.rc_family = AF_BLUETOOTH;
        target.rc_bdaddr = toBdaddr(address);
        target.rc_channel = static_cast<std::uint8_t>(channel);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            // errno is stored before the socket is closed, since close may overwrite it.
            if (error)
                *error = errno;
            ::close(fd);
            return nullptr;
        }
        return MakeSocketPort(fd);
    }

    std::vector<TRfcommBinding> RfcommBindings() override
    {
        std::vector<TRfcommBinding> bindings;
        const int fd = ::socket(AF_BLUETOOTH, SOCK_RAW | SOCK_CLOEXEC, BTPROTO_RFCOMM);
        if (fd < 0)
            return bindings;
        // The request is a header followed by an array of entries, so the buffer has room for the
        // largest number of devices. dev_num tells the kernel that capacity and holds the number
        // of filled entries afterwards.
        std::vector<std::uint8_t> buffer(sizeof(rfcomm_dev_list_req) + RFCOMM_MAX_DEV * sizeof(rfcomm_dev_info));
        auto* list = reinterpret_cast<rfcomm_dev_list_req*>(buffer.data());
        list->dev_num = RFCOMM_MAX_DEV;
        if (::ioctl(fd, RFCOMMGETDEVLIST, list) == 0)
            for (int i = 0; i < std::min<int>(list->dev_num, RFCOMM_MAX_DEV); ++i)
                bindings.push_back({ list->dev_info[i].id, fromBdaddr(list->dev_info[i].dst) });
        ::close(fd);
        return bindings;
    }
};

} // namespace

std::unique_ptr<TBthPort> MakeSocketPort(int fd)
{
    return fd < 0 ? nullptr : std::make_unique<TSocketPort>(fd);
}

std::optional<std::uint64_t> AddressFromDevicePath(const std::string& path)
{
    // For "/org/bluez/hci0/dev_00_11_22_33_44_55" the last "/dev_" is found and its 5 characters
    // skipped, leaving "00_11_22_33_44_55", which is parsed with the underscore as separator.
    const auto at = path.rfind("/dev_");
    if (at == std::string::npos)
        return std::nullopt;
    return ParseBthAddress(path.substr(at + 5), '_');
}

TBthBackend& SystemBthBackend()
{
    // Created at the first call, which C++ makes safe between threads, and shared by all callers.
    static TLinuxBthBackend backend;
    return backend;
}

} // namespace DVX

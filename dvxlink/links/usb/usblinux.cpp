/*
 * Finds USB adapters and opens them as byte ports, through libftdi for the FTDI bridges and
 * through libusb for the other two kinds. Both port classes keep received bytes in a buffer of
 * their own, because a USB read can bring more than the caller asked for; reads serve that buffer
 * before going to the device. Listing and opening are tied together by bus number and device
 * address: an FTDI location packs them, a maker device's path spells them out, and a bridge's
 * number is its rank in that order. The bus assigns the address at plug-in, so a location or path
 * holds only until the device is plugged in again.
 */
#include "dvxlink/links/usb/usblinux.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <ftdi.h>
#include <libudev.h>
#include <libusb.h>

#include "dvxlink/kit/config.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

// One libusb context for the process, made on first use; null when the stack cannot start.
libusb_context* usbContext()
{
    // Initialised once, on the first call; a failed start is kept as null and not tried again.
    static libusb_context* context = [] {
        libusb_context* c = nullptr;
        return libusb_init(&c) == 0 ? c : nullptr;
    }();
    return context;
}

std::uint32_t locationOf(libusb_device* dev)
{
    // The bus number sits above the low 8 bits, which hold the address: bus 3, address 12 gives 3
    // * 256 + 12 = 780.
    return static_cast<std::uint32_t>(libusb_get_bus_number(dev)) << 8 | libusb_get_device_address(dev);
}

// ---- FTDI adapters ----

class FtdiPort final : public TUsbPort
{
public:
    // Takes over an opened context, which the destructor closes and frees.
    explicit FtdiPort(ftdi_context* ctx)
        : m_ctx(ctx)
    {
    }
    ~FtdiPort() override
    {
        ftdi_usb_close(m_ctx);
        ftdi_free(m_ctx);
    }

    int Write(const void* data, int size, int timeoutMs) override
    {
        if (size <= 0)
            return 0;
        // libftdi takes its timeout from the context, so it is set anew for each write; 0 or less
        // selects the value last given to SetTimeouts.
        m_ctx->usb_write_timeout = timeoutMs > 0 ? timeoutMs : m_writeTimeout;
        const int n = ftdi_write_data(m_ctx, static_cast<const unsigned char*>(data), size);
        return n < 0 ? -1 : n;
    }

    int Read(void* buffer, int size, int timeoutMs) override
    {
        if (size <= 0)
            return 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        int got = 0;
        const std::int64_t deadline = NowMs() + std::max(timeoutMs, 0);
        // Buffered bytes are handed out before the clock is checked, so whatever the last fill
        // brought is still delivered at the deadline. With a timeout of 0 the device is not asked
        // at all and the call returns just what is buffered. If 2 bytes are wanted and a fill
        // brings 5, the other 3 stay for the next call.
        for (;;) {
            const int take = std::min(size - got, static_cast<int>(m_rx.size()));
            std::copy_n(m_rx.begin(), take, out + got);
            m_rx.erase(m_rx.begin(), m_rx.begin() + take);
            got += take;
            if (got == size || NowMs() >= deadline)
                break;
            if (fill() < 0)
                return got > 0 ? got : -1;
        }
        return got;
    }

    int RxQueue() override
    {
        // The count is of bytes already moved to this side, so the chip is read first; that read
        // can take as long as the latency timer. If it fails, the bytes buffered earlier still
        // count.
        fill();
        return static_cast<int>(m_rx.size());
    }
    // Writes are synchronous, so no output queue is kept on this side.
    int TxQueue() override { return 0; }

    void Purge() override
    {
        // Bytes wait in two places, here and in the chip; clearing one alone would let old input
        // turn up in a later read.
        m_rx.clear();
        ftdi_tcioflush(m_ctx);
    }
    // libftdi accepts 1 to 255 ms and refuses 0, so 0 becomes the shortest latency.
    void SetLatency(std::uint8_t ms) override { ftdi_set_latency_timer(m_ctx, ms ? ms : 1); }
    void SetTransferSizes(int in, int out) override
    {
        ftdi_read_data_set_chunksize(m_ctx, static_cast<unsigned>(in));
        ftdi_write_data_set_chunksize(m_ctx, static_cast<unsigned>(out));
    }
    void SetTimeouts(int readMs, int writeMs) override
    {
        m_readTimeout = readMs;
        // Kept here as well because Write() overwrites the context's value.
        m_writeTimeout = writeMs;
        m_ctx->usb_read_timeout = readMs;
        m_ctx->usb_write_timeout = writeMs;
    }

private:
    // What the chip holds now: one read, which returns after the latency timer when nothing came.
    int fill()
    {
        unsigned char chunk[4096];
        const int n = ftdi_read_data(m_ctx, chunk, sizeof chunk);
        if (n > 0)
            m_rx.insert(m_rx.end(), chunk, chunk + n);
        return n;
    }

    ftdi_context* m_ctx;
    // Received bytes not yet handed out, oldest first.
    std::vector<std::uint8_t> m_rx;
    int m_readTimeout = 600;
    int m_writeTimeout = 500;
};

// ---- Devices driven through libusb: the maker's device and the bridges ----

class LibusbPort final : public TUsbPort
{
public:
    // Takes over a handle on which interface 0 is already claimed. The packet size is raised to at
    // least 64, which also keeps the rounding in fill() from dividing by zero.
    LibusbPort(libusb_device_handle* handle, std::uint8_t in, std::uint8_t out, int packet)
        : m_handle(handle)
        , m_in(in)
        , m_out(out)
        , m_packet(std::max(packet, 64))
    {
    }
    ~LibusbPort() override
    {
        libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
    }

    int Write(const void* data, int size, int timeoutMs) override
    {
        if (size <= 0)
            return 0;
        int done = 0;
        const int rc
            = libusb_bulk_transfer(m_handle, m_out, const_cast<unsigned char*>(static_cast<const unsigned char*>(data)),
                size, &done, static_cast<unsigned>(timeoutMs > 0 ? timeoutMs : 500));
        // A transfer can time out after moving part of the data, so the count decides before the
        // code does: 128 of 512 bytes sent returns 128, a timeout with nothing sent returns 0, and
        // another error with nothing sent returns -1.
        if (rc != 0 && done == 0)
            return rc == LIBUSB_ERROR_TIMEOUT ? 0 : -1;
        return done;
    }

    int Read(void* buffer, int size, int timeoutMs) override
    {
        if (size <= 0)
            return 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        int got = take(out, size);
        const std::int64_t deadline = NowMs() + std::max(timeoutMs, 0);
        while (got < size) {
            const int left = static_cast<int>(deadline - NowMs());
            // libusb takes a timeout of 0 as no limit, so the wait is held at 1 ms or more. A call
            // with timeout 0 therefore still tries the device once, briefly, when the buffer does
            // not hold enough.
            const int rc = fill(std::max(left, 1), size - got);
            got += take(out + got, size - got);
            // An error shows as -1 only if this call has nothing to return; otherwise the bytes in
            // hand go out first.
            if (rc < 0)
                return got > 0 ? got : -1;
            if (NowMs() >= deadline)
                break;
        }
        return got;
    }

    int RxQueue() override
    {
        // A 1 ms read of one packet at most, added to what is buffered; a caller that polls this
        // gathers input without losing it.
        fill(1, m_packet);
        return static_cast<int>(m_rx.size());
    }
    int TxQueue() override { return 0; }

    bool VendorRequest(bool in, std::uint8_t request, std::uint16_t value, std::uint16_t* answer) override
    {
        unsigned char data[2] = {};
        const auto type = static_cast<std::uint8_t>(
            unsigned { LIBUSB_REQUEST_TYPE_VENDOR } | unsigned { LIBUSB_RECIPIENT_DEVICE }
            | unsigned { in ? LIBUSB_ENDPOINT_IN : LIBUSB_ENDPOINT_OUT });
        const int rc = libusb_control_transfer(m_handle, type, request, value, 0, in ? data : nullptr, in ? 2 : 0, 500);
        // An inbound request has to bring both bytes; a shorter reply counts as failure and leaves
        // the answer untouched.
        if (rc < 0 || (in && rc < 2))
            return false;
        if (in && answer)
            *answer = core::GetU16(data, 0);
        return true;
    }

private:
    int take(std::uint8_t* out, int size)
    {
        const int n = std::min(size, static_cast<int>(m_rx.size()));
        std::copy_n(m_rx.begin(), n, out);
        m_rx.erase(m_rx.begin(), m_rx.begin() + n);
        return n;
    }

    // One bulk read of whole packets (a device may always send a full packet), kept in m_rx.
    int fill(int timeoutMs, int want)
    {
        // Rounded up to whole packets, since libusb reports an overflow when a packet does not fit
        // the buffer. For 100 bytes and packets of 64: (100 + 63) / 64 = 2 packets, so 128 bytes
        // are requested and any surplus stays in m_rx.
        const int size = (std::max(want, 1) + m_packet - 1) / m_packet * m_packet;
        std::vector<unsigned char> chunk(static_cast<std::size_t>(size));
        int done = 0;
        const int rc
            = libusb_bulk_transfer(m_handle, m_in, chunk.data(), size, &done, static_cast<unsigned>(timeoutMs));
        if (done > 0)
            m_rx.insert(m_rx.end(), chunk.begin(), chunk.begin() + done);
        // A timeout is no error: it returns the count so far, which may be 0.
        if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT && done == 0)
            return -1;
        return done;
    }

    libusb_device_handle* m_handle;
    std::uint8_t m_in;
    std::uint8_t m_out;
    int m_packet;
    std::vector<std::uint8_t> m_rx;
};

// Opens a device and its first interface with one bulk endpoint each way.
std::unique_ptr<TUsbPort> openLibusb(libusb_device* dev)
{
    // A device that is not configured has no active descriptor and cannot be opened here.
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(dev, &config) != 0 || !config)
        return nullptr;
    // Zero stands for "not found", which works because endpoint 0 is the control endpoint and
    // cannot be a bulk one.
    std::uint8_t in = 0;
    std::uint8_t out = 0;
    int packet = 64;
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                if (!in) {
                    in = ep.bEndpointAddress;
                    // The inbound endpoint's size is the one kept, as it is reads that are rounded
                    // to whole packets.
                    packet = ep.wMaxPacketSize;
                }
            } else if (!out) {
                out = ep.bEndpointAddress;
            }
        }
    }
    // The addresses and the packet size are copied out by now, so the descriptor can go before the
    // first return that follows.
    libusb_free_config_descriptor(config);
    if (!in || !out)
        return nullptr;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(dev, &handle) != 0 || !handle)
        return nullptr;
    // Has to come before the claim: libusb then detaches a kernel driver from the interface when
    // it is claimed and attaches it again on release.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    if (libusb_claim_interface(handle, 0) != 0) {
        // No port object exists yet to close the handle.
        libusb_close(handle);
        return nullptr;
    }
    return std::make_unique<LibusbPort>(handle, in, out, packet);
}

// The devices of the bus, released with the list.
struct DeviceList
{
    libusb_device** list = nullptr;
    ssize_t count = 0;
    DeviceList()
    {
        // libusb would read a null context as its default one, so without a context the list stays
        // empty. An error comes back as a negative count and is raised to 0.
        if (libusb_context* c = usbContext())
            count = std::max<ssize_t>(libusb_get_device_list(c, &list), 0);
    }
    ~DeviceList()
    {
        // The 1 also drops the list's reference to each device. A device that was opened stays
        // alive, because its handle holds a reference of its own.
        if (list)
            libusb_free_device_list(list, 1);
    }
};

// These texts are compared as whole strings, so the width and upper case matter: 0x1a2b and 0x3c
// give "VID_1A2B&PID_003C".
std::string idTextOf(unsigned vendor, unsigned product)
{
    char text[32];
    std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", vendor & 0xFFFF, product & 0xFFFF);
    return text;
}

class SystemBackend final : public TUsbBackend
{
public:
    std::vector<std::uint32_t> FtdiLocations() override
    {
        std::vector<std::uint32_t> found;
        ftdi_context* ctx = ftdi_new();
        if (!ctx)
            return found;
        ftdi_device_list* list = nullptr;
        // With both ids 0, libftdi searches for its own set of default FTDI ids.
        if (ftdi_usb_find_all(ctx, &list, 0, 0) > 0)
            for (ftdi_device_list* d = list; d; d = d->next)
                found.push_back(locationOf(d->dev));
        // The list refers to devices of the context's libusb session, so it is freed before the
        // context.
        ftdi_list_free(&list);
        ftdi_free(ctx);
        return found;
    }

    std::unique_ptr<TUsbPort> OpenFtdi(std::uint32_t location) override
    {
        // The same context has to enumerate and open, since the devices found belong to its libusb
        // session. On success it passes to the FtdiPort; on the failure paths it is freed here.
        ftdi_context* ctx = ftdi_new();
        if (!ctx)
            return nullptr;
        ftdi_device_list* list = nullptr;
        bool opened = false;
        if (ftdi_usb_find_all(ctx, &list, 0, 0) > 0)
            for (ftdi_device_list* d = list; d && !opened; d = d->next)
                if (locationOf(d->dev) == location)
                    opened = ftdi_usb_open_dev(ctx, d->dev) == 0;
        ftdi_list_free(&list);
        if (!opened) {
            ftdi_free(ctx);
            return nullptr;
        }
        return std::make_unique<FtdiPort>(ctx);
    }

    std::vector<TUsbDeviceEntry> MakerDevices(const std::string& idText) override
    {
        std::vector<TUsbDeviceEntry> found;
        udev* u = udev_new();
        if (!u)
            return found;
        udev_enumerate* e = udev_enumerate_new(u);
        // The DEVTYPE match leaves out the interfaces, which udev lists under the same subsystem.
        if (e && udev_enumerate_add_match_subsystem(e, "usb") == 0
            && udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device") == 0
            && udev_enumerate_scan_devices(e) == 0) {
            udev_list_entry* entry = nullptr;
            udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
            {
                udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
                if (!dev)
                    continue;
                const char* vendor = udev_device_get_sysattr_value(dev, "idVendor");
                const char* product = udev_device_get_sysattr_value(dev, "idProduct");
                const char* bus = udev_device_get_sysattr_value(dev, "busnum");
                const char* address = udev_device_get_sysattr_value(dev, "devnum");
                const char* description = udev_device_get_sysattr_value(dev, "product");
                // The description is optional and becomes empty text; a device lacking one of the
                // other four cannot be identified or addressed, so it is passed over.
                if (vendor && product && bus && address) {
                    const std::string id = idTextOf(static_cast<unsigned>(std::strtoul(vendor, nullptr, 16)),
                        static_cast<unsigned>(std::strtoul(product, nullptr, 16)));
                    if (id == idText) {
                        char path[64];
                        // OpenMakerDevice() parses this form back, so the two formats must change
                        // together. Bus 1 and address 5 give "/dev/bus/usb/001/005#" followed by
                        // the id text.
                        std::snprintf(path, sizeof path, "/dev/bus/usb/%03lu/%03lu#", std::strtoul(bus, nullptr, 10),
                            std::strtoul(address, nullptr, 10));
                        found.push_back({ path + id, description ? description : "" });
                    }
                }
                // The attribute strings belong to the device object, so the entry has to be built
                // before this release.
                udev_device_unref(dev);
            }
        }
        if (e)
            udev_enumerate_unref(e);
        udev_unref(u);
        return found;
    }

    std::unique_ptr<TUsbPort> OpenMakerDevice(const std::string& path) override
    {
        unsigned long bus = 0;
        unsigned long address = 0;
        // Just the two numbers are taken from the path; the id after the "#" is not relied on, as
        // the device is asked for its own below.
        if (std::sscanf(path.c_str(), "/dev/bus/usb/%lu/%lu#", &bus, &address) != 2)
            return nullptr;
        DeviceList devices;
        for (ssize_t i = 0; i < devices.count; ++i) {
            libusb_device* dev = devices.list[i];
            if (libusb_get_bus_number(dev) == bus && libusb_get_device_address(dev) == address) {
                libusb_device_descriptor desc {};
                // The address may have passed to another device since the listing. As it is unique
                // on its bus, a mismatch ends the search.
                if (libusb_get_device_descriptor(dev, &desc) != 0
                    || idTextOf(desc.idVendor, desc.idProduct) != UsbIdText())
                    return nullptr;
                return openLibusb(dev);
            }
        }
        return nullptr;
    }

    std::unique_ptr<TUsbPort> OpenBridge(int number) override
    {
        // Without the bridge's numbers no device is taken for one.
        if (number < 0 || UsbBridgeVendorId() == 0)
            return nullptr;
        DeviceList devices;
        // These pointers are borrowed from the device list, which has to outlive the opening at
        // the end.
        std::vector<libusb_device*> bridges;
        for (ssize_t i = 0; i < devices.count; ++i) {
            libusb_device_descriptor desc {};
            if (libusb_get_device_descriptor(devices.list[i], &desc) == 0 && desc.idVendor == UsbBridgeVendorId()
                && desc.idProduct == UsbBridgeProductId())
                bridges.push_back(devices.list[i]);
        }
        // Ranking by location gives the numbers a fixed meaning whatever order libusb lists in:
        // bridges at addresses 7 and 4 of bus 1 have locations 263 and 260, so number 0 is the one
        // at address 4. Plugging one in or out can shift the numbers.
        std::sort(bridges.begin(), bridges.end(),
            [](libusb_device* a, libusb_device* b) { return locationOf(a) < locationOf(b); });
        if (static_cast<std::size_t>(number) >= bridges.size())
            return nullptr;
        return openLibusb(bridges[static_cast<std::size_t>(number)]);
    }
};

} // namespace

TUsbBackend& SystemUsbBackend()
{
    static SystemBackend backend;
    return backend;
}

} // namespace DVX

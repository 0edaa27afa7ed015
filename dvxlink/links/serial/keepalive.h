#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// The keep-alive worker that the byte links (a serial port, a Bluetooth socket) run beside their
// caller: a recorder that streams keeps streaming only while it hears from the computer, and the
// input it streams must not pile up while nobody reads.
namespace DVX {

// The step of every polled wait on a byte link: short enough that a stop, arriving bytes or an
// emptied queue are seen at once.
inline constexpr int LinkPollMs = 1;
// Surplus input: above this the worker drains down to the newest LinkKeepInput bytes.
inline constexpr int LinkDrainAbove = 4096;
inline constexpr int LinkKeepInput = 2048;

// The worker's loop until `stop`: each step drains the surplus input through `drop(bytes, n)` and,
// with an interval above 0, sends the byte through `send` once per interval (`busy` while it
// does), then waits LinkPollMs on `port`'s clock. The byte and the interval may change while it
// runs. `pending` counts the waiting input.
template <class Port, class Pending, class Drop, class Send>
void RunKeepAlive(Port& port, const std::atomic<bool>& stop, const std::atomic<std::uint8_t>& byte,
    const std::atomic<int>& interval, std::atomic<bool>& busy, Pending&& pending, Drop&& drop, Send&& send)
{
    std::vector<std::uint8_t> surplus;
    std::int64_t deadline = port.NowMs() + interval;
    while (!stop) {
        const int waiting = pending();
        if (waiting > LinkDrainAbove) {
            surplus.resize(static_cast<std::size_t>(waiting - LinkKeepInput));
            drop(surplus.data(), static_cast<int>(surplus.size()));
        }
        const int every = interval;
        if (every > 0 && port.NowMs() >= deadline) {
            busy = true;
            send(byte.load());
            busy = false;
            deadline = port.NowMs() + every;
        }
        port.Pause(LinkPollMs);
    }
}

} // namespace DVX

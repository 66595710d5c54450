/*
 * Receives datagrams for each network input on a thread of its own and passes them to the shared
 * receivers. add() registers the URL there first and then starts listen(), which opens the socket
 * and loops until its stop flag is set. An input has the same index in listeners_ as in
 * receivers_, so both lists must grow together.
 */
#include "platform/outputs/socket_inputs.h"

#include <chrono>

#include "platform/outputs/transports.h"

namespace lampgrid::outputs {

namespace {

// Longer than any packet the inputs take, so an oversized one shows as such.
constexpr std::size_t kDatagramBytes = 2048;
// How long a thread waits for a datagram before it looks whether to stop.
constexpr int kPollMs = 100;

// Steady time, so changes to the wall clock do not disturb the intervals between packets.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SocketInputs::SocketInputs(inputs::NetworkReceivers& receivers, std::function<void(const std::string&)> report)
    : receivers_(receivers), report_(std::move(report)) {}

SocketInputs::~SocketInputs() { stopAll(); }

void SocketInputs::stopAll() {
    // All flags are set before the first join, so the threads run out their waits side by side:
    // five inputs take about 100 ms, not 500.
    for (auto& l : listeners_) l->stop = true;
    for (auto& l : listeners_)
        if (l->thread.joinable()) l->thread.join();
}

bool SocketInputs::add(const std::string& url) {
    std::string error;
    // Read before the receivers' add(), when the size is still the index the new input will get.
    const std::size_t index = receivers_.size();
    if (!receivers_.add(url, error)) {
        if (report_) report_("lampgrid: " + error);
        return false;
    }
    auto listener = std::make_unique<Listener>();
    listener->url = url;
    // The Listener lives on the heap, so this reference stays good in the thread when listeners_
    // grows and moves its pointers.
    Listener& l = *listener;
    listeners_.push_back(std::move(listener));
    l.thread = std::thread([this, index, &l] { listen(index, l); });
    return true;
}

void SocketInputs::stop(std::size_t index) {
    if (index >= listeners_.size()) return;
    Listener& l = *listeners_[index];
    l.stop = true;
    // Joined before retire(), so this thread cannot deliver another datagram to the input once it
    // is retired.
    if (l.thread.joinable()) l.thread.join();
    receivers_.retire(index);
}

void SocketInputs::listen(std::size_t index, Listener& l) {
    const std::vector<inputs::InputSpec> specs = receivers_.specs();
    const std::unique_ptr<Receiver> socket = udpReceiver(listenPlaceOf(specs[index]));
    if (const std::string why = socket->open(); !why.empty()) {
        if (report_) report_("lampgrid: input " + l.url + ": " + why);
        return;
    }
    std::vector<std::uint8_t> buffer(kDatagramBytes);
    std::string from;
    while (!l.stop.load(std::memory_order_relaxed)) {
        const auto n = socket->receive(buffer.data(), buffer.size(), from, kPollMs);
        if (!n) continue;
        receivers_.deliver(index, std::span<const std::uint8_t>(buffer.data(), *n), nowNs(), from);
    }
}

}  // namespace lampgrid::outputs

// The board's network inputs in the real program: a socket on a thread of
// its own for each input, handing every datagram to the inputs' streams,
// so that no packet, good or bad, ever waits on the window's thread or
// delays a row of the refresh. The window is woken only for a complete
// picture (see NetworkReceivers).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/inputs/network_receivers.h"

namespace lampgrid::outputs {

class SocketInputs {
public:
    SocketInputs(inputs::NetworkReceivers& receivers, std::function<void(const std::string&)> report);
    // Stops every thread (each within a tenth of a second).
    ~SocketInputs();
    SocketInputs(const SocketInputs&) = delete;
    SocketInputs& operator=(const SocketInputs&) = delete;

    // Adds the input `url` names and starts listening; false with the reason
    // said through `report` when the URL is refused. A socket that cannot be
    // opened is reported from its thread.
    bool add(const std::string& url);
    // Stops listening on input `index` (from 0); its stream stays silent.
    void stop(std::size_t index);
    // Stops every thread, as the program ends (it may end without unwinding).
    void stopAll();
    // Every input added, by its index; a stopped one is no longer listened to.
    std::size_t size() const { return listeners_.size(); }
    const std::string& url(std::size_t index) const { return listeners_[index]->url; }
    bool stopped(std::size_t index) const { return listeners_[index]->stop.load(); }

private:
    struct Listener {
        std::string url;
        std::atomic<bool> stop{false};
        std::thread thread;
    };
    void listen(std::size_t index, Listener& listener);

    inputs::NetworkReceivers& receivers_;
    std::function<void(const std::string&)> report_;
    std::vector<std::unique_ptr<Listener>> listeners_;
};

}  // namespace lampgrid::outputs

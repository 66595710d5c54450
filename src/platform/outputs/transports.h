// The two ways out: UDP datagrams (DDP, E1.31, Art-Net) and a serial port.
// They come from the outputs' module (lampgrid-transports.so), loaded when
// the first output opens, so a program with no output never loads Qt
// Network nor Qt Serial Port. A transport whose module cannot be loaded
// fails to open, saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inputs/input_url.h"
#include "outputs/output_url.h"
#include "platform/outputs/packet_sender.h"

namespace lampgrid::outputs {

// Datagrams to the output's host and port; for E1.31 to `multicast`, each
// packet to its universe's group 239.255.hi.lo. A host name is looked up
// when the transport opens, on the sender's thread.
std::unique_ptr<Transport> udpTransport(const OutputSpec& spec);

// The output's device at its baud rate, 8 data bits, no parity, one stop bit,
// no flow control.
std::unique_ptr<Transport> serialTransport(const OutputSpec& spec);

// A socket the board's network inputs listen on. Made, opened and used on
// one receiving thread only.
class Receiver {
public:
    virtual ~Receiver() = default;
    // Binds the input's address and port (and joins its multicast groups);
    // empty when it listens, else why not.
    virtual std::string open() = 0;
    // Waits at most `timeoutMs` for a datagram; its payload (cut at
    // `capacity` bytes: a longer one arrives as longer than any protocol's)
    // and its sender, or nothing.
    virtual std::optional<std::size_t> receive(std::uint8_t* buffer, std::size_t capacity, std::string& from,
                                               int timeoutMs) = 0;
};
// Where a receiver listens: an address of this machine (empty: every
// interface), a port, and the IPv4 multicast groups it joins.
struct ListenPlace {
    std::string address;
    std::uint16_t port = 0;
    std::vector<std::uint32_t> groups;
};
// The place an input listens on: its universes' groups (E1.31) or sound
// sync's group when no address is given, the group itself when the address
// is one.
ListenPlace listenPlaceOf(const inputs::InputSpec& spec);
std::unique_ptr<Receiver> udpReceiver(const ListenPlace& place);
using MakeReceiverFromModule = Receiver* (*)(const ListenPlace& place);
inline constexpr const char* kMakeReceiverSymbol = "lampgrid_make_receiver";

// What the module offers: a new transport of either kind.
using MakeTransportFromModule = Transport* (*)(const OutputSpec& spec, bool serial);
inline constexpr const char* kMakeTransportSymbol = "lampgrid_make_transport";
inline constexpr const char* kTransportsModuleFile = "lampgrid-transports.so";
// Names the module's file in place of the installed one.
inline constexpr const char* kTransportsModuleVariable = "LAMPGRID_TRANSPORTS_MODULE";

}  // namespace lampgrid::outputs

// The two ways out: UDP datagrams (DDP, E1.31, Art-Net) and a serial port.
// They come from the outputs' module (lampgrid-transports.so), loaded when
// the first output opens, so a program with no output never loads Qt
// Network nor Qt Serial Port. A transport whose module cannot be loaded
// fails to open, saying why.
#pragma once

#include <memory>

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

// What the module offers: a new transport of either kind.
using MakeTransportFromModule = Transport* (*)(const OutputSpec& spec, bool serial);
inline constexpr const char* kMakeTransportSymbol = "lampgrid_make_transport";
inline constexpr const char* kTransportsModuleFile = "lampgrid-transports.so";
// Names the module's file in place of the installed one.
inline constexpr const char* kTransportsModuleVariable = "LAMPGRID_TRANSPORTS_MODULE";

}  // namespace lampgrid::outputs

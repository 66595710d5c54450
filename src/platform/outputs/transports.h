// The two ways out: UDP datagrams (DDP, E1.31, Art-Net) and a serial port.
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

}  // namespace lampgrid::outputs

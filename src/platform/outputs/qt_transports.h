// The ways out themselves, with Qt Network and Qt Serial Port; built into
// the outputs' module, which transports.h loads.
#pragma once

#include <memory>

#include "platform/outputs/transports.h"

namespace lampgrid::outputs {

std::unique_ptr<Transport> qtUdpTransport(const OutputSpec& spec);
std::unique_ptr<Transport> qtSerialTransport(const OutputSpec& spec);
std::unique_ptr<Receiver> qtUdpReceiver(const ListenPlace& place);

}  // namespace lampgrid::outputs

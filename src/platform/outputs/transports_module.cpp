// The module the outputs load for their ways out, with Qt Network and Qt
// Serial Port: a program with no output never loads them.
#include <type_traits>

#include "platform/outputs/qt_transports.h"

extern "C" __attribute__((visibility("default"))) lampgrid::outputs::Transport* lampgrid_make_transport(
    const lampgrid::outputs::OutputSpec& spec, bool serial) {
    using namespace lampgrid::outputs;
    static_assert(std::is_same_v<decltype(&lampgrid_make_transport), MakeTransportFromModule>);
    return (serial ? qtSerialTransport(spec) : qtUdpTransport(spec)).release();
}

extern "C" __attribute__((visibility("default"))) lampgrid::outputs::Receiver* lampgrid_make_receiver(
    const lampgrid::outputs::ListenPlace& place) {
    using namespace lampgrid::outputs;
    static_assert(std::is_same_v<decltype(&lampgrid_make_receiver), MakeReceiverFromModule>);
    return qtUdpReceiver(place).release();
}

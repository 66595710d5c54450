// The outputs' ways out come from a module loaded when the first one opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "outputs/output_url.h"
#include "platform/outputs/transports.h"

namespace lampgrid::outputs {
namespace {

// The module is loaded once per process, so the case runs in a child.
TEST(TransportModule, AModuleThatCannotBeLoadedMakesTheOutputFailToOpenSayingWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv(kTransportsModuleVariable, "/nonexistent/lampgrid-transports.so", 1);
            OutputSpec spec;
            spec.protocol = Protocol::Ddp;
            spec.host = "127.0.0.1";
            spec.port = 4048;
            const std::unique_ptr<Transport> transport = udpTransport(spec);
            std::fprintf(stderr, "open: %s; final %d\n", transport->open().c_str(), transport->failureIsFinal());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "open: the outputs' module /nonexistent/lampgrid-transports.so cannot be loaded: .*No such file or "
        "directory; final 1");
}

// From the build tree the module built there is found, and what it makes
// opens.
TEST(TransportModule, TheBuiltModuleMakesATransportThatOpens) {
    OutputSpec spec;
    spec.protocol = Protocol::Ddp;
    spec.host = "127.0.0.1";
    spec.port = 4048;
    EXPECT_EQ(udpTransport(spec)->open(), "");
}

}  // namespace
}  // namespace lampgrid::outputs

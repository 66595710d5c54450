// What arrives over the network, as the window logic sees it: the pictures
// of the inputs (lampgrid --input URL) and the sound sync packets that may
// stand in for the local sound input. Both platforms fill it from the same
// decoders; the real one from sockets on threads of its own, the simulator
// from its script. Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grid/grid.h"

namespace lampgrid {

struct ReceivedPicture {
    std::array<std::uint8_t, kCells> cells{};  // 1 lit, 0 dark
    std::int64_t ns = 0;                       // when it was complete, on the platform's clock
};

struct ReceivedSound {
    std::array<std::uint8_t, 16> bands{};  // 0..254, lowest band first
    float level = 0;
    bool peak = false;
    std::int64_t ns = 0;
};

class NetworkInputs {
public:
    virtual ~NetworkInputs() = default;
    // How many inputs of pictures there are.
    virtual std::size_t pictureInputs() const = 0;
    // The pictures completed since the last call, oldest first: each
    // input's complete pictures, and a dark one when its source has been
    // silent for the loss time (looked at by expire()).
    virtual std::vector<ReceivedPicture> takePictures() = 0;
    // Looks at the sources' silence at `ns`; true when one went dark (its
    // dark picture then waits for takePictures()).
    virtual bool expire(std::int64_t ns) = 0;
    // One line: what is received from where, per input.
    virtual std::string describe(std::int64_t ns) = 0;

    // Whether sound sync stands in for the sound input.
    virtual bool soundInput() const = 0;
    // The latest sound sync packet, if one has come.
    virtual std::optional<ReceivedSound> latestSound() = 0;
    virtual std::string describeSound(std::int64_t ns) = 0;
};

// Where the spectrum's sound sync packets go (--output wled-audio://…).
class SoundSyncSink {
public:
    virtual ~SoundSyncSink() = default;
    // Hands one packet over; returns at once.
    virtual void send(const std::vector<std::uint8_t>& packet) = 0;
};

}  // namespace lampgrid

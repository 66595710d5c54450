// Stores of 0 and 1 for the converter's tests, and the .led text they make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lampgrid::test {

// Every line a .led reader takes for a store of 0 and 1, as the format's
// documents give it: " 0 \r\n" or " 1 \r\n".
inline std::string ledText(const std::vector<std::uint8_t>& store) {
    std::string text;
    for (std::uint8_t v : store) text += v == 1 ? " 1 \r\n" : " 0 \r\n";
    return text;
}

// `count` frames with about a third of their cells lit, the same for a seed.
inline std::vector<std::uint8_t> randomFrames(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> store(256u * static_cast<std::size_t>(count));
    for (auto& v : store) v = static_cast<std::uint8_t>(random() % 3 == 0);
    return store;
}

}  // namespace lampgrid::test

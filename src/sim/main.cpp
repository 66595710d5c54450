// lampgrid-sim: runs a script against the window logic on the simulated
// platform and prints what it asks for. See docs/simulator.md.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "sim/script_runner.h"

int main(int argc, char** argv) {
    std::string text;
    if (argc > 2) {
        std::cerr << "usage: lampgrid-sim [SCRIPT]\n";
        return 2;
    }
    if (argc == 2) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "lampgrid-sim: cannot read " << argv[1] << "\n";
            return 2;
        }
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    } else {
        std::ostringstream s;
        s << std::cin.rdbuf();
        text = s.str();
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    std::ios::sync_with_stdio(false);
    lampgrid::sim::ScriptRunner runner(std::move(lines), std::filesystem::current_path().string(), std::cout);
    // The golden runner sets this so that every script that scans the board
    // also checks the board's picture against the frame.
    const char* check = std::getenv("LAMPGRID_SIM_CHECK_BOARD");
    if (check && *check && std::string(check) != "0") runner.checkBoard(std::cerr);
    const int status = runner.run();
    std::cout.flush();
    return status;
}

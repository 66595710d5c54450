// lampgrid-sim: runs a script against the window logic on the simulated
// platform and prints what it asks for. See docs/simulator.md.
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "grid/report_line.h"
#include "inputs/input_url.h"
#include "platform/outputs/board_outputs.h"
#include "platform/outputs/sound_sync_output.h"
#include "sim/script_runner.h"

int main(int argc, char** argv) {
    // lampgrid-sim [--output URL]... [--output-pace real] [--input URL]... [SCRIPT]
    std::vector<std::string> outputUrls;
    std::vector<std::string> inputUrls;
    std::vector<std::string> files;
    bool usage = false;
    bool realPace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--output-pace" || arg.rfind("--output-pace=", 0) == 0) {
            const std::string pace = arg == "--output-pace" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(14);
            if (pace == "real") realPace = true;
            else usage = true;
        } else if (arg == "--output") {
            if (i + 1 < argc) outputUrls.push_back(argv[++i]);
            else usage = true;
        } else if (arg.rfind("--output=", 0) == 0) {
            outputUrls.push_back(arg.substr(9));
        } else if (arg == "--input") {
            if (i + 1 < argc) inputUrls.push_back(argv[++i]);
            else usage = true;
        } else if (arg.rfind("--input=", 0) == 0) {
            inputUrls.push_back(arg.substr(8));
        } else {
            files.push_back(arg);
        }
    }
    if (usage || files.size() > 1) {
        std::cerr << "usage: lampgrid-sim [--output URL]... [--output-pace real] [--input URL]... [SCRIPT]\n";
        return 2;
    }
    std::string text;
    if (files.size() == 1) {
        std::ifstream in(files[0], std::ios::binary);
        if (!in) {
            std::cerr << "lampgrid-sim: cannot read " << files[0] << "\n";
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

    // The outputs keep every frame, in order: the script's virtual time runs
    // far faster than any network would be asked to in the real program.
    // Qt's name lookup and sockets want an application object.
    std::optional<QCoreApplication> app;
    if (!outputUrls.empty()) app.emplace(argc, argv);
    // Paced in real time, each frame leaves at its moment of the script's
    // virtual time, counted in wall-clock time from the script's start, so
    // that real receivers see the show at its own speed.
    std::chrono::steady_clock::time_point scriptStart = std::chrono::steady_clock::now();
    lampgrid::outputs::BoardOutputs::Options options{
        lampgrid::outputs::simulatorCid(), 0,
        [](const std::string& line) { std::cerr << lampgrid::reportLine(line) << "\n"; }};
    if (realPace)
        options.pace = [&scriptStart](std::int64_t ns) {
            std::this_thread::sleep_until(scriptStart + std::chrono::nanoseconds(ns));
        };
    lampgrid::outputs::BoardOutputs outputs(options);
    // Sound sync goes out at its own rate, in virtual time, every packet kept.
    lampgrid::outputs::SoundSyncOutput soundSync(0);
    bool soundSyncOn = false;
    for (const std::string& url : outputUrls) {
        if (!lampgrid::inputs::isSoundSyncUrl(url)) {
            outputs.add(url);
            continue;
        }
        std::string error;
        if (soundSyncOn || !soundSync.open(url, error)) {
            std::cerr << "lampgrid: " << (soundSyncOn ? "output \"" + url + "\": one sound sync output at a time" : error) << "\n";
            continue;
        }
        soundSyncOn = true;
    }

    lampgrid::sim::ScriptRunner runner(std::move(lines), std::filesystem::current_path().string(), std::cout);
    runner.boardTap().addObserver(&outputs);
    if (soundSyncOn) runner.setSoundOutput(&soundSync);
    for (const std::string& url : inputUrls) {
        std::string error;
        if (!runner.addInput(url, error)) {
            std::cerr << "lampgrid-sim: " << error << "\n";
            return 2;
        }
    }
    // The golden runner sets this so that every script that scans the board
    // also checks the board's picture against the frame.
    const char* check = std::getenv("LAMPGRID_SIM_CHECK_BOARD");
    if (check && *check && std::string(check) != "0") runner.checkBoard(std::cerr);
    scriptStart = std::chrono::steady_clock::now();
    const int status = runner.run();
    std::cout.flush();
    outputs.finish(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    soundSync.finish(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    return status;
}

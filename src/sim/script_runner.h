// Runs a simulator script against Form1 on the simulated platform.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/board/board_tap.h"
#include "platform/inputs/network_receivers.h"
#include "platform/sim/sim_platform.h"

namespace lampgrid::sim {

class ScriptRunner final : public ScriptSource {
public:
    ScriptRunner(std::vector<std::string> lines, std::string launchFolder, std::ostream& output);
    ~ScriptRunner() override;
    // Runs the whole script; the exit status (0, or 2 for a script error).
    int run();

    bool dueBy(std::int64_t t) const override;
    std::int64_t due() const override { return due_; }
    void runNext() override;

    // From now on, checks every complete scan of the board against the
    // current frame, when that frame stood unchanged through the scan, and
    // writes each difference to `errors`.
    void checkBoard(std::ostream& errors);
    std::uint64_t boardScansChecked() const;
    // Where every port write of the program passes, for more observers.
    BoardTap& boardTap() { return *tap_; }
    std::uint64_t boardScanFailures() const;
    // An input, as `lampgrid-sim --input URL`: opens no socket; `packet`
    // lines hand it its payloads. False, with the reason, for a bad URL.
    bool addInput(const std::string& url, std::string& error);
    inputs::NetworkReceivers* inputs() { return inputs_.get(); }
    // Where the spectrum's sound sync packets go (--output wled-audio://…).
    void setSoundOutput(SoundSyncSink* sink) { form_->soundOutput = sink; }

private:
    struct ScriptError {
        std::string reason;
    };
    void emit(const std::string& line);
    // Runs one line before `start`; true when it was `start`.
    bool runSetupLine(const std::string& line);
    void runLine(const std::string& line);
    bool runDrawingLine(const std::string& line, const std::vector<std::string>& words);
    void print(const std::vector<std::string>& words, const std::string& rest);
    // The frame commands (frames, duration, import) and `print durations`;
    // false for a line that is none of them.
    bool runFramesLine(const std::vector<std::string>& words, const std::string& line);
    // `packet K HEX`; false for any other command.
    bool runNetworkLine(const std::vector<std::string>& words, const std::string& line);
    bool printFrames(const std::string& what);
    void printBlock(const std::string& head, const std::uint8_t* cells);
    std::int32_t frameNumber(const std::string& word) const;
    // The mouse button of `press`/`release` [BUTTON]: left unless named.
    int buttonOf(const std::vector<std::string>& words) const;
    [[noreturn]] void fail(const std::string& reason) const;

    std::vector<std::string> lines_;
    std::ostream& output_;
    std::size_t next_ = 0;         // index of the next line
    std::size_t current_ = 0;      // line number (1-based) being run
    std::int64_t due_ = 0;         // when the next command is due
    bool started_ = false;
    bool blocked_ = true;          // no command runs inside start-up
    std::unique_ptr<SimPlatform> platform_;
    std::unique_ptr<BoardTap> tap_;  // every port write of Form1 passes here
    std::unique_ptr<Platform> bundle_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<class BoardCheck> boardCheck_;
    std::unique_ptr<inputs::NetworkReceivers> inputs_;
};

}  // namespace lampgrid::sim

#include "sim/script_runner.h"

#include "sim/board_check.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "conversion/convert_options.h"
#include "matrix/rounding.h"

namespace lampgrid::sim {

namespace {

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        words.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    return words;
}

// The text after the first `count` words and their separating spaces.
std::string restAfter(const std::string& line, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = line.find(' ', pos);
        if (pos == std::string::npos) return "";
        ++pos;
    }
    return line.substr(pos);
}

bool parseInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e;
}

bool parseDouble(const std::string& s, double& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && std::isfinite(v);
}

// Milliseconds with an optional fraction, exactly, as whole nanoseconds.
bool parseMilliseconds(const std::string& s, std::int64_t& ns) {
    std::size_t dot = s.find('.');
    const std::string whole = s.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (whole.empty() && frac.empty()) return false;
    for (char c : whole + frac)
        if (c < '0' || c > '9') return false;
    if (whole.size() > 12) return false;
    std::int64_t v = 0;
    for (char c : whole) v = v * 10 + (c - '0');
    v *= 1'000'000;
    std::int64_t f = 0;
    for (std::size_t i = 0; i < 6; ++i) f = f * 10 + (i < frac.size() ? frac[i] - '0' : 0);
    // Beyond the nanosecond: round to nearest.
    if (frac.size() > 6 && frac[6] >= '5') ++f;
    ns = v + f;
    return true;
}

std::string millisecondsText(std::int64_t ns) {
    std::string s = std::to_string(ns / 1'000'000);
    std::int64_t frac = ns % 1'000'000;
    if (frac != 0) {
        std::string f = std::to_string(frac);
        f.insert(0, 6 - f.size(), '0');
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return s;
}

bool commandNumber(const std::string& name, int& n) {
    if (name.rfind("Command", 0) != 0) return false;
    long long v = 0;
    const std::string digits = name.substr(7);
    if (digits.empty() || digits[0] == '0' || digits[0] == '+') return false;
    if (!parseInt(digits, v) || !commandExists(static_cast<int>(v))) return false;
    n = static_cast<int>(v);
    return true;
}

const char* pictureName(Picture p) {
    switch (p) {
    case Picture::Image4: return "Image4";
    case Picture::Image5: return "Image5";
    case Picture::Image6: return "Image6";
    case Picture::Image7: return "Image7";
    case Picture::Image8: return "Image8";
    case Picture::Image9: return "Image9";
    case Picture::Image10: return "Image10";
    case Picture::Image11: return "Image11";
    case Picture::None: break;
    }
    return "none";
}

}  // namespace

ScriptRunner::ScriptRunner(std::vector<std::string> lines, std::string launchFolder, std::ostream& output)
    : lines_(std::move(lines)), output_(output) {
    platform_ = std::make_unique<SimPlatform>([this](const std::string& line) { emit(line); });
    platform_->setProgramFolder(launchFolder);
    tap_ = std::make_unique<BoardTap>(*platform_, *platform_);
    bundle_ = std::make_unique<Platform>(tap_->wrap(platform_->platform()));
    form_ = std::make_unique<Form1>(*bundle_);
    platform_->setSink(form_.get());
    platform_->setScript(this);
}

ScriptRunner::~ScriptRunner() {
    if (boardCheck_) tap_->removeObserver(boardCheck_.get());
}

void ScriptRunner::checkBoard(std::ostream& errors) {
    if (boardCheck_) return;
    boardCheck_ = std::make_unique<BoardCheck>(*form_, errors);
    tap_->addObserver(boardCheck_.get());
}

std::uint64_t ScriptRunner::boardScansChecked() const { return boardCheck_ ? boardCheck_->checked() : 0; }
std::uint64_t ScriptRunner::boardScanFailures() const { return boardCheck_ ? boardCheck_->failures() : 0; }

void ScriptRunner::emit(const std::string& line) { output_ << line << '\n'; }

void ScriptRunner::fail(const std::string& reason) const { throw ScriptError{reason}; }

int ScriptRunner::buttonOf(const std::vector<std::string>& w) const {
    if (w.size() < 2 || w[1] == "left") return 1;
    if (w[1] == "right") return 2;
    if (w[1] == "middle") return 4;
    fail("unknown button " + w[1]);
}

int ScriptRunner::run() {
    try {
        try {
            // Set-up lines run one after another until `start`.
            while (!started_ && next_ < lines_.size()) {
                current_ = next_ + 1;
                const std::string line = lines_[next_++];
                if (runSetupLine(line)) {
                    started_ = true;
                    form_->Form_Load();
                    blocked_ = false;
                    due_ = platform_->now();
                }
            }
            if (!started_) {
                // A script without `start` has no window to close.
                return 0;
            }
            // From here on the script is a stream of user-interface events
            // that the platform delivers as they fall due.
            for (;;) platform_->runEventsUntil(due_);
        } catch (const ProgramEnded&) {
            return 0;
        }
    } catch (const ScriptError& e) {
        emit("error: line " + std::to_string(current_) + ": " + e.reason);
        return 2;
    }
}

bool ScriptRunner::dueBy(std::int64_t t) const { return !blocked_ && started_ && due_ <= t; }

void ScriptRunner::runNext() {
    // Skip comments and blank lines; the end of the script closes the window.
    while (next_ < lines_.size()) {
        const std::string& raw = lines_[next_];
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') {
            ++next_;
            continue;
        }
        break;
    }
    if (next_ >= lines_.size()) {
        current_ = lines_.size();
        blocked_ = true;
        form_->Form_Unload();
        return;
    }
    current_ = next_ + 1;
    const std::string line = lines_[next_++];
    runLine(line);
}

bool ScriptRunner::runSetupLine(const std::string& raw) {
    const std::size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') return false;
    const std::string line = raw.substr(first);
    const std::vector<std::string> w = splitWords(line);
    const std::string& cmd = w[0];
    long long code = 0;
    if (cmd == "start" && w.size() == 1) return true;
    if (cmd == "audio" && w.size() == 2 && w[1] == "missing") {
        platform_->setAudioSetup(SimPlatform::AudioSetup::Missing, 0);
    } else if (cmd == "audio" && w.size() == 3 && (w[1] == "noinit" || w[1] == "nostart")) {
        if (!parseInt(w[2], code) || code < std::numeric_limits<std::int32_t>::min() ||
            code > std::numeric_limits<std::int32_t>::max())
            fail("bad error code " + w[2]);
        platform_->setAudioSetup(w[1] == "noinit" ? SimPlatform::AudioSetup::NoInit : SimPlatform::AudioSetup::NoStart,
                                 static_cast<std::int32_t>(code));
    } else if (cmd == "instance" && w.size() == 2 && w[1] == "running") {
        platform_->setInstanceRunning(true);
    } else if (cmd == "folder" && w.size() >= 2) {
        platform_->setProgramFolder(restAfter(line, 1));
    } else if (cmd == "trace" && w.size() == 3 && w[1] == "port" && (w[2] == "on" || w[2] == "off")) {
        platform_->setTracePort(w[2] == "on");
    } else {
        fail(cmd == "audio" || cmd == "instance" || cmd == "folder" || cmd == "trace" || cmd == "start"
                 ? "cannot parse: " + line
                 : cmd + " needs start first");
    }
    return false;
}

std::int32_t ScriptRunner::frameNumber(const std::string& word) const {
    long long f = 0;
    if (!parseInt(word, f)) fail("bad frame number " + word);
    if (f < 1 || f > form_->FrameCount) fail("frame " + word + " is outside 1.." + std::to_string(form_->FrameCount));
    return static_cast<std::int32_t>(f);
}

void ScriptRunner::runLine(const std::string& raw) {
    const std::string line = raw.substr(raw.find_first_not_of(" \t"));
    const std::vector<std::string> w = splitWords(line);
    const std::string& cmd = w[0];
    Form1& form = *form_;
    SimPlatform& sim = *platform_;
    // The next command is due when this one was delivered: a handler that
    // waits does not hold up the user.
    due_ = sim.now();

    if (cmd == "wait" && w.size() == 2) {
        std::int64_t ns = 0;
        if (!parseMilliseconds(w[1], ns)) fail("bad time " + w[1]);
        due_ = sim.now() + ns;
    } else if (cmd == "time" && w.size() == 2) {
        int h = 0, m = 0, s = 0;
        const std::string& t = w[1];
        auto two = [&](std::size_t at, int& v, int max) {
            if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return false;
            v = (t[at] - '0') * 10 + (t[at + 1] - '0');
            return v <= max;
        };
        if (t.size() != 8 || t[2] != ':' || t[5] != ':' || !two(0, h, 23) || !two(3, m, 59) || !two(6, s, 59))
            fail("bad time of day " + t);
        sim.setTimeOfDay(h, m, s);
    } else if (cmd == "click" && w.size() == 2) {
        int n = 0;
        if (w[1] == "Check1") {
            if (!form.controls.check1.visible) fail("Check1 is hidden");
            form.clickCheck1();
        } else if (commandNumber(w[1], n)) {
            if (!form.controls.cmd(n).visible) fail(w[1] + " is hidden");
            form.clickCommand(n);
        } else {
            fail("unknown control " + w[1]);
        }
    } else if (cmd == "move" && w.size() == 3) {
        double x = 0, y = 0;
        if (!parseDouble(w[1], x) || !parseDouble(w[2], y)) fail("bad position");
        form.Image3_MouseMove(0, 0, static_cast<float>(x), static_cast<float>(y));
    } else if (cmd == "release" && w.size() <= 2) {
        form.Image3_MouseUp(buttonOf(w), 0, 0.0f, 0.0f);
    } else if (runDrawingLine(line, w)) {
    } else if (cmd == "answer" && w.size() >= 2) {
        const std::string rest = restAfter(line, 1);
        if (rest == "cancel") sim.queueAnswer({DialogAnswer::Cancel, ""});
        else if (rest == "empty") sim.queueAnswer({DialogAnswer::Empty, ""});
        else sim.queueAnswer({DialogAnswer::Path, rest});
    } else if (cmd == "key" && w.size() >= 2) {
        // B, which shows or hides the board's window, has no binding in
        // Form1: the simulator has no such window, and so does nothing.
        if (form.keyPress(restAfter(line, 1)) == Form1::KeyOutcome::Close) {
            blocked_ = true;
            form.Form_Unload();
        }
    } else if (cmd == "drop" && w.size() >= 2) {
        form.dropFile(restAfter(line, 1));
    } else if (cmd == "close" && w.size() == 1) {
        blocked_ = true;
        form.Form_Unload();
    } else if (cmd == "random" && w.size() >= 2) {
        std::vector<double> values;
        for (std::size_t i = 1; i < w.size(); ++i) {
            double v = 0;
            if (!parseDouble(w[i], v) || v < 0.0 || v >= 1.0) fail("bad random value " + w[i]);
            values.push_back(v);
        }
        for (double v : values) sim.queueRandom(v);
    } else if (cmd == "audio" && w.size() == 2 && w[1] == "silence") {
        sim.audioSilence();
    } else if (cmd == "audio" && w.size() == 4 && w[1] == "sine") {
        double hz = 0, amp = 0;
        if (!parseDouble(w[2], hz) || !parseDouble(w[3], amp)) fail("bad sine " + w[2] + " " + w[3]);
        sim.audioSine(hz, amp);
    } else if (cmd == "audio" && w.size() >= 3 && w[1] == "bins") {
        std::map<int, float> bins;
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::size_t eq = w[i].find('=');
            long long k = 0;
            double v = 0;
            if (eq == std::string::npos || !parseInt(w[i].substr(0, eq), k) || k < 1 || k > 255 ||
                !parseDouble(w[i].substr(eq + 1), v) || std::fabs(v) > std::numeric_limits<float>::max())
                fail("bad bin " + w[i]);
            bins[static_cast<int>(k)] = static_cast<float>(v);
        }
        sim.audioBins(std::move(bins));
    } else if (cmd == "poke" && w.size() == 4) {
        const std::int32_t f = frameNumber(w[1]);
        long long c = 0, v = 0;
        if (!parseInt(w[2], c) || c < 0 || c > 255) fail("bad cell " + w[2]);
        if (!parseInt(w[3], v) || v < 0 || v > 255) fail("bad value " + w[3]);
        form.Frames[frameOffset(f) + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(v);
    } else if (cmd == "trace" && w.size() == 3 && w[1] == "port" && (w[2] == "on" || w[2] == "off")) {
        sim.setTracePort(w[2] == "on");
    } else if (runFramesLine(w, line)) {
    } else if (runNetworkLine(w, line)) {
    } else if (cmd == "print" && w.size() >= 2) {
        print(w, restAfter(line, 1));
    } else if (cmd == "start" || cmd == "folder" || cmd == "instance" ||
               (cmd == "audio" && w.size() >= 2 && (w[1] == "missing" || w[1] == "noinit" || w[1] == "nostart"))) {
        fail(cmd + " is only allowed before start");
    } else {
        fail("cannot parse: " + line);
    }
}

bool ScriptRunner::addInput(const std::string& url, std::string& error) {
    if (!inputs_) {
        inputs_ = std::make_unique<inputs::NetworkReceivers>();
        form_->network = inputs_.get();
    }
    return inputs_->add(url, error);
}

bool ScriptRunner::runNetworkLine(const std::vector<std::string>& w, const std::string& line) {
    if (w[0] != "packet") return false;
    if (w.size() != 3) fail("cannot parse: " + line);
    long long k = 0;
    const std::size_t inputs = inputs_ ? inputs_->size() : 0;
    if (!parseInt(w[1], k) || k < 1 || static_cast<std::size_t>(k) > inputs)
        fail("no input " + w[1] + " (" + std::to_string(inputs) + " given with --input)");
    const std::string& hex = w[2];
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> payload;
    if (hex.size() % 2 != 0) fail("bad packet " + hex + ": an even number of hexadecimal digits");
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) fail("bad packet " + hex + ": hexadecimal digits only");
        payload.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    // It arrives now, and the window takes it at once, as an event.
    if (inputs_->deliver(static_cast<std::size_t>(k - 1), payload, platform_->now(), "script"))
        form_->networkReceived();
    return true;
}

bool ScriptRunner::runFramesLine(const std::vector<std::string>& w, const std::string& line) {
    Form1& form = *form_;
    const std::string& cmd = w[0];
    // A number as the command takes it: one outside the animation or the
    // durations is the command's to refuse, not a fault of the script.
    auto number = [&](const std::string& word) {
        long long v = 0;
        if (!parseInt(word, v)) fail("bad number " + word);
        return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    if (cmd == "frames" && w.size() >= 2) {
        const std::string& what = w[1];
        if (what == "insert" && w.size() == 2) form.frameInsert();
        else if (what == "duplicate" && w.size() == 2) form.frameDuplicate();
        else if (what == "delete" && w.size() == 2) form.frameDelete();
        else if (what == "paste" && w.size() == 2) form.framePaste();
        else if (what == "move" && w.size() == 4) form.frameMove(number(w[2]), number(w[3]));
        else if (what == "copy" && w.size() == 4) form.frameCopy(number(w[2]), number(w[3]));
        else fail("cannot parse: " + line);
        return true;
    }
    if (cmd == "duration") {
        if (w.size() != 3) fail("cannot parse: " + line);
        form.setFrameDuration(number(w[1]), number(w[2]));
        return true;
    }
    if (cmd == "import") {
        // The path is the text before the options, which begin with "--".
        std::string rest = restAfter(line, 1);
        std::vector<std::string> options;
        if (const std::size_t at = rest.find(" --"); at != std::string::npos) {
            options = splitWords(rest.substr(at + 1));
            rest.resize(at);
        }
        if (rest.empty()) fail("import needs a PATH");
        if (const ParsedCommand parsed = parseImportOptions(options); !parsed.options) fail(parsed.error);
        form.importFrames(rest, options);
        return true;
    }
    return false;
}

bool ScriptRunner::printFrames(const std::string& what) {
    if (what != "durations") return false;
    std::string s = "durations =";
    for (std::uint16_t d : form_->Durations) s += " " + std::to_string(d);
    emit(s);
    return true;
}

// The drawing tools: `tool NAME`, `press [BUTTON]`, `type TEXT`. False
// for a line that is none of them.
bool ScriptRunner::runDrawingLine(const std::string& line, const std::vector<std::string>& w) {
    Form1& form = *form_;
    if (w[0] == "tool" && w.size() == 2) {
        const std::optional<DrawingTool> tool = drawingToolOfWord(w[1]);
        if (!tool) fail("unknown tool " + w[1]);
        form.chooseTool(*tool);
    } else if (w[0] == "press" && w.size() <= 2) {
        form.Image3_MouseDown(buttonOf(w), 0, 0.0f, 0.0f);
    } else if (w[0] == "type") {
        form.enterText(restAfter(line, 1));
    } else {
        return false;
    }
    return true;
}

void ScriptRunner::printBlock(const std::string& head, const std::uint8_t* cells) {
    emit(head);
    for (int r = 0; r < 16; ++r) {
        std::string row(16, '.');
        for (int c = 0; c < 16; ++c) {
            const std::uint8_t v = cells[16 * r + c];
            row[c] = v == 1 ? '#' : v == 0 ? '.' : '+';
        }
        emit(row);
    }
}

void ScriptRunner::print(const std::vector<std::string>& w, const std::string& what) {
    Form1& form = *form_;
    const Controls& ui = form.controls;
    auto flag = [](bool b) { return b ? std::string("1") : std::string("0"); };
    int n = 0;
    if (printFrames(what)) {
    } else if (what == "grid") {
        std::uint8_t cells[kCells];
        for (int c = 0; c < kCells; ++c) cells[c] = ui.cell[c] ? 1 : 0;
        printBlock("grid", cells);
    } else if (w.size() == 3 && w[1] == "frame") {
        const std::int32_t f = frameNumber(w[2]);
        printBlock("frame " + w[2], &form.Frames[frameOffset(f)]);
    } else if (w.size() == 3 && w[1] == "bytes") {
        const std::int32_t f = frameNumber(w[2]);
        std::string s = "bytes " + w[2] + ":";
        for (int c = 0; c < kCells; ++c) s += " " + std::to_string(form.Frames[frameOffset(f) + static_cast<std::size_t>(c)]);
        emit(s);
    } else if (what == "port") {
        const std::vector<PortWrite> writes = platform_->takePortWrites();
        std::string s = "port " + std::to_string(writes.size()) + ":";
        for (const PortWrite& pw : writes) s += " " + SimPlatform::portWriteText(pw);
        emit(s);
    } else if (what == "board") {
        // Lit time over the last 16 ms: 1 ms, a full row's share, reads 9.
        std::array<std::int64_t, kCells> lit{};
        tap_->model().litNs(16'000'000, platform_->now(), lit);
        emit("board");
        for (int r = 0; r < kSide; ++r) {
            std::string row(kSide, '0');
            for (int c = 0; c < kSide; ++c) {
                const double ninths = static_cast<double>(lit[static_cast<std::size_t>(r * kSide + c)]) / 1e6 * 9.0;
                row[static_cast<std::size_t>(c)] = static_cast<char>('0' + static_cast<int>(std::min(9.0, roundHalfEven(ninths))));
            }
            emit(row);
        }
    } else if (what == "now") {
        emit("now = " + millisecondsText(platform_->now()));
    } else if (commandNumber(what, n)) {
        const Button& b = ui.cmd(n);
        std::string s = what + " visible=" + flag(b.visible) + " tooltip=" + quoted(b.tooltip);
        if (n == 12 || n == 19 || n == 27 || n == 33) s += std::string(" picture=") + pictureName(b.picture);
        emit(s);
    } else if (what == "Label1" || what == "Label2") {
        const Label& l = what == "Label1" ? ui.label1 : ui.label2;
        emit(what + " visible=" + flag(l.visible) + " text=" + quoted(l.text));
    } else if (what == "Check1") {
        emit("Check1 visible=" + flag(ui.check1.visible) + " checked=" + flag(ui.check1.checked));
    } else if (what == "undo") {
        emit("undo = " + std::to_string(form.undoCount()) + " redo = " + std::to_string(form.redoCount()));
    } else if (what == "changed") {
        emit("changed = " + flag(form.changed()));
    } else if (what == "caption") {
        emit("caption " + quoted(ui.caption));
    } else if (what.size() == 6 && what.rfind("Timer", 0) == 0 && what[5] >= '2' && what[5] <= '6') {
        const Timer& t = ui.timer[what[5] - '0'];
        emit(what + " enabled=" + flag(t.enabled()) + " interval=" + std::to_string(t.interval()));
    } else if (what == "Picture1") {
        emit("Picture1 visible=" + flag(ui.picture1Visible));
        for (int r = 0; r < 16; ++r) {
            std::string row(16, '+');
            for (int c = 0; c < 16; ++c) {
                const std::uint32_t px = ui.canvas.pixels[16 * r + c] & 0xFFFFFFu;
                row[c] = px == 0 ? '#' : px == 0xFFFFFFu ? '.' : '+';
            }
            emit(row);
        }
    } else if (what == "Spektr" || what == "Spektr_max") {
        const auto& v = what == "Spektr" ? form.modLiveSpec.Spektr : form.Spektr_max;
        std::string s = what + " =";
        for (std::int16_t x : v) s += " " + std::to_string(x);
        emit(s);
    } else if (what == "ClipBuf") {
        std::string s = "ClipBuf =";
        for (std::uint8_t x : form.ClipBuf) s += " " + std::to_string(x);
        emit(s);
    } else if (w.size() == 3 && w[1] == "PlayList") {
        long long k = 0;
        if (!parseInt(w[2], k) || k < 0 || k >= kPlayListSlots) fail("bad playlist slot " + w[2]);
        emit("PlayList " + w[2] + " = " + quoted(form.PlayList[static_cast<std::size_t>(k)]));
    } else {
        const std::map<std::string, long long> numbers = {
            {"CurFrame", form.CurFrame},         {"FrameCount", form.FrameCount},
            {"Running", form.Running},           {"MatrixOff", form.MatrixOff},
            {"LptOn", form.LptOn},               {"SlideshowOn", form.SlideshowOn},
            {"FrameInterval", form.FrameInterval}, {"RndRange", form.RndRange},
            {"PlayIndex", form.PlayIndex},       {"PlayCount", form.PlayCount},
            {"MouseCell", form.MouseCell},       {"AllSet", form.AllSet},
            {"PeakTick", form.PeakTick},         {"BinCount", form.modLiveSpec.BinCount},
            {"BinSum", form.modLiveSpec.BinSum},
        };
        if (auto it = numbers.find(what); it != numbers.end()) {
            emit(what + " = " + std::to_string(it->second));
        } else if (what == "PlaylistPath") {
            emit("PlaylistPath = " + quoted(form.PlaylistPath));
        } else if (what == "SlideFile") {
            emit("SlideFile = " + quoted(form.SlideFile));
        } else {
            fail("cannot print " + what);
        }
    }
}

}  // namespace lampgrid::sim

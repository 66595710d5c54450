// The outside world as the window logic sees it. Everything here has two
// implementations: the simulated one (virtual time, recording port, scripted
// inputs) in platform/sim, and the real one (Qt, ppdev, sound capture) in
// platform/linux. Nothing in this header may include anything but the C++
// standard library.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "grid/file_bytes.h"
#include "grid/grid.h"
#include "grid/picture.h"
#include "grid/time_of_day.h"
#include "port/board_protocol.h"

namespace lampgrid {

// One byte to one I/O port address; nothing is read back.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual void write(std::uint32_t address, std::uint8_t value) = 0;
    // Writes that belong together, such as the writes that put one row on
    // the board, in order: the same bytes as writing them one by one, and a
    // port that another thread also writes keeps them together.
    virtual void writeSequence(std::span<const PortWrite> writes) {
        for (const PortWrite& w : writes) write(w.address, w.value);
    }
    // The refresh loop has written the sixteen rows of a scan; `onePicture`
    // says whether they all came from one picture, false when the picture
    // changed while the scan ran and the board showed rows of two. Writes
    // nothing to the port.
    virtual void scanWritten(bool onePicture) { (void)onePicture; }
    // The refresh loop has ended ("LPT off"): no scan follows until the
    // output is switched on again. Writes nothing to the port.
    virtual void refreshStopped() {}
    // The user has just turned the board's output on: a port that was
    // given up after a failure is worth trying again. Writes nothing.
    virtual void outputSwitchedOn() {}
    // Called on the window's thread while another thread writes (the board's
    // refresh on a thread of its own): what those writes mean for the window
    // is handed over now. Writes nothing.
    virtual void catchUp() {}
};

// The board's refresh on a thread of its own, where a platform has one: the
// window's thread may then be held (a dialog open, a long Load) while the
// board goes on showing the current frame. It writes each scan as the
// window's own loop would, all sixteen rows from one picture.
class BoardRefresh {
public:
    virtual ~BoardRefresh() = default;
    // Starts scanning through `port`. `picture` is asked on the window's
    // thread alone, now and whenever that thread has handled something, for
    // the rows of the frame as the store holds it then; each scan writes
    // the latest it gave, whole.
    virtual void start(PortIo& port, std::function<ScanRows()> picture) = 0;
    // Ends the scans: the row lit goes out, the column registers are
    // cleared and the port is told that the refresh stopped. Returns once no
    // scan is written any more; on the window's thread.
    virtual void stop() = 0;
};

// Clears both column registers of the board (see kColumnClear).
inline void clearColumnRegisters(PortIo& port) { port.writeSequence(kColumnClear); }

// The recording side of the sound library.
class AudioLib {
public:
    virtual ~AudioLib() = default;
    // Whether the library the program records through is there at all.
    virtual bool isPresent() = 0;
    // Opens recording device `device`; false on failure (see lastErrorCode).
    virtual bool recordInit(int device) = 0;
    // Starts recording; the handle, or 0 on failure.
    virtual std::uint32_t recordStart(int samplesPerSecond, int channels) = 0;
    virtual std::int32_t lastErrorCode() = 0;
    // Fills mags[0..255] with the magnitudes of a Hann-windowed 512-sample
    // FFT of the latest input of `handle`. Never waits for the device; leaves
    // the buffer alone when there is nothing to deliver.
    virtual void fftData(std::uint32_t handle, float* mags) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // A clock that never jumps, in nanoseconds from an arbitrary origin.
    virtual std::int64_t monotonicNs() = 0;
    // The local wall-clock time of day, in whole seconds.
    virtual TimeOfDay localTime() = 0;
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform value in [0, 1).
    virtual double uniform() = 0;
};

// The window's periodic timers, numbered as the window numbers them (2..6, and 7 and 8 of the "Network" show and of sound sync).
// Enabling a disabled timer, or setting the period of an enabled one, starts
// its count afresh; the platform calls EventSink::timerStep on each expiry.
class Timers {
public:
    virtual ~Timers() = default;
    virtual void setEnabled(int timer, bool enabled) = 0;
    virtual void setInterval(int timer, int milliseconds) = 0;
};

// Receives the events the platform delivers while it processes events.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void timerStep(int timer) = 0;
    // Pictures have come from the network inputs (NetworkInputs::takePictures).
    virtual void networkReceived() {}
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Runs every user-interface event that is pending now.
    virtual void processEvents() = 0;
    // Runs events as they come until monotonicNs() >= deadline, then returns.
    // Events handled inside may themselves wait (nesting).
    virtual void waitUntil(std::int64_t deadlineNs) = 0;
    // The board's refresh loop between two scans: pending events run now,
    // or, on a platform where they take real time, in the row waits that
    // follow, where the board is lit and the row has time to spare, rather
    // than in the dark gap between the scans, which they would lengthen.
    virtual void processEventsBetweenScans() { processEvents(); }
    // The board's refresh loop has begun (or ended) on the calling thread:
    // its waits are what the board's steady light depends on, and a
    // platform may schedule them more strictly meanwhile.
    virtual void setRefreshing(bool /*on*/) {}
    // Where the board's refresh runs on a thread of its own; nothing where
    // the window's loop writes the scans in line, between its events.
    virtual BoardRefresh* refreshAside() { return nullptr; }
};

enum class DialogKind { Open, Save };

// What a command sets on its dialog component before showing it.
struct FileDialogRequest {
    std::string component;  // "CommonDialog1" or "CommonDialog2"
    DialogKind kind = DialogKind::Open;
    bool cancelError = true;
    std::string defaultExt;
    std::string filter;     // "description|pattern|description|pattern|"
    std::string fileName;   // initial name
};

// A dialog as the window's commands set it up: cancelling raises an error
// rather than returning, and the name field opens with a single space.
inline FileDialogRequest commandDialog(std::string component, DialogKind kind, std::string defaultExt,
                                       std::string filter) {
    return FileDialogRequest{std::move(component), kind, true, std::move(defaultExt), std::move(filter), " "};
}

struct FileDialogResult {
    bool cancelled = true;
    std::string path;       // the chosen name; may be empty
};

enum class MessageIcon { None, Warning, Error };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual FileDialogResult showFileDialog(const FileDialogRequest& request) = 0;
    // Modal; returns once the user has pressed OK.
    virtual void messageBox(MessageIcon icon, const std::string& title, const std::string& text) = 0;
};

// The files the commands read and write. Only regular files: what is not
// one (a FIFO, a device, a socket, a folder) is refused at once, never waited
// on. `refusal` says why in a few words, for the user.
class Files {
public:
    virtual ~Files() = default;
    // The regular file at `path`, open for reading; nothing when it is not
    // one or cannot be opened.
    virtual std::unique_ptr<FileSource> openForReading(const std::string& path, std::string& refusal) = 0;
    // Gives `path` the bytes `produce` writes, as one step: until it returns
    // true the file is as it was, and a failure, or the end of the program at
    // any point, leaves no other file behind. A file the user may not write
    // is not replaced; a replaced one keeps its owner, group and mode where
    // the user may set them; through a link, the file it names is replaced.
    virtual bool replaceFile(const std::string& path, const std::function<bool(FileSink&)>& produce,
                             std::string& refusal) = 0;
    // The names in `folder`, in no order; nothing when it cannot be read.
    virtual std::vector<std::string> listFolder(const std::string& /*folder*/) { return {}; }
    // Removes the file `path`; false when there was none or it stays.
    virtual bool removeFile(const std::string& /*path*/) { return false; }
    // Makes `folder` and the folders above it that are missing, open to the
    // user alone; true when it is there as a folder.
    virtual bool makeFolders(const std::string& /*folder*/) { return false; }
};

class Pictures {
public:
    virtual ~Pictures() = default;
    // Decodes the bytes of a picture file named `name` (its extension hints
    // at the format); nothing, and why in `refusal`, when they are no
    // readable picture or one too large to decode.
    virtual std::optional<RgbImage> decode(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                           std::string& refusal) = 0;
    // The frames of the picture file at `path` as lampgrid-convert reads
    // them: an animated GIF's frames as shown, each delay its frame's
    // duration; a sheet's tiles; a single picture. `options` are the
    // converter's own (--fit, --crop, --lit light, --sheet, --columns N).
    // Nothing, and why in `refusal`, when the file or an option is refused.
    virtual std::optional<PictureFrames> importFrames(const std::string& path, const std::vector<std::string>& options,
                                                      std::string& refusal) = 0;
    // Writes a standard uncompressed BMP, replacing an older file; false on failure.
    virtual bool saveBmp(const std::string& path, const RgbImage& image) = 0;
    // Creates one folder level; false when it exists already or cannot be made.
    virtual bool createFolder(const std::string& path) = 0;
};

// The system's clipboard, for the pictures the window pastes from it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The picture on the clipboard scaled into the 16 × 16 cells as
    // lampgrid-convert --fit scales a picture file (one of 16 × 16 pixels
    // as it is): 0xAARRGGBB, row by row from the top. Nothing when the
    // clipboard holds no picture.
    virtual std::optional<std::array<std::uint32_t, kCells>> fittedPicture() = 0;
};

class System {
public:
    virtual ~System() = default;
    virtual std::string programFolder() = 0;
    virtual void setWorkingDirectory(const std::string& folder) = 0;
    // Whether another copy of the program is running already.
    virtual bool anotherCopyRunning() = 0;
    // Tells the user, in one line, what the window by design does not: why a
    // file was refused, which device could not be opened, where an export went.
    // Never modal; the window's behaviour does not depend on it.
    virtual void report(const std::string& message) = 0;
    // Ends the program at once: no further event is handled. `status` is the
    // exit status a launcher sees: 1 when start-up could not go on.
    [[noreturn]] virtual void endProgram(int status = 0) = 0;

    // The folder that keeps work the user has not saved, for the next start
    // to offer; empty when there is none.
    virtual std::string keptWorkFolder() { return {}; }
    // The local date and time now, as it goes into a file's name:
    // "20261229-191433".
    virtual std::string dateTimeStamp() { return "00000000-000000"; }
    // Runs `job` where the window does not wait for it (a thread of its own
    // in the program, at once in the simulator); jobs run one at a time, in
    // the order given.
    virtual void runAside(std::function<void()> job) { job(); }
    // Returns once every job given to runAside has run, or `limitMs` has
    // passed; false in the latter case.
    virtual bool finishAside(int /*limitMs*/) { return true; }
};

// The whole platform as one bundle of references, handed to the window.
struct Platform {
    PortIo& port;
    AudioLib& audio;
    Clock& clock;
    RandomSource& random;
    Timers& timers;
    EventLoop& events;
    Dialogs& dialogs;
    Pictures& pictures;
    System& system;
    Files& files;
    Clipboard& clipboard;

    // The same platform with one part put in place of its own, for wrappers
    // such as a tap on the port or a test's own system.
    Platform with(PortIo& other) const {
        return {other, audio, clock, random, timers, events, dialogs, pictures, system, files, clipboard};
    }
    Platform with(System& other) const {
        return {port, audio, clock, random, timers, events, dialogs, pictures, other, files, clipboard};
    }
};

// A platform that is one object, implementing every interface but picture
// and other files, which both platforms take from the same place.
class PlatformObject : public PortIo,
                       public AudioLib,
                       public Clock,
                       public RandomSource,
                       public Timers,
                       public EventLoop,
                       public Dialogs,
                       public System,
                       public Clipboard {
public:
    Platform bundle(Pictures& pictures, Files& files) {
        return Platform{*this, *this, *this, *this, *this, *this, *this, pictures, *this, files, *this};
    }
};

}  // namespace lampgrid

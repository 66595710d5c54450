// Form1, the one window of LAMPGRID: all of its state and every handler.
// The handlers are defined beside the feature they belong to:
//   app/form1_shell.cpp          start-up, shut-down, utilities, Dknop/Aknop, about
//   app/form1_dispatch.cpp       which control's click runs which handler
//   matrix/form1_matrix.cpp      Zapmat, Chitmat
//   port/form1_port.cpp          Nulreg, board start sequence, "LPT on" refresh loop
//   animation/form1_files.cpp    New, Load, Save
//   animation/form1_framelist.cpp first/previous/next/last/add/delete frame
//   playback/form1_playback.cpp  Start/Stop, playback step, speed, "Matrix off"
//   playback/form1_slideshow.cpp "Slideshow", Pattern
//   editor/form1_paint.cpp       painting with the mouse
//   editor/form1_drawing.cpp     the drawing tools and "Paste picture"
//   editor/form1_tools.cpp       the twelve picture tools
//   shows/form1_random.cpp       random show
//   shows/form1_clocks.cpp       digital and analog clock
//   shows/form1_spectrum.cpp     sound spectrum
//   shows/form1_network.cpp      the "Network" show: pictures from the network inputs, recorded
//   bitmaps/form1_bitmaps.cpp    bitmap import and export
//   editor/form1_history.cpp     undo and redo
//   animation/form1_frames.cpp   frames anywhere: insert, duplicate, delete,
//                                move, copy and paste; durations; import
//   app/form1_keys.cpp           keys and files dropped on the window
//   animation/form1_kept.cpp     the changed mark, save in place, work kept on the way out
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/key_bindings.h"
#include "editor/drawing_tool.h"
#include "editor/history.h"
#include "platform/network.h"
#include "editor/shapes.h"
#include "platform/platform.h"
#include "shows/live_spec.h"
#include "shows/sound_sync.h"

namespace lampgrid {

class Form1 final : public EventSink {
public:
    explicit Form1(Platform& platform);
    // A refresh running on a thread of its own is stopped first.
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // ---- window events, as the view or the simulator delivers them ----
    void Form_Load();
    void Form_Unload();
    // A click on CommandN; a control without a handler does nothing.
    void clickCommand(int n);
    // A click on the "Peak" box toggles it.
    void clickCheck1();
    void Image3_MouseMove(int button, int shift, float x, float y);
    // A press starts a stroke or a shape of the drawing tool; as with the
    // release, the cell is the one of the last move.
    void Image3_MouseDown(int button, int shift, float x, float y);
    void Image3_MouseUp(int button, int shift, float x, float y);
    void timerStep(int timer) override;
    // Pictures have come from the network inputs.
    void networkReceived() override;

    // A key press, in Qt's portable text ("Ctrl+Z", "PgDown", "Space").
    enum class KeyOutcome {
        Unbound,  // the window does not answer this key
        Ignored,  // bound, but none of its controls is shown (or refused)
        Done,
        Close,    // the front end closes the window as its close box does
    };
    KeyOutcome keyPress(const std::string& key);
    // A file dropped on the window (or named on the command line): true when
    // it was taken, as a click on the control that opens its kind of file.
    bool dropFile(const std::string& path);
    // A file named on the command line, dropped on one of the program's
    // windows or handed over by a second copy: as dropFile, and a picture
    // while "BMP" is not offered becomes new frames after the current one
    // (as "Import frames…" with the converter's defaults), said when refused.
    bool openFile(const std::string& path);

    // Undo and redo of the changes to the store; they do nothing while a
    // show runs or the matrix is off.
    void undo();
    void redo();
    std::size_t undoCount() const { return history_.undoCount(); }
    std::size_t redoCount() const { return history_.redoCount(); }
    // What the history holds, in bytes.
    std::size_t undoBytes() const { return history_.bytes(); }

    // ---- frames anywhere ----
    // Each is one undo step and leaves the store, FrameCount, CurFrame, the
    // grid, the frame label and the frame-list buttons as undo leaves them.
    // False when refused: nothing changed, and one report line through
    // platform.system.report says why. All are refused while a show runs or
    // the matrix is off. Frames are numbered from 1.
    bool frameInsert();              // a dark frame after CurFrame; it becomes current
    bool frameDuplicate();           // a copy (with its duration) after CurFrame; it becomes current
    bool frameDelete();              // removes CurFrame; refused with one frame
    bool frameMove(int from, int to);      // frame `from` taken out and put back as frame `to`
    bool frameCopy(int first, int last);   // into the frame clipboard (not ClipBuf); no undo step
    bool framePaste();               // after CurFrame; the last pasted becomes current; refused when empty
    std::size_t frameClipboardCount() const { return frameClipboard_.durations.size(); }
    // Frame `frame`'s own duration, 10 to 60000 ms, or 0 for none (it plays for FrameInterval).
    bool setFrameDuration(int frame, int ms);
    // The frames of a picture file (an animated GIF, a sheet, a single
    // picture) after CurFrame, turned into cells by the converter's options;
    // the last imported becomes current.
    bool importFrames(const std::string& path, const std::vector<std::string>& converterOptions);
    // Makes a frame current as the frame list's buttons do (label, buttons
    // by their pattern, grid); nothing while a show runs or for a frame
    // outside the animation. Not an undo step.
    void goToFrame(int frame);
    // How long frame `frame` shows in playback: its own duration, else FrameInterval.
    int frameShowTime(int frame) const;
    // ---- drawing tools ----
    // Each is refused, with a line to the user, while a show runs or the
    // matrix is off, and then changes nothing; false when refused.
    bool chooseTool(DrawingTool tool);
    // The Text tool's box: its text stamped with Enter, or Esc.
    bool enterText(const std::string& text);
    void cancelText();
    // "Paste picture": the clipboard's picture becomes the current frame.
    bool pastePicture();
    // ---- the work and its file ----
    // Whether the store differs from what was last loaded, saved or made by
    // New: every change the history records sets it, and undo or redo back
    // to that point clears it.
    bool changed() const;
    // The title of one of the program's windows that show the work: the
    // window's name, the work's file and whether it has changed ("LED board
    // — walk.led (changed)").
    std::string workTitle(const std::string& window) const;
    // Save straight to the file the work was last loaded from or saved to,
    // while the caption names it; otherwise Save with its dialog. Only while
    // "Save file" is offered.
    void saveInPlace();
    // Opens the work kept last (on the way out, or by the automatic save),
    // as Load opens a file, with the caption naming the file it came from.
    // False when nothing is kept or "Load file" is not offered.
    bool openKeptWork();
    // The step of the automatic save: a copy of changed work, written aside.
    void autosaveStep();
    // The way out with changed work: kept, and the automatic save removed.
    // Form_Unload does it; so does a way out that passes it by.
    void keepUnsavedWork();

    // What Save writes, as a copy that can be written on another thread.
    // Everything that the .led file holds goes in here.
    struct AnimationCopy {
        std::vector<std::uint8_t> frames;
        std::vector<std::uint16_t> durations;  // one per frame, 0 for none
    };
    AnimationCopy animationCopy() const;
    // The one writer of Save, save in place, the kept and the automatic saves.
    static bool writeAnimation(FileSink& sink, const AnimationCopy& copy);

    // ---- shared routines ----
    void Zapmat();
    void Chitmat();
    void Nulreg();
    void Pause(float seconds);
    void Dknop();
    void Aknop();
    void Error_(const std::string& message);
    // The window's own file test and folder-path helper. Nothing in the
    // program calls them now: start-up asks the platform whether the sound
    // library is there (AudioLib::isPresent) instead of looking for its file
    // beside the program. They stay as part of the window's routines, tested.
    bool FileExists(const std::string& path) const;
    static std::string RPP(const std::string& path);
    void Pattern();
    // The reading steps shared by "Load file" and Pattern: reads the .led
    // file at `path` into the store, with CurFrame 1 and the frame label.
    // All or nothing: when the file cannot be read, nothing changes and the
    // result is false, and why is reported, or, given `refusal`, put there.
    bool loadAnimationFile(const std::string& path, std::string* refusal = nullptr);
    // Writes Label2 as CurFrame "/" FrameCount.
    void showFrameLabel();
    // Lights or darkens all 256 cells of the grid.
    void setAllCells(bool lit);

    // ---- handlers ----
    void Command1_Click();   // Min speed
    void Command2_Click();   // Reduce speed
    void Command3_Click();   // Enlarge speed
    void Command4_Click();   // Max speed
    void Command5_Click();   // Vertical flip
    void Command6_Click();   // Up
    void Command7_Click();   // Horizontal flip
    void Command8_Click();   // Copy
    void Command9_Click();   // Left
    void Command10_Click();  // Invert
    void Command11_Click();  // Right
    void Command12_Click();  // Set all / Clear all
    void Command13_Click();  // Rotate left
    void Command14_Click();  // Down
    void Command15_Click();  // Rotate right
    void Command16_Click();  // Paste
    void Command17_Click();  // Load file
    void Command18_Click();  // New file
    void Command19_Click();  // LPT on / off
    void Command20_Click();  // Save file
    void Command21_Click();  // First image
    void Command22_Click();  // Previous image
    void Command23_Click();  // Next image
    void Command24_Click();  // Last image
    void Command25_Click();  // Add image
    void Command26_Click();  // Delete image
    void Command27_Click();  // Matrix off / on
    void Command28_Click();  // Slideshow
    void Command29_Click();  // Didital watch
    void Command30_Click();  // Analog watch
    void Command31_Click();  // Randomize
    void Command32_Click();  // RND+
    void Command33_Click();  // Start / Stop
    void Command34_Click();  // RND-
    void Command35_Click();  // BMP import
    void Command36_Click();  // S export
    void Command37_Click();  // Spectr
    void Command39_Click();  // about
    void Timer2_Timer();     // playback step
    void Timer3_Timer();     // random show step
    void Timer4_Timer();     // digital clock step
    void Timer5_Timer();     // analog clock step
    void Timer6_Timer();     // spectrum step
    void Timer7_Timer();     // network show: silence and the message line
    void Timer8_Timer();     // sound sync out: one packet of the sound input's spectrum

    // ---- the "Network" show ----
    // Starts as the generated shows start (key N, the "LED board" window's
    // button); false, and nothing changes, while another show runs.
    bool startNetworkShow();
    // Ctrl+R while it runs: every received change becomes a new frame at the
    // end of the animation, with its duration; again to stop. False when
    // the show does not run.
    bool toggleNetworkRecording();

    // ---- state ----
    Platform& platform;
    Controls controls;

    // Frame store: FrameCount frames of 256 cells; value 1 is lit.
    std::vector<std::uint8_t> Frames;
    std::int32_t CurFrame = 1;
    std::int32_t FrameCount = 1;
    int Running = 0;
    int MatrixOff = 0;
    int LptOn = 0;
    int SlideshowOn = 0;
    std::int16_t FrameInterval = 301;
    // One per frame, ms, 0 = none (plays for FrameInterval); always FrameCount long.
    std::vector<std::uint16_t> Durations;

    // Random show.
    std::uint8_t RndRange = 0;

    // Slideshow.
    std::array<std::string, kPlayListSlots> PlayList;
    int PlayCount = 0;
    int PlayIndex = 0;
    std::string PlaylistPath;
    std::string SlideFile;

    // Editor.
    int MouseCell = 0;
    DrawingTool Tool = DrawingTool::Toggle;
    int AllSet = 0;
    std::array<std::uint8_t, kCells> ClipBuf{};

    // Spectrum.
    std::uint32_t RecChan = 0;
    LiveSpec modLiveSpec;
    std::array<std::int16_t, 16> Spektr_max{};  // Spektr1_max .. Spektr16_max
    int PeakTick = 0;

    // Network show. `network` is the platform's inputs; none: the show
    // shows that there is no input.
    NetworkInputs* network = nullptr;
    int NetworkOn = 0;
    int NetworkRecording = 0;
    // The show's message line: what is received from where.
    std::string NetworkMessage;
    // Where sound sync packets go while sound is captured; none: nowhere.
    // Set before Form_Load, which starts them.
    SoundSyncSink* soundOutput = nullptr;

    // Web address shown by the about button.
    static const char* const kAboutAddress;

    // ---- shows ----
    // The start shared by the random show, both clocks and the spectrum:
    // `ownTimer` is the one show timer left running.
    void startShow(int ownTimer);

private:
    // ---- undo ----
    using Store = std::vector<std::uint8_t>;
    // What a change that is still under way saved of the state before it.
    struct UndoCapture {
        bool active = false;
        StepEnds before;
        std::string captionBefore;
        StoreWindows saved;
        DurationWindows savedDurations;
        std::optional<Store> replaced;  // the store before, when one took its place
        FrameDurations replacedDurations;  // and its durations
    };
    History<Store> history_;
    UndoCapture click_;
    UndoCapture run_;
    void beginCapture(UndoCapture& capture, std::initializer_list<std::pair<std::size_t, std::size_t>> windows);
    void finishCapture(UndoCapture& capture);
    // Around each click, so that what it changes in the store is one step
    // (or, for a show's start, the beginning of one).
    enum class ClickRecord { None, Click, Run };
    ClickRecord beginClickRecord(int n);
    void endClickRecord(ClickRecord record);
    // Called where a file or New puts a new store in place of `old`.
    void storeReplaced(Store&& old, FrameDurations&& oldDurations);
    // The end of a show's run: its changes become one step.
    void endRun();
    void recordCell(std::size_t offset, std::uint8_t before, std::uint8_t after);
    void showUndoneState(const StepEnds& ends);
    // The frame label, the frame-list buttons by their pattern and the grid.
    void showFrameState();

    // ---- frames anywhere ----
    struct FrameClip {
        std::vector<std::uint8_t> cells;
        std::vector<std::uint16_t> durations;
    };
    FrameClip frameClipboard_;
    // Why a frame command named `what` may not run now, or "".
    std::string frameRefusal() const;
    bool refuseFrames(const std::string& what, const std::string& why);
    // Puts `cells` (whole frames) and their durations in after frame
    // `after` (0 for the front) and `removed` frames from there out, as one
    // undo step; `current` becomes CurFrame.
    bool spliceFrames(const std::string& what, std::size_t at, std::size_t removed, std::vector<std::uint8_t> cells,
                      std::vector<std::uint16_t> durations, std::int32_t current);
    // Durations one per frame again, where something set FrameCount alone.
    void fitDurations();

    // ---- the "Network" show ----
    void showReceived(const ReceivedPicture& picture);
    void recordReceived(const ReceivedPicture& picture);
    void stopNetworkRecording();
    void endNetworkShow();
    std::optional<std::int64_t> recordLastNs_;        // when the last recorded frame came
    std::array<std::uint8_t, kCells> recordLast_{};   // its cells
    std::optional<ReceivedPicture> lastReceived_;
    std::int32_t recordFrom_ = 1;                      // CurFrame before the recording
    // Sound sync.
    SoundSyncState soundSync_;
    // The spectrum's bands from sound sync packets: true when they stand in
    // for the sound input (the levels are then set).
    bool bandsFromNetwork();
    // A key of the frame commands; false when it did nothing.
    bool frameKey(KeyAction action);

    // ---- drawing tools ----
    // A stroke or shape from its press to its release: one undo step.
    struct Stroke {
        bool active = false;
        bool lights = true;
        int anchor = 0;
        int last = 0;
        std::int32_t frame = 1;
        UndoCapture capture;
    };
    Stroke stroke_;
    bool textLights_ = true;
    // Whether the last pointer move was over the grid's cells themselves.
    // Before the first move the pointer counts as over cell 0, as MouseCell does.
    bool pointerOnGrid_ = true;
    // Why drawing is refused now, or nothing.
    const char* drawingRefusal() const;
    // Ends the stroke under way, if any, as its release would without
    // setting anything more: a click or a key comes between.
    void endStroke();
    void continueStroke();
    void toolRelease(int button);
    void finishStroke();
    // Sets the cells of `mask` lit or dark in the grid and the current frame.
    void drawCells(const CellMask& mask, bool lit);
    // Sets them as one undo step.
    void drawCellsAsStep(const CellMask& mask, bool lit);
    CellMask strokeShape(int to) const;
    void showDrawing();
    StepEnds stepEnds() const;
    // Whether a change still under way has changed the store so far.
    bool captureChanged(const UndoCapture& capture) const;

    // ---- the work's file ----
    // The files the store was loaded from or saved to in this run: Ctrl+S
    // saves to the one the caption names.
    std::vector<std::string> knownFiles_;
    std::string slideshowCaption_;  // the caption a slideshow set last
    bool markPending_ = false;      // a mark that waits for the click's step
    // What the store held when it was last loaded, saved or made by New, as
    // a fingerprint of its cells and durations: work changed and changed
    // back by hand (a cell painted twice) is no change. Kept for stores of
    // up to kFingerprintBytes only; larger ones go by the history alone.
    struct SavedFingerprint {
        std::size_t bytes = 0;
        std::size_t value = 0;
    };
    std::optional<SavedFingerprint> savedFingerprint_;
    // The last answer of sameAsSaved(), for the history's version it was
    // given at: the windows' titles ask at every event.
    mutable std::optional<std::pair<std::uint64_t, bool>> sameAsSavedAt_;
    std::size_t storeFingerprint() const;
    bool sameAsSaved() const;
    std::string recoveredPath_;     // the kept file the store was opened from
    // What the jobs aside share: they run one after another, on one thread
    // of their own or, in the simulator, on the window's, so nothing here
    // needs a lock.
    struct KeptState {
        std::string autosave;  // this run's latest automatic save
        std::string kept;      // what the way out wrote, or
        std::string refusal;   // why it could not
    };
    std::shared_ptr<KeptState> kept_ = std::make_shared<KeptState>();
    // The history's version the last automatic save was made at.
    std::optional<std::uint64_t> autosavedVersion_;
    // The automatic save of this work goes (it is saved), or stays as kept
    // work when other work takes the store's place (the next one is new).
    void forgetAutosave();
    void detachAutosave();
    // What a kept copy is named after: the file it belongs to (kept beside
    // it, for the next start's caption), or else the name it was shown by.
    struct KeptName {
        std::string original;
        std::string shown;
    };
    KeptName keptName() const;
    static std::string writeKept(Files& files, const std::string& folder, const std::string& stamp,
                                 const KeptName& name, const AnimationCopy& copy, std::string& refusal);
    // The store is what its file holds now (after a Load, Save or New).
    void markStoreSaved();
    void fileKnown(const std::string& path);
    // The file the caption names, when Ctrl+S may save to it; else empty.
    std::string fileInPlace() const;
    // Save's steps after its dialog.
    void saveAnimationTo(const std::string& path);
    // Load's steps after its dialog, with the caption it leaves.
    bool openAnimation(const std::string& path, const std::string& caption);
    // Writes the work into the kept folder under a new name; the path, or
    // empty (with why in `refusal`).
    std::string keepCopy(AnimationCopy copy, std::string& refusal);
    void removeKept(const std::string& path);
    // At start: what earlier runs kept, in the message line.
    void reportKeptWork();

    // A path a dropped file answers the next file dialog with.
    std::optional<std::string> droppedPath_;
    FileDialogResult chooseFile(const FileDialogRequest& request);

    // The refresh loop of "LPT on": one runs at a time.
    void runRefresh();
    void writeBoardStartSequence();
    bool refreshRunning_ = false;
    // The refresh on the platform's own thread, while it runs there.
    BoardRefresh* refreshAside_ = nullptr;
    void stopRefreshAside();
    // The rows of the current frame as the store holds it now.
    ScanRows scanPicture() const;

    // A Load in progress (it processes events while it reads a large file),
    // and whether Esc has asked it to stop.
    bool loading_ = false;
    bool loadCancelled_ = false;

    // Playback and slideshow.
    // Stop as the Start/Stop button does it, whichever show runs.
    void stopShow();
    // Pattern's steps for the entry PlayIndex selects; false, with the store
    // as it was, when that entry's file cannot be read.
    bool openPlaylistEntry(std::string& refusal);
    // The entry a slideshow could not read, said once for each list opened.
    void entryUnreadable(int index, const std::string& file, const std::string& refusal, const std::string& outcome);
    bool entryComplained_ = false;
    // The playback step's hand-over to the next entry of the playlist.
    void playNextEntry();
};

}  // namespace lampgrid

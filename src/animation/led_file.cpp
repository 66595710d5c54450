#include "animation/led_file.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "animation/led_format.h"
#include "grid/grid.h"

namespace lampgrid {

namespace {
// Pieces of the file that stay in the cache while the parser goes through
// them: measured faster than larger ones, whose bytes have left the cache
// again by the time they are parsed.
constexpr std::size_t kReadChunkBytes = std::size_t{64} << 10;
// What the writer encodes at a time before handing it to the file.
constexpr std::size_t kWriteChunkBytes = std::size_t{1} << 20;
// Below this the threads and their buffers cost more than they win.
constexpr std::uint64_t kParallelFromBytes = std::uint64_t{16} << 20;
// Pieces handed to the parsing threads: measured faster than 128 or 256 KiB,
// whose handing over and waking of threads weighs beside their parsing.
constexpr std::size_t kParallelPieceBytes = std::size_t{512} << 10;
// Four parsers keep up with the reading thread and with the appending one,
// whose first touch of the store's pages bounds a large file; with three
// they fell behind on a file whose store's pages were in use already.
constexpr unsigned kMaxWorkers = 4;
constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();

std::string parseRefusal(std::size_t line, std::size_t cellCount) {
    if (line >= cellCount) {
        return "it has more lines than the " + std::to_string(cellCount) + " cells its length gives";
    }
    return "line " + std::to_string(line + 1) + " holds no value from 0 to 255";
}

// How reading the text into the store ended.
struct TextEnd {
    bool refused = false;               // not read whole; the refusal says why
    std::size_t failedAt = kNoFailure;  // the line where the text turned out unreadable
};

TextEnd readInOrder(FileSource& file, std::uint8_t* cells, std::size_t count, std::uint8_t* marks,
                    std::size_t pieceBytes, std::string& refusal) {
    const auto chunk = std::make_unique<char[]>(pieceBytes);
    LedParser parser(cells, count);
    if (marks) parser.keepMarks(marks, 0);
    const ReadEnd end = readPieces(file, chunk.get(), pieceBytes, [&](const char* data, std::size_t size) {
        return parser.feed(data, size);
    }, refusal);
    if (end == ReadEnd::Refused) return {true, kNoFailure};
    if (end == ReadEnd::Stopped || !parser.finish()) return {false, parser.lines()};
    return {};
}

// The CRs in `size` bytes: each ends one line, an LF after it included.
// Counted in byte-wide lanes that the compiler can keep in vector registers,
// emptied before they could overflow.
std::size_t countLineEnds(const char* data, std::size_t size) {
    constexpr std::size_t kLanes = 32;
    constexpr std::size_t kRounds = 255;
    std::size_t total = 0;
    while (size >= kLanes) {
        const std::size_t rounds = std::min(kRounds, size / kLanes);
        unsigned char lanes[kLanes] = {};
        for (std::size_t r = 0; r < rounds; ++r, data += kLanes) {
            for (std::size_t j = 0; j < kLanes; ++j) lanes[j] += data[j] == '\r';
        }
        size -= rounds * kLanes;
        for (std::size_t j = 0; j < kLanes; ++j) total += lanes[j];
    }
    for (std::size_t i = 0; i < size; ++i) total += data[i] == '\r';
    return total;
}

// The parsing threads, the slots of pieces in flight they share with the
// reading thread, and the thread that appends their lines to the store in
// order. Each slot holds a piece's bytes and the cells of its lines.
//
// The store grows by appending rather than being filled with zeros first:
// its pages are then touched once, by the appending thread, while the file
// is still being read and parsed, instead of in a pass of their own before.
class Pipeline {
public:
    Pipeline(std::vector<std::uint8_t>& cells, std::size_t count, std::uint8_t* marks, std::size_t pieceBytes,
             std::size_t slots)
        : cells_(cells), count_(count), marks_(marks), pieceBytes_(pieceBytes),
          bytes_(std::make_unique<char[]>(pieceBytes * slots)),
          values_(std::make_unique<std::uint8_t[]>(pieceBytes * slots)), ring_(slots) {
        free_.reserve(slots);
        for (std::size_t i = 0; i < slots; ++i) free_.push_back(i);
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline() { stop(); }

    // The appending thread and as many parsing threads as the system gives,
    // up to `workers`; false when there is not one of each.
    bool start(unsigned workers) {
        threads_.reserve(std::size_t{workers} + 1);
        try {
            threads_.emplace_back([this] { append(); });
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { parse(); });
        } catch (const std::system_error&) {
        }
        return threads_.size() >= 2;
    }

    // The byte buffer of a slot no piece holds, once there is one.
    char* freeBuffer() {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return !free_.empty(); });
        const std::size_t slot = free_.back();
        free_.pop_back();
        return bytes_.get() + slot * pieceBytes_;
    }
    // A piece that ends no line: there is nothing in it to parse.
    void release(const char* buffer) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(slotOf(buffer));
        }
        freed_.notify_one();
    }
    // The whole lines at the start of `buffer`, from line `firstLine` on.
    void dispatch(const char* buffer, std::size_t size, std::size_t firstLine, const LedParser::Carry& carry) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            Segment& s = ring_[dispatched_ % ring_.size()];
            s = Segment{slotOf(buffer), size, firstLine, carry};
            ++dispatched_;
        }
        queued_.notify_one();
    }
    // Whether some line is known to fail: reading on is no use.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

    // Once every piece handed over is parsed and appended or thrown away:
    // the first line that failed.
    std::size_t stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        queued_.notify_all();
        parsed_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        return firstFailure_;
    }

private:
    struct Segment {
        std::size_t slot = 0;
        std::size_t size = 0;
        std::size_t firstLine = 0;
        LedParser::Carry carry;
        bool parsed = false;
        std::size_t lines = 0;
        std::size_t failure = kNoFailure;
    };

    std::size_t slotOf(const char* buffer) const {
        return static_cast<std::size_t>(buffer - bytes_.get()) / pieceBytes_;
    }

    void parse() {
        for (;;) {
            Segment s;
            std::size_t seq = 0;
            bool needed = true;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                queued_.wait(lock, [&] { return nextParse_ < dispatched_ || closing_; });
                if (nextParse_ == dispatched_) return;
                seq = nextParse_++;
                s = ring_[seq % ring_.size()];
                // Lines after one that failed cannot change the outcome.
                needed = s.firstLine < knownFailure_;
            }
            std::size_t lines = 0;
            std::size_t failure = kNoFailure;
            if (needed) {
                // A segment holds at most as many lines as bytes, and those
                // beyond the store are refused as the store's end is reached.
                const std::size_t room = s.firstLine < count_ ? std::min(s.size, count_ - s.firstLine) : 0;
                LedParser parser(values_.get() + s.slot * pieceBytes_, room, 0, s.carry);
                // Each line's letters have a place of their own: the
                // threads never write the same byte.
                if (marks_) parser.keepMarks(marks_, s.firstLine);
                if (!parser.feed(bytes_.get() + s.slot * pieceBytes_, s.size)) failure = s.firstLine + parser.lines();
                lines = parser.lines();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                Segment& done = ring_[seq % ring_.size()];
                done.parsed = true;
                done.lines = lines;
                done.failure = failure;
                if (failure != kNoFailure) {
                    knownFailure_ = std::min(knownFailure_, failure);
                    failed_.store(true, std::memory_order_relaxed);
                }
            }
            parsed_.notify_one();
        }
    }

    // Takes the segments in the order of the text, so the first failure it
    // meets is the first line that fails.
    void append() {
        for (;;) {
            Segment s;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                parsed_.wait(lock, [&] {
                    return (nextAppend_ < dispatched_ && ring_[nextAppend_ % ring_.size()].parsed) ||
                           (closing_ && nextAppend_ == dispatched_);
                });
                if (nextAppend_ == dispatched_) return;
                s = ring_[nextAppend_ % ring_.size()];
            }
            if (firstFailure_ == kNoFailure) {
                if (s.failure != kNoFailure) {
                    firstFailure_ = s.failure;
                } else {
                    // Within the capacity reserved: nothing is allocated.
                    const std::uint8_t* values = values_.get() + s.slot * pieceBytes_;
                    cells_.insert(cells_.end(), values, values + s.lines);
                }
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ++nextAppend_;
                free_.push_back(s.slot);
            }
            freed_.notify_one();
        }
    }

    std::vector<std::uint8_t>& cells_;
    const std::size_t count_;
    std::uint8_t* const marks_;
    const std::size_t pieceBytes_;
    const std::unique_ptr<char[]> bytes_;
    const std::unique_ptr<std::uint8_t[]> values_;
    std::mutex mutex_;
    std::condition_variable queued_;  // a segment to parse, or closing
    std::condition_variable parsed_;  // a segment parsed, or closing
    std::condition_variable freed_;   // a slot free again
    // Segments by their place in the text; never more in flight than slots.
    std::vector<Segment> ring_;
    std::size_t dispatched_ = 0;
    std::size_t nextParse_ = 0;
    std::size_t nextAppend_ = 0;
    std::vector<std::size_t> free_;
    bool closing_ = false;
    std::size_t knownFailure_ = kNoFailure;  // the first failing line parsed so far
    std::size_t firstFailure_ = kNoFailure;  // the appending thread's own
    std::atomic<bool> failed_{false};
    std::vector<std::thread> threads_;
};

// The line a byte is on is the number of CRs before it, so each piece up to
// its last CR can be parsed on its own once the CRs before it are counted and
// the state of the line it starts in is known. The reading thread counts
// them while the bytes are in its cache and carries the line state over the
// bytes after the last CR itself (they end no line, so give no cell); the
// workers parse the rest. The outcome is the sequential one: the first line
// that fails, and a read's refusal only when every line before it parsed.
// Nothing, and nothing read, when the threads cannot be had.
std::optional<TextEnd> readInParallel(FileSource& file, std::vector<std::uint8_t>& cells, std::size_t count,
                                      std::uint8_t* marks, const LedReadPlan& plan, std::string& refusal) {
    const std::size_t pieceBytes = plan.pieceBytes > 0 ? plan.pieceBytes : kParallelPieceBytes;
    std::size_t line = 0;
    LedParser::Carry carry;
    ReadEnd end = ReadEnd::Whole;
    {
        // A slot for each parser, the one being read into, and two waiting to be
        // appended or parsed: more measured no faster.
        Pipeline pipeline(cells, count, marks, pieceBytes, std::size_t{plan.workers} + 3);
        if (!pipeline.start(plan.workers)) return std::nullopt;
        end = readPieces(file, pieceBytes, [&] { return pipeline.freeBuffer(); },
                         [&](const char* data, std::size_t size) {
            const std::size_t ends = countLineEnds(data, size);
            if (ends == 0) {
                LedParser open(nullptr, 0, 0, carry);
                open.feed(data, size);
                carry = open.carry();
                pipeline.release(data);
                return !pipeline.failed();
            }
            const char* last = data + size - 1;
            while (*last != '\r') --last;
            const std::size_t whole = static_cast<std::size_t>(last + 1 - data);
            const std::size_t first = line;
            const LedParser::Carry before = carry;
            LedParser open(nullptr, 0, 0, LedParser::Carry::afterLineEnd());
            open.feed(data + whole, size - whole);
            carry = open.carry();
            line += ends;
            pipeline.dispatch(data, whole, first, before);
            // Beyond the store every line fails: those before decide.
            return !pipeline.failed() && first < count;
        }, refusal);
        const std::size_t failure = pipeline.stop();
        if (failure != kNoFailure) return TextEnd{false, failure};
    }
    if (end == ReadEnd::Refused) return TextEnd{true, kNoFailure};
    cells.resize(count, 0);
    LedParser last(cells.data(), count, line, carry);
    if (marks) last.keepMarks(marks, 0);
    if (!last.finish()) return TextEnd{false, last.lines()};
    return TextEnd{};
}
}  // namespace

LedReadPlan ledReadPlan(std::uint64_t length) {
    // Beside the parsers run the reading and the appending thread.
    const unsigned cores = std::thread::hardware_concurrency();
    if (length < kParallelFromBytes || cores < 3) return {kReadChunkBytes, 0};
    return {kParallelPieceBytes, std::min(kMaxWorkers, cores - 2)};
}

std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal,
                                                     std::optional<std::size_t>* badLine) {
    return readLedFile(file, refusal, badLine, ledReadPlan(file.size()));
}

std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal,
                                                     std::optional<std::size_t>* badLine,
                                                     std::vector<std::uint16_t>* durations) {
    return readLedFile(file, refusal, badLine, ledReadPlan(file.size()), durations);
}

std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal,
                                                     std::optional<std::size_t>* badLine, const LedReadPlan& plan,
                                                     std::vector<std::uint16_t>* durations) {
    const std::uint64_t length = file.size();
    const std::int32_t frames = ledFrameCount(length);
    if (frames == 0) {
        refusal = length < kLedFrameBytes ? "it is shorter than one frame (" + std::to_string(kLedFrameBytes) + " bytes)"
                                          : "it holds more frames than the store may take";
        return std::nullopt;
    }
    try {
        // Room to spare, so that the first frames added after a Load do not
        // copy the whole store.
        std::vector<std::uint8_t> cells;
        cells.reserve(storeCapacityFor(kCells * static_cast<std::size_t>(frames)));
        const std::size_t count = kCells * static_cast<std::size_t>(frames);
        // The letters of the lines that may carry the frames' durations.
        std::vector<std::uint8_t> marks(durations ? kLedMarkLines * static_cast<std::size_t>(frames) : 0, 0);
        std::uint8_t* const marksAt = durations ? marks.data() : nullptr;
        std::optional<TextEnd> end;
        if (plan.workers > 0) end = readInParallel(file, cells, count, marksAt, plan, refusal);
        if (!end) {
            cells.resize(count, 0);
            end = readInOrder(file, cells.data(), count, marksAt,
                              plan.pieceBytes > 0 ? plan.pieceBytes : kReadChunkBytes, refusal);
        }
        if (end->failedAt != kNoFailure) {
            refusal = parseRefusal(end->failedAt, count);
            if (badLine && end->failedAt < count) *badLine = end->failedAt;
            return std::nullopt;
        }
        if (end->refused) return std::nullopt;
        if (durations) *durations = ledDurations(marks, static_cast<std::size_t>(frames));
        return cells;
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory for its frames";
        return std::nullopt;
    }
}

std::string ledLineText(FileSource& file, std::size_t index, std::size_t limit) {
    std::string text;
    std::size_t line = 0;
    bool afterCr = false;
    char buffer[4096];
    std::string ignored;
    readPieces(file, buffer, sizeof buffer, [&](const char* data, std::size_t size) {
        for (const char* p = data; p != data + size; ++p) {
            const char c = *p;
            if (afterCr && c == '\n') {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (afterCr) {
                if (line++ == index) return false;
                continue;
            }
            if (line != index) continue;
            if (text.size() == limit) {
                text += "...";
                return false;
            }
            const unsigned char u = static_cast<unsigned char>(c);
            text += u < 0x20 || u == 0x7F ? '?' : c;
        }
        return true;
    }, ignored);
    return text;
}

bool writeLedFile(FileSink& sink, const std::vector<std::uint8_t>& cells, const std::vector<std::uint16_t>* durations) {
    // Whole frames a chunk, so each frame's letters are written with it.
    constexpr std::size_t kCellsPerChunk = kWriteChunkBytes / kLedMaxLineBytes / kCells * kCells;
    const bool marked = durations && durations->size() * kCells >= cells.size() &&
                        std::any_of(durations->begin(), durations->end(), [](std::uint16_t d) { return d != 0; });
    try {
        const auto chunk = std::make_unique<char[]>(kCellsPerChunk * kLedMaxLineBytes + 1);
        for (std::size_t at = 0; at < cells.size(); at += kCellsPerChunk) {
            const std::size_t count = std::min(kCellsPerChunk, cells.size() - at);
            const std::size_t bytes =
                marked ? encodeLed(cells.data() + at, count, durations->data() + at / kCells, chunk.get())
                       : encodeLed(cells.data() + at, count, chunk.get());
            if (!sink.write(chunk.get(), bytes)) return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace lampgrid

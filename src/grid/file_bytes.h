// Files as the readers and writers of the program's formats see them: an open
// regular file that hands out its bytes in order, and the sink a new file's
// bytes go to. The platform opens and creates the files; the formats stay
// free of the operating system. Standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lampgrid {

// A regular file open for reading.
class FileSource {
public:
    virtual ~FileSource() = default;
    // The length of the file when it was opened.
    virtual std::uint64_t size() const = 0;
    // Up to `capacity` of the next bytes into `buffer`; 0 at the end of the
    // file, nothing when the read fails (why: failure()).
    virtual std::optional<std::size_t> read(char* buffer, std::size_t capacity) = 0;
    virtual std::string failure() const = 0;
};

// Where the bytes of a file being written go.
class FileSink {
public:
    virtual ~FileSink() = default;
    // All of `size` bytes, or false.
    virtual bool write(const char* data, std::size_t size) = 0;
};

enum class ReadEnd {
    Whole,    // every byte, exactly as many as the file had when opened
    Stopped,  // the taker wanted no more
    Refused,  // a read failed, or the file changed its length under the reader
};

// Reads `file` from where it stands to its end through `buffer`, handing
// each piece to `take`, which returns false to stop. A file that ends before
// the length it had when opened has shrunk under the reader, and one that
// goes on beyond it has grown: either is refused, as what was read is no one
// state of the file. `refusal` says why in a few words.
ReadEnd readPieces(FileSource& file, char* buffer, std::size_t capacity,
                   const std::function<bool(const char* data, std::size_t size)>& take, std::string& refusal);
// The same, each read going to the buffer of `capacity` bytes that `next`
// hands out, so that the bytes of earlier pieces may still be in use while
// later ones are read.
ReadEnd readPieces(FileSource& file, std::size_t capacity, const std::function<char*()>& next,
                   const std::function<bool(const char* data, std::size_t size)>& take, std::string& refusal);

// The whole of `file`, refused beyond `maxBytes`.
std::optional<std::vector<std::uint8_t>> readAllBytes(FileSource& file, std::uint64_t maxBytes,
                                                      std::string& refusal);

}  // namespace lampgrid

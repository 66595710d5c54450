// lampgrid-convert's command line on arbitrary words (the input cut at NUL
// bytes): every command is either options whose values lie in their ranges,
// or refused with a message; never both, never neither.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/convert_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    const lampgrid::ParsedCommand parsed = lampgrid::parseConvertCommand(args);
    if (parsed.options.has_value() == !parsed.error.empty()) std::abort();
    if (!parsed.options || parsed.options->help || parsed.options->version) return 0;
    const lampgrid::ConvertOptions& o = *parsed.options;
    if (o.fps < 0.1 || o.fps > 100 || o.scale < 1 || o.scale > 64 || o.step < 1 || o.step > 16) std::abort();
    // Columns 0 leave the sheet's shape to sheetColumns.
    if (o.columns < 0 || o.output.empty() || !lampgrid::isCIdentifier(o.name) || lampgrid::isCKeyword(o.name)) {
        std::abort();
    }
    if (!lampgrid::writesFormat(o.to) || (!o.text && !lampgrid::readsFormat(o.from))) std::abort();
    return 0;
}

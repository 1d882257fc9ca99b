// Diagnostics: the lines on standard error that say what a fixed message on
// standard output can't, in the form "rtetrk: <what>: <why>".

#ifndef RTETRK_DRIVER_DIAGNOSTICS_H_
#define RTETRK_DRIVER_DIAGNOSTICS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "convert/listing.h"
#include "convert/outcome.h"
#include "convert/record_loop.h"

namespace driver {

constexpr char TRY_HELP_MESSAGE[] =
    "Try 'rtetrk --help' for more information.\n";

// "rtetrk: <what>: <why>\n".
std::string diagnostic(std::string_view what, std::string_view why);

// Bytes of no stated encoding, made safe to print: valid UTF-8 as it is,
// '"' and '\' escaped with '\', and every other byte that is not printable
// ASCII as \xNN.
std::string printable(std::string_view bytes);

// A record's type letter as listed: the letter, or \xNN for a byte that is
// not an ASCII letter.
std::string type_letter(uint8_t type);

// Why a stream could not be used, for the outcomes that come from reading
// it: not_gdb, truncated_or_corrupt, track_too_long and read_error. `error`
// is the system's reason for a read error.
std::string failure_reason(convert::Outcome outcome,
                           const convert::Failure& failure,
                           std::error_code error);

// The line for a route whose track was cut at `capacity` positions.
std::string cut_route_line(std::string_view output,
                           const convert::CutRoute& route, uint32_t capacity);

}  // namespace driver

#endif  // RTETRK_DRIVER_DIAGNOSTICS_H_

// The names of a batch's outputs: <stem>-track.gdb beside the input or in
// the folder given, then <stem>-track-2.gdb, -3, ... where a name is taken.

#ifndef RTETRK_DRIVER_BATCH_NAMES_H_
#define RTETRK_DRIVER_BATCH_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/job.h"

namespace driver {

// Where a batch puts the output for `input`, and its stem: in `out_dir` or,
// if that is empty, in the input's folder; the stem is the input's last
// path component up to its last '.', or all of it when that '.' comes
// first (".gdb" gives ".gdb-track.gdb").
NewIn batch_output(const std::string& input, const std::string& out_dir);

// The file name of the `number`th choice: <stem>-track.gdb for 1, else
// <stem>-track-<number>.gdb.
std::string batch_file_name(std::string_view stem, uint32_t number);

// The whole name of the `number`th choice of `output`: its folder and the
// file name.
std::string batch_output_name(const NewIn& output, uint32_t number);

// The whole name of the `number`th choice for `input`.
std::string batch_output_name(const std::string& input,
                              const std::string& out_dir, uint32_t number);

}  // namespace driver

#endif  // RTETRK_DRIVER_BATCH_NAMES_H_

// The names of a batch's outputs: <stem>-track.gdb beside the input or in
// the folder given, then <stem>-track-2.gdb, -3, ... where a name is taken;
// and the names of the pictures (--draw) beside the outputs.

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

// The file name of the `number`th choice of `output`: <stem><suffix> and
// its extension for 1, else <stem><suffix>-<number> and its extension.
std::string batch_file_name(const NewIn& output, uint32_t number);

// The whole name of the `number`th choice of `output`: its folder and the
// file name.
std::string batch_output_name(const NewIn& output, uint32_t number);

// Where the picture of a conversion (--draw) goes, once its output took the
// name `output`: that name with ".svg" in place of its extension (the last
// component's part from its last '.', where that '.' is not its first
// character), or added where it has none. It replaces a file of that name
// where the output replaced one (Replace); in a batch it never replaces
// anything, and takes the next free <name>-N.svg where <name>.svg is taken.
OutputPolicy picture_policy(const OutputPolicy& policy,
                            const std::string& output);

// The picture's name (--draw) for the output `output`: its name with
// ".svg" in place of its extension.
std::string picture_name(const std::string& output);

// The whole name of the `number`th choice for `input`.
std::string batch_output_name(const std::string& input,
                              const std::string& out_dir, uint32_t number);

}  // namespace driver

#endif  // RTETRK_DRIVER_BATCH_NAMES_H_

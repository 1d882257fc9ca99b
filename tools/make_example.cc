// Writes the small example GDB files that ship in examples/:
//   make_example examples/trip.gdb
//   make_example KIND examples/KIND.gdb
// where KIND is route, cut, split or detour: the files from which the
// README's pictures are drawn.
#include <cstdio>
#include <cstring>

#include "support/gdb_builder.h"
#include "support/picture_examples.h"

int main(int argc, char** argv) {
  gdbtest::Bytes bytes;
  const char* kind = argc == 3 ? argv[1] : "trip";
  if (std::strcmp(kind, "trip") == 0) {
    bytes = gdbtest::example_file();
  } else if (std::strcmp(kind, "route") == 0) {
    bytes = gdbtest::route_example();
  } else if (std::strcmp(kind, "cut") == 0) {
    bytes = gdbtest::cut_example();
  } else if (std::strcmp(kind, "split") == 0) {
    bytes = gdbtest::split_example();
  } else if (std::strcmp(kind, "detour") == 0) {
    bytes = gdbtest::detour_example();
  }
  if ((argc != 2 && argc != 3) || bytes.empty()) {
    std::fprintf(stderr, "usage: make_example [route|cut|split|detour] FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[argc - 1], "wb");
  if (!file) return 1;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok ? 0 : 1;
}

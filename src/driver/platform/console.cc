// What both systems share of the console.

#include "driver/platform/console.h"

#include <string>

namespace driver {

void pause_for_enter(std::string_view prompt, std::ostream& out,
                     std::ostream& err, std::istream* keyboard) {
  out << prompt;
  out.flush();
  err.flush();
  std::string line;
  if (keyboard) std::getline(*keyboard, line);
}

}  // namespace driver

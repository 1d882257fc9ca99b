#include "driver/platform/temporary_cleanup.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace driver {

namespace {

constexpr int CLEANUP_SIGNALS[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGBREAK
    SIGBREAK,
#endif
};
using SignalHandler = void (*)(int);
using NativeChar = std::filesystem::path::value_type;

SignalHandler previous_handlers[std::size(CLEANUP_SIGNALS)];
std::atomic<intptr_t> folder_to_clean{-1};
std::atomic<const NativeChar*> name_to_remove{nullptr};
// Owns the text that name_to_remove points to while it is watched.
std::filesystem::path watched;

extern "C" void remove_and_reraise(int signal) {
  if (const NativeChar* name = name_to_remove.exchange(nullptr)) {
    remove_now(folder_to_clean.load(), name);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void remove_on_signal(const Folder& folder, const std::filesystem::path& name) {
  // A temporary watched before stops being watched here. No run of the tool
  // has two named temporaries at once: an output is committed or discarded
  // before the next one is opened (a picture's only once its conversion's
  // output is in place), and a temporary made without a name is watched
  // only from the moment it is given one, on its way onto its final name.
  stop_removing_on_signal();
  watched = name_for_removal(folder, name);
  folder_to_clean = folder.handle;
  name_to_remove = watched.c_str();
  for (size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
    previous_handlers[i] = std::signal(CLEANUP_SIGNALS[i], remove_and_reraise);
    if (previous_handlers[i] == SIG_IGN) {
      std::signal(CLEANUP_SIGNALS[i], SIG_IGN);
    }
  }
}

void stop_removing_on_signal() {
  if (!name_to_remove.exchange(nullptr)) return;
  for (size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
    if (previous_handlers[i] != SIG_ERR) {
      std::signal(CLEANUP_SIGNALS[i], previous_handlers[i]);
    }
  }
}

}  // namespace driver

/*
 * Runs a program as a child process and collects what it writes, for the end-to-end tests. On both
 * platforms run_program sends the child's standard output to a file in the test's directory, named
 * after this process's id, then waits for the child and reads and removes that file with
 * take_file. On Windows, run_with_closed_pipe gives the child a pipe as standard output, reads a
 * bounded number of bytes from it, then closes or disconnects the reading end and waits a bounded
 * time. ConsoleProgram starts a program suspended in a hidden console of its own, puts it in a job
 * that ends its processes when closed, and only then lets it run.
 */
#include "support/process.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace gdbtest {

namespace fs = std::filesystem;

namespace {

// Where a program's standard output goes: a name of this process's own, so
// that tests run side by side keep theirs apart.
fs::path output_file_in(const fs::path& directory) {
#ifdef _WIN32
  const unsigned long id = GetCurrentProcessId();
#else
  const long id = getpid();
#endif
  // Every call in one process gives the same path, "rtetrk-test-stdout-" and the id;
  // run_with_closed_pipe also takes its pipe's name from this path's stem.
  return directory / ("rtetrk-test-stdout-" + std::to_string(id) + ".txt");
}

// Reads the file whole as raw bytes and then removes it; a file that is missing or can't be read
// gives an empty string.
std::string take_file(const fs::path& path) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  }
  // A failed removal is kept in `error` and dropped, so cleaning up never throws, even on a path
  // that throws again.
  std::error_code error;
  fs::remove(path, error);
  return text;
}

#ifdef _WIN32
// One argument as the C runtime splits a command line again: in quotes, with
// a backslash before each quote and doubled backslashes where they precede a
// quote.
std::wstring command_line_argument(const std::wstring& argument) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A quote needs its preceding backslashes doubled and one more to escape it: for a\"b the one
    // backslash becomes three, giving "a\\\"b".
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}
#endif

}  // namespace

#ifdef _WIN32

namespace {

// The command line that starts `program` with `arguments`.
std::wstring command_line_of(const std::string& program,
                             const std::vector<std::string>& arguments) {
  // The program itself is quoted as the first word, which is what the child sees as its argv[0].
  std::wstring command_line =
      command_line_argument(fs::u8path(program).wstring());
  for (const std::string& argument : arguments) {
    command_line +=
        L" " + command_line_argument(fs::u8path(argument).wstring());
  }
  return command_line;
}

// Starts `command_line`, its program named by `program` or, if that is
// empty, by the line's first word, and returns its process handle, with its
// first thread suspended where `flags` hold CREATE_SUSPENDED; throws if it
// can't.
HANDLE start_command_line(const std::wstring& program,
                          std::wstring command_line, const fs::path& directory,
                          DWORD flags, STARTUPINFOW& startup,
                          HANDLE* thread = nullptr) {
  // CreateProcessW requires cb to hold the structure's size.
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Handles are inherited (TRUE), so the stream file and pipe handles set in `startup` reach the
  // child. The command line is taken by value because CreateProcessW may write into its buffer.
  if (!CreateProcessW(program.empty() ? nullptr : program.c_str(),
                      command_line.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, directory.c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " +
                             fs::path(command_line).u8string());
  }
  // The thread handle goes to a caller that must resume a suspended thread; otherwise it is closed
  // at once.
  if (thread) {
    *thread = process.hThread;
  } else {
    CloseHandle(process.hThread);
  }
  return process.hProcess;
}

// Starts `program` and returns its process handle; throws if it can't.
HANDLE start_program(const std::string& program,
                     const std::vector<std::string>& arguments,
                     const fs::path& directory, DWORD flags,
                     STARTUPINFOW& startup) {
  // Naming the program as well as the command line means CreateProcessW starts that file rather
  // than searching for the first word.
  return start_command_line(fs::u8path(program).wstring(),
                            command_line_of(program, arguments), directory,
                            flags, startup);
}

// An inheritable handle of a new file at `path`, for a child's stream.
HANDLE create_stream_file(const fs::path& path) {
  // Inheritable, so the child can use it as a standard handle; CREATE_ALWAYS empties a file left
  // from before.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create " + path.u8string());
  }
  return file;
}

}  // namespace

ProcessResult run_program(const std::string& program,
                          const std::vector<std::string>& arguments,
                          const fs::path& directory, unsigned closed) {
  const fs::path output_path = output_file_in(directory);
  HANDLE output = create_stream_file(output_path);
  STARTUPINFOW startup = {};
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Standard input is always absent here, whatever `closed` holds.
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = (closed & CLOSED_OUTPUT) ? INVALID_HANDLE_VALUE : output;
  // Unless closed, standard error is this test process's own, so the child's messages appear with
  // the test's.
  startup.hStdError = (closed & CLOSED_ERROR) ? INVALID_HANDLE_VALUE
                                              : GetStdHandle(STD_ERROR_HANDLE);
  HANDLE process;
  try {
    process = start_program(program, arguments, directory, 0, startup);
  } catch (...) {
    // On a failed start, the file handle is closed and the empty file removed before the error
    // goes on.
    CloseHandle(output);
    take_file(output_path);
    throw;
  }
  // The child holds its own inherited copy; ours is closed before waiting so take_file can delete
  // the file afterwards.
  CloseHandle(output);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return {static_cast<int>(code), take_file(output_path)};
}

ClosedPipeResult run_with_closed_pipe(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const fs::path& directory, size_t read,
                                      PipeEnd end, unsigned long milliseconds) {
  const fs::path errors_path = output_file_in(directory);
  HANDLE errors = create_stream_file(errors_path);
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  // An anonymous pipe: only the writer is inheritable, so once this process closes the reader,
  // nobody reads the pipe.
  if (end == PipeEnd::closed) {
    if (CreatePipe(&reader, &writer, &inheritable, 0)) {
      // The reader's end stays here alone.
      SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    } else {
      // Both ends are marked invalid so the check below cleans up and throws.
      reader = writer = INVALID_HANDLE_VALUE;
    }
  } else {
    // A name of this process's own, as the stream file's.
    const std::wstring name = L"\\\\.\\pipe\\" + errors_path.stem().wstring();
    // One instance, inbound to this server end; the client end opened below is the inheritable
    // writer.
    reader =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    writer = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable,
                         OPEN_EXISTING, 0, nullptr);
  }
  // On an anonymous pipe's failure both ends are invalid and only the errors file is closed.
  if (reader == INVALID_HANDLE_VALUE || writer == INVALID_HANDLE_VALUE) {
    for (HANDLE handle : {reader, writer, errors}) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    take_file(errors_path);
    throw std::runtime_error("cannot make a pipe");
  }
  STARTUPINFOW startup = {};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = writer;
  startup.hStdError = errors;
  HANDLE process = nullptr;
  try {
    process = start_program(program, arguments, directory, 0, startup);
  } catch (...) {
    for (HANDLE handle : {reader, writer, errors}) CloseHandle(handle);
    take_file(errors_path);
    throw;
  }
  // The child must hold the only write end, or ReadFile would not report the pipe's end after the
  // child closes it; closing `errors` lets take_file remove the file later.
  CloseHandle(writer);
  CloseHandle(errors);
  char buffer[4096];
  // Reads in chunks of at most 4096 bytes and throws them away, stopping early on an error or a
  // zero-byte read: a `read` of 10000 takes 4096, 4096 and 1808.
  while (read != 0) {
    DWORD got = 0;
    const DWORD want =
        static_cast<DWORD>(read < sizeof buffer ? read : sizeof buffer);
    if (!ReadFile(reader, buffer, want, &got, nullptr) || got == 0) break;
    read -= got;
  }
  // A named pipe's reader disconnects its client before closing; an anonymous pipe's reader is
  // just closed.
  if (end == PipeEnd::disconnected) DisconnectNamedPipe(reader);
  CloseHandle(reader);
  int status = -1;
  // status stays -1 when the program outlives `milliseconds` and is ended with exit code 1.
  if (WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    status = static_cast<int>(code);
  } else {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
  }
  CloseHandle(process);
  return {status, take_file(errors_path)};
}

// Quotes the arguments as run_program does, then passes the line on as UTF-8; the other
// constructor turns it back into wide text.
ConsoleProgram::ConsoleProgram(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const fs::path& directory)
    : ConsoleProgram(fs::path(command_line_of(program, arguments)).u8string(),
                     directory) {}

ConsoleProgram::ConsoleProgram(const std::string& command_line,
                               const fs::path& directory)
    : directory_(directory) {
  // Every process it starts is in its job, and goes when the job is closed.
  job_ = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // With this limit, closing the job's handle ends every process still in it.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job_ || !SetInformationJobObject(job_, JobObjectExtendedLimitInformation,
                                        &limits, sizeof limits)) {
    // A job made but not configured is closed before throwing.
    if (job_) CloseHandle(job_);
    throw std::runtime_error("cannot make a job");
  }
  // Its console is hidden: tests run unattended.
  STARTUPINFOW startup = {};
  // STARTF_USESHOWWINDOW makes CreateProcessW use wShowWindow, hiding the new console's window.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  HANDLE thread = nullptr;
  try {
    // An empty program makes CreateProcessW take the line's first word. CREATE_SUSPENDED keeps the
    // program from running, or starting others, before it is in the job.
    process_ = start_command_line(
        {}, fs::u8path(command_line).wstring(), directory,
        CREATE_NEW_CONSOLE | CREATE_SUSPENDED, startup, &thread);
  } catch (...) {
    // The job is closed on a failed start, so nothing is left open.
    CloseHandle(job_);
    throw;
  }
  // In the job before it runs, so that whatever it starts is too.
  AssignProcessToJobObject(job_, process_);
  // Resumed only after the job assignment, then its thread handle is released.
  ResumeThread(thread);
  CloseHandle(thread);
  // The process id is what the presser is given to find the console.
  id_ = GetProcessId(process_);
}

ConsoleProgram::~ConsoleProgram() {
  // wait(0) only polls; a program still running has its whole job ended, then its own process, and
  // is waited for before the handles close.
  if (!wait(0)) {
    TerminateJobObject(job_, 1);
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
  }
  CloseHandle(process_);
  CloseHandle(job_);
}

bool ConsoleProgram::interrupt(const std::string& presser) {
  // The presser gets the process id as its only argument and runs in the same directory; success
  // means it exited with status 0.
  return run_program(presser, {std::to_string(id_)}, directory_).status == 0;
}

std::optional<int> ConsoleProgram::wait(unsigned long milliseconds) {
  // A timeout, or a failed wait, gives no value.
  if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

#else

ProcessResult run_program(const std::string& program,
                          const std::vector<std::string>& arguments,
                          const fs::path& directory, unsigned closed) {
  // argv is built before fork so the child needs no allocation; the strings stay alive in the
  // caller until execv.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const fs::path output_path = output_file_in(directory);
  pid_t child = fork();
  if (child == -1) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failure to open the file, redirect output to it or change directory ends the child with
    // 127, as a failed execv does, so the parent sees 127 with empty output.
    if (output == -1 || dup2(output, STDOUT_FILENO) == -1 ||
        chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    close(output);
    // The descriptors are closed after the redirection, so CLOSED_OUTPUT closes the redirected
    // output too; bit n stands for descriptor n.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
      if (closed & (1u << descriptor)) close(descriptor);
    }
    // execv does no PATH search, so `program` must be a path to the file.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int raw = 0;
  // A wait interrupted by a signal is retried; any other failure throws.
  while (waitpid(child, &raw, 0) == -1) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // A child ended by a signal reports -1.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, take_file(output_path)};
}

#endif

}  // namespace gdbtest

// The crash handler and the crash file: signal, registers, backtrace and threads, async-signal-safe.
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "KxBase.h"
#include "alt_stack.h"

// Everything that runs while a crash is handled sticks to async-signal-safe calls:
// no allocation, no stdio, no locks of ours.

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// Deeper stacks are cut to the 64 innermost frames. The array lives on the stack, which for a
// thread with a signal stack is only 64 KiB.
constexpr int kMaxFrames = 64;

// Atomics let the handler read the registration without a lock, which the interrupted thread might
// already hold.
std::atomic<KxCrashFunc> g_func{nullptr};
std::atomic<void*> g_param{nullptr};
// Set only while the registered function runs.
std::atomic<const siginfo_t*> g_info{nullptr};
std::atomic<const ucontext_t*> g_context{nullptr};
// 0 means that no crash is being handled; real thread ids are above 0. It is not reset, so the
// first crashing thread keeps the role until the process ends.
std::atomic<pid_t> g_crashingThread{0};

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "signal";
  }
}

// Prefers the saved program counter. For a SIGSEGV si_addr is the memory address that was
// accessed, so it serves only where no register is read.
void* instructionAddress(const siginfo_t* info, const ucontext_t* context) {
#if defined(__x86_64__)
  if (context) return reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  if (context) return reinterpret_cast<void*>(context->uc_mcontext.pc);
#endif
  return info ? info->si_addr : nullptr;
}

// Unbuffered text output to a descriptor that remembers whether every write succeeded.
class DumpWriter {
 public:
  explicit DumpWriter(int fd) : fd_(fd) {}
  bool ok() const { return ok_; }

  DumpWriter& text(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return bytes(s, n);
  }

  DumpWriter& bytes(const char* s, size_t n) {
    // A write may take only part of the bytes, so the loop moves on by what was taken; an
    // interrupted call is repeated. After a real failure ok_ stays false and all later output is
    // skipped, so callers can chain calls and test once at the end.
    while (n > 0 && ok_) {
      const ssize_t done = ::write(fd_, s, n);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        ok_ = false;
        break;
      }
      s += done;
      n -= static_cast<size_t>(done);
    }
    return *this;
  }

  DumpWriter& hex(uintptr_t value) {
    // Room for "0x" and the 16 digits of a 64-bit value. Digits are filled in from the end: 255
    // gives "f", "f", then the prefix, "0xff". The do loop runs at least once, so 0 becomes "0x0".
    char digits[2 + 16];
    int at = sizeof digits;
    do {
      digits[--at] = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value);
    digits[--at] = 'x';
    digits[--at] = '0';
    return bytes(digits + at, sizeof digits - at);
  }

  DumpWriter& dec(long long value) {
    char digits[24];
    int at = sizeof digits;
    const bool negative = value < 0;
    // Negates in unsigned arithmetic, because the lowest long long has no positive counterpart and
    // negating it as signed would overflow.
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
      digits[--at] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (negative) digits[--at] = '-';
    return bytes(digits + at, sizeof digits - at);
  }

  // Copies a whole file, such as one under /proc.
  DumpWriter& file(const char* path) {
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    // An unreadable source leaves a note but does not count as a failure: ok_ speaks only for the
    // dump file.
    if (in < 0) return text("(unreadable)\n");
    char chunk[1024];
    ssize_t n;
    while ((n = ::read(in, chunk, sizeof chunk)) > 0) bytes(chunk, static_cast<size_t>(n));
    ::close(in);
    return *this;
  }

 private:
  int fd_;
  bool ok_ = true;
};

void writeRegisters(DumpWriter& out, const ucontext_t* context) {
#if defined(__x86_64__)
  // The order must match the indices of gregs, as the loop pairs name i with register i.
  static const char* const kNames[NGREG] = {
      "r8",  "r9",  "r10", "r11", "r12", "r13", "r14",    "r15", "rdi",    "rsi",     "rbp", "rbx",
      "rdx", "rax", "rcx", "rsp", "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
  for (int i = 0; i < NGREG; ++i)
    out.text(kNames[i])
        .text(" ")
        .hex(static_cast<uintptr_t>(context->uc_mcontext.gregs[i]))
        .text("\n");
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i)
    out.text("x").dec(i).text(" ").hex(context->uc_mcontext.regs[i]).text("\n");
  out.text("sp ")
      .hex(context->uc_mcontext.sp)
      .text("\npc ")
      .hex(context->uc_mcontext.pc)
      .text("\n");
#else
  (void)context;
  out.text("(not recorded on this architecture)\n");
#endif
}

void writeBacktrace(DumpWriter& out) {
  void* frames[kMaxFrames];
  // Starts in this function, so the first frames are those of the dump code and the handler; the
  // place of the crash follows below them.
  const int count = ::backtrace(frames, kMaxFrames);
  for (int i = 0; i < count; ++i) {
    out.text("#").dec(i).text(" ").hex(reinterpret_cast<uintptr_t>(frames[i]));
    Dl_info info{};
    if (::dladdr(frames[i], &info) && info.dli_fname) {
      out.text(" ").text(info.dli_fname);
      // The distance from the module's load address stays the same between runs: a frame at
      // 0x7f0000001234 in a module loaded at 0x7f0000000000 prints as +0x1234.
      out.text("+").hex(reinterpret_cast<uintptr_t>(frames[i]) -
                        reinterpret_cast<uintptr_t>(info.dli_fbase));
      if (info.dli_sname)
        out.text(" ")
            .text(info.dli_sname)
            .text("+")
            .hex(reinterpret_cast<uintptr_t>(frames[i]) -
                 reinterpret_cast<uintptr_t>(info.dli_saddr));
    }
    out.text("\n");
  }
}

// Mirrors the record getdents64 writes. Records vary in length with the name, so step by reclen,
// not by sizeof.
struct LinuxDirent64 {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

void writeThreads(DumpWriter& out) {
  // The folder is read with raw system calls because opendir allocates memory.
  const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    out.text("(unreadable)\n");
    return;
  }
  alignas(8) char buffer[4096];
  long n;
  while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
      at += entry->reclen;
      // Skips "." and ".."; thread entries start with a digit.
      if (entry->name[0] < '0' || entry->name[0] > '9') continue;
      char path[64] = "/proc/self/task/";
      // 16 is the length of "/proc/self/task/". The name may fill the path up to 40, then "/comm"
      // and the zero end at 46, within the 64 bytes.
      size_t len = 16;
      for (const char* p = entry->name; *p && len < 40; ++p) path[len++] = *p;
      const char* leaf = "/comm";
      for (const char* p = leaf; *p; ++p) path[len++] = *p;
      path[len] = '\0';
      // The comm file ends with its own newline, so none is added. A thread that has ended since
      // the listing shows as "(unreadable)".
      out.text("thread ").text(entry->name).text(" ").file(path);
    }
  }
  ::close(dir);
}

int writeDump(int fd, const siginfo_t* info, const ucontext_t* context) {
  DumpWriter out(fd);
  out.text("KXCRASH 1\n");
  out.text("signal ").dec(info->si_signo).text(" ").text(signalName(info->si_signo));
  out.text("\ncode ").dec(info->si_code);
  out.text("\nfault address ").hex(reinterpret_cast<uintptr_t>(info->si_addr));
  out.text("\ninstruction ").hex(reinterpret_cast<uintptr_t>(instructionAddress(info, context)));
  out.text("\npid ").dec(::getpid()).text("\nthread ").dec(::gettid()).text("\n");
  out.text("\n[registers]\n");
  if (context) writeRegisters(out, context);
  out.text("\n[backtrace]\n");
  writeBacktrace(out);
  out.text("\n[threads]\n");
  writeThreads(out);
  out.text("\n[memory map]\n").file("/proc/self/maps");
  return out.ok() ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

void reraise(int sig) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  // Blocked while this handler runs: delivered, and fatal, as soon as it returns.
  ::raise(sig);
}

void onCrash(int sig, siginfo_t* info, void* rawContext) {
  const pid_t self = ::gettid();
  pid_t handling = 0;
  // Only one thread can swap the 0 for its id. When the swap fails, the call puts the current
  // holder's id into handling, which tells a second crash in the same thread from a crash in
  // another one.
  if (!g_crashingThread.compare_exchange_strong(handling, self)) {
    if (handling == self) {  // the crash function itself failed
      reraise(sig);
      return;
    }
    for (;;)  // another thread is writing its dump; the process ends with it
      ::pause();
  }
  const auto* context = static_cast<const ucontext_t*>(rawContext);
  // Publishes the details for KxBase_MakeCrashFile, which takes no such arguments. They are valid
  // only during this handler call, so they are withdrawn before the signal is raised again.
  g_info.store(info);
  g_context.store(context);
  if (KxCrashFunc func = g_func.load()) func(instructionAddress(info, context), g_param.load());
  g_info.store(nullptr);
  g_context.store(nullptr);
  reraise(sig);
}

}  // namespace

extern "C" KXBASE_API int KxBase_RegisterCrashFunc(KxCrashFunc func, void* param) {
  if (!func) return KXBASE_ERR_INVALIDARG;
  // Stored before the function, so that on a first registration a handler that sees the function
  // also finds its parameter.
  g_param.store(param);
  g_func.store(func);
  // The unwinder loads its helpers on first use; that must not happen inside a crash.
  void* warmUp[1];
  ::backtrace(warmUp, 1);
  // Covers the calling thread only. A thread without a signal stack runs the handler on its own
  // stack, which fails if that stack has overflowed.
  kxbase::ensureAltStack();
  struct sigaction action {};
  action.sa_sigaction = onCrash;
  // SA_SIGINFO selects the three-argument handler that receives the details and registers;
  // SA_ONSTACK moves it to the thread's signal stack where there is one.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kCrashSignals) ::sigaction(sig, &action, nullptr);
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_MakeCrashFile(const char* fileName) {
  if (!fileName) return KXBASE_ERR_INVALIDARG;
  const siginfo_t* info = g_info.load();
  if (!info) return KXBASE_ERR_FAIL;
  // The dump holds the process's registers and stack: a new file for the
  // user alone. Whatever stands under the name goes first; a link or file
  // put back there meanwhile is refused (O_EXCL), never followed or reused.
  ::unlink(fileName);
  const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return KXBASE_ERR_ACCESSDENIED;
  int rc = writeDump(fd, info, g_context.load());
  // Some file systems report a failed write only on closing, so a dump counts as written only when
  // this succeeds too.
  if (::close(fd) != 0) rc = KXBASE_ERR_FAIL;
  return rc;
}

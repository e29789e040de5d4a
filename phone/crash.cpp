// The crash handler. It runs inside the faulting code's signal delivery,
// so it only uses async-signal-safe calls: the debug file is opened when
// the handler is installed, the report is formatted into a stack buffer
// and written with write(2); then the default action ends the process.

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "phone/startup.h"

namespace {

constexpr int kMaxFrames = 40;
constexpr off_t kDebugFileLimit = 15360;

int g_debug_fd = -1;
const char* g_program = "PHA";

// A fixed buffer that formats without allocating.
struct report_line {
  char text[256];
  int n = 0;

  void add(const char* s) {
    while (*s != '\0' && n < static_cast<int>(sizeof(text))) text[n++] = *s++;
  }
  void add_char(char c) {
    if (n < static_cast<int>(sizeof(text))) text[n++] = c;
  }
  void add_int(long v) {
    char digits[24];
    int k = 0;
    unsigned long u = v < 0 ? static_cast<unsigned long>(-(v + 1)) + 1 : static_cast<unsigned long>(v);
    do {
      digits[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (v < 0) add_char('-');
    while (k > 0) add_char(digits[--k]);
  }
  void add_ptr(const void* p) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    add("0x");
    bool started = false;
    for (int shift = static_cast<int>(sizeof(v) * 8) - 4; shift >= 0; shift -= 4) {
      int d = static_cast<int>((v >> shift) & 0xf);
      if (d != 0 || started || shift == 0) {
        started = true;
        add_char("0123456789abcdef"[d]);
      }
    }
  }
  void add_2digits(int v) {
    add_char(static_cast<char>('0' + v / 10 % 10));
    add_char(static_cast<char>('0' + v % 10));
  }
  void write_to(int fd) {
    if (fd < 0) return;
    const char* p = text;
    int left = n;
    while (left > 0) {
      ssize_t w = ::write(fd, p, static_cast<size_t>(left));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      p += w;
      left -= static_cast<int>(w);
    }
    n = 0;
  }
};

const void* context_pc(const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#elif defined(__mips__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

// The UTC time as "YYYY-MM-DD hh:mm:ss" without the C library's locale
// machinery (civil-from-days, valid for all times after 1970).
void add_time(report_line& line) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  long secs = ts.tv_sec;
  long days = secs / 86400;
  long rem = secs % 86400;
  long z = days + 719468;
  long era = z / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  line.add_int(y);
  line.add_char('-');
  line.add_2digits(static_cast<int>(m));
  line.add_char('-');
  line.add_2digits(static_cast<int>(d));
  line.add_char(' ');
  line.add_2digits(static_cast<int>(rem / 3600));
  line.add_char(':');
  line.add_2digits(static_cast<int>(rem / 60 % 60));
  line.add_char(':');
  line.add_2digits(static_cast<int>(rem % 60));
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGBUS:
      return "Bus error";
    case SIGSEGV:
      return "Segmentation fault";
    case SIGFPE:
      return "Floating point exception";
    case SIGILL:
      return "Illegal instruction";
    default:
      return "Signal";
  }
}

// Only signals sent by a process carry the sender's pid; a fault raised by
// the kernel carries a code above 0 and an address instead.
bool carries_pid(const siginfo_t* info) { return info != nullptr && info->si_code <= 0; }

void crash_signal_handler(int signal, siginfo_t* info, void* context) {
  int fd = g_debug_fd;
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > kDebugFileLimit && ftruncate(fd, 0) != 0) {
    // The report is still appended to the old content.
  }
  write_crash_report(fd, signal, info, context);
  write_crash_report(STDERR_FILENO, signal, info, context);
  // The handler was installed for one delivery: the default action follows.
  raise(signal);
}

}  // namespace

void write_crash_report(int fd, int signal, const siginfo_t* info, const void* context) {
  report_line line;
  for (int i = 0; i < 60; ++i) line.add_char('-');
  line.add_char('\n');
  line.write_to(fd);

  line.add_char('[');
  add_time(line);
  line.add("] ");
  line.add(g_program);
  line.add(" received signal ");
  line.add(signal_name(signal));
  line.add_char('(');
  line.add_int(signal);
  line.add(")\n");
  line.write_to(fd);

  line.add("[Signal Context] PC=");
  line.add_ptr(context != nullptr ? context_pc(context) : nullptr);
  line.add_char('\n');
  line.write_to(fd);

  const void* address = info != nullptr ? info->si_addr : nullptr;
  if (signal == SIGBUS) {
    line.add("Got signal SIGBUS (");
    line.add_int(signal);
    line.add("), faulty address is ");
    line.add_ptr(address);
    line.add_char('\n');
    line.add("si_signo: ");
    line.add_int(info != nullptr ? info->si_signo : signal);
    line.add("\nsi_code: ");
    line.add_int(info != nullptr ? info->si_code : 0);
    line.add_char('\n');
    line.write_to(fd);
    int code = info != nullptr ? info->si_code : 0;
    if (code == 1) line.add("BUS_ADRALN: invalid address alignment\n");
    if (code == 2) line.add("BUS_ADRERR: nonexistent physical address\n");
    if (code == 3) line.add("BUS_OBJERR: object-specific hardware error\n");
    if (carries_pid(info)) {
      line.add("Sender pid: ");
      line.add_int(info->si_pid);
      line.add_char('\n');
    }
    line.write_to(fd);
  } else if (signal == SIGSEGV) {
    line.add("Got signal SIGSEGV (");
    line.add_int(signal);
    line.add("), faulty address is ");
    line.add_ptr(address);
    line.add_char('\n');
    line.write_to(fd);
  } else {
    line.add("Got signal ");
    line.add_int(signal);
    if (carries_pid(info)) {
      line.add(" from pid ");
      line.add_int(info->si_pid);
    } else {
      line.add(", faulty address is ");
      line.add_ptr(address);
    }
    line.add_char('\n');
    line.write_to(fd);
  }

  void* frames[kMaxFrames];
  int n = stack_backtrace(frames, kMaxFrames, context);
  for (int i = 0; i < n; ++i) {
    line.add("[bt] [");
    line.add_ptr(frames[i]);
    line.add("]\n");
    line.write_to(fd);
  }
}

int stack_backtrace(void** out, int max, const void* context) {
  if (out == nullptr || max < 0 || context == nullptr) return -EINVAL;
  if (max == 0) return 0;
  int n = 0;
  const void* pc = context_pc(context);
  if (pc != nullptr) out[n++] = const_cast<void*>(pc);
  if (n < max) n += backtrace(out + n, max - n);
  return n;
}

void install_crash_handlers(const char* program, const char* debug_file) {
  g_program = program != nullptr ? program : "PHA";
  if (g_debug_fd < 0 && debug_file != nullptr)
    g_debug_fd = open(debug_file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // backtrace() loads its unwinder on first use; do that here, not in the
  // handler.
  void* warm[2];
  backtrace(warm, 2);
  struct sigaction action {};
  action.sa_sigaction = crash_signal_handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_RESETHAND;
  for (int signal : {SIGBUS, SIGSEGV, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

// The crash report, the debug file and the kernel-log watcher.

#include <fcntl.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include "phone_fixture.h"

namespace {

str read_all(const std::string& path) {
  str out;
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, static_cast<int>(n));
  fclose(f);
  return out;
}

int count_lines_with(const str& text, const char* part) {
  int n = 0;
  for (const str& line : text.tokenize("\n"))
    if (line.contains(part)) ++n;
  return n;
}

}  // namespace

TEST_F(phone_root, CrashReportLines) {
  std::string path = root_ + "/report.txt";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ucontext_t uc;
  getcontext(&uc);
  siginfo_t fault{};
  fault.si_signo = SIGSEGV;
  fault.si_code = SEGV_MAPERR;
  fault.si_addr = reinterpret_cast<void*>(0x1234);
  write_crash_report(fd, SIGSEGV, &fault, &uc);
  siginfo_t sent{};
  sent.si_signo = SIGFPE;
  sent.si_code = SI_USER;
  sent.si_pid = 4321;
  write_crash_report(fd, SIGFPE, &sent, &uc);
  siginfo_t bus{};
  bus.si_signo = SIGBUS;
  bus.si_code = BUS_ADRERR;
  bus.si_addr = reinterpret_cast<void*>(0x10);
  write_crash_report(fd, SIGBUS, &bus, &uc);
  close(fd);
  str report = read_all(path);
  EXPECT_TRUE(report.contains(str('-', 60) + "\n"));
  EXPECT_TRUE(report.contains("] PHA received signal "));
  EXPECT_TRUE(report.contains("[Signal Context] PC=0x"));
  EXPECT_TRUE(report.contains("Got signal SIGSEGV (11), faulty address is 0x1234\n"));
  EXPECT_TRUE(report.contains("Got signal 8 from pid 4321\n"));
  EXPECT_TRUE(report.contains("Got signal SIGBUS (7), faulty address is 0x10\nsi_signo: 7\nsi_code: 2\n"
                              "BUS_ADRERR: nonexistent physical address\n"));
  // A fault raised by the kernel carries no sender.
  EXPECT_FALSE(report.contains("Sender pid"));
  EXPECT_GT(count_lines_with(report, "[bt] ["), 0);

  void* frames[50];
  EXPECT_EQ(stack_backtrace(nullptr, 5, &uc), -22);
  EXPECT_EQ(stack_backtrace(frames, -1, &uc), -22);
  EXPECT_EQ(stack_backtrace(frames, 5, nullptr), -22);
  EXPECT_EQ(stack_backtrace(frames, 0, &uc), 0);
  EXPECT_LE(stack_backtrace(frames, 3, &uc), 3);
}

TEST_F(phone_root, CrashHandlerWritesReportAndEndsTheProcess) {
  std::string path = root_ + "/crash.log";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    install_crash_handlers("PHA", path.c_str());
    kill(getpid(), SIGILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGILL);
  str report = read_all(path);
  EXPECT_TRUE(report.contains("PHA received signal"));
  EXPECT_TRUE(report.contains(str::format("Got signal %d from pid %d", SIGILL, static_cast<int>(child))));
  int bt = count_lines_with(report, "[bt] [");
  EXPECT_GT(bt, 0);
  EXPECT_LE(bt, 40);
}

TEST_F(phone_root, DebugFileStartsAgainPastItsLimit) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  struct {
    int size;
    bool kept;
  } cases[] = {{15360, true}, {15361, false}};
  for (const auto& c : cases) {
    write_root_file("/debug.log", str('x', c.size));
    debug_log("[%s] (%d) %s", "now", 1, "line");
    str content = read_all(root_ + "/debug.log");
    EXPECT_EQ(content.length(), (c.kept ? c.size : 0) + 14) << c.size;
    EXPECT_TRUE(content.ends_with("[now] (1) line")) << c.size;
  }
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(phone_root, KernelLogBusErrorsAfterTheDspAppears) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  kmsg_reset();
  kmsg_process_line("<3>Bus handler: error at 0\n");  // before the DSP: not counted
  EXPECT_EQ(kmsg_bus_error_count(), 0);
  kmsg_process_line("<6>RODA_OAK_DEV ready\n");
  for (int i = 0; i < 9; ++i) kmsg_process_line("<3>Bus handler: error\n");
  EXPECT_EQ(kmsg_bus_error_count(), 9);
  str content = read_all(root_ + "/debug.log");
  // The 1st, 2nd, 4th and 8th are written.
  EXPECT_EQ(count_lines_with(content, "Bus handler"), 4);
  EXPECT_TRUE(content.contains("(8) <3>Bus handler"));
  EXPECT_FALSE(content.contains("(3) <3>Bus handler"));
  kmsg_reset();
  ASSERT_EQ(chdir(cwd), 0);
}

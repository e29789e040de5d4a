#include "webserver/web_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/tplsocket.h"
#include "core/files.h"
#include "core/log.h"
#include "platform/platform.h"

namespace web_files {
namespace {

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// What tells that a file is the one cached: a rename, a write or a link
// swapped in changes one of them.
struct identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  bool operator==(const identity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

identity identity_of(const struct stat& st) {
  identity id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  id.ctime = st.st_ctim;
  return id;
}

// A cached file is kept open: fstat on it tells a write (size, times)
// and a removal or a file renamed over it (no link left) without walking
// the path again.
struct entry {
  identity id;
  int fd = -1;
  str dir;  // the folder it was confined to
  served_file file;
  uint64_t used = 0;
  uint64_t checked = 0;  // the check that found it current (check_mark)
};

std::unordered_map<std::string, entry>& cache() {
  static auto* all = new std::unordered_map<std::string, entry>;  // outlives static objects
  return *all;
}
uint64_t uses = 0;
long cached_bytes = 0;
// Files are checked once per loop pass: the requests that one pass serves
// arrived together, so they see the files as they were then. A change made
// through the server itself starts a new check (recheck()).
uint64_t rechecks = 0;
uint64_t check_mark() { return (EventLoop::passCount() << 16) + (rechecks & 0xffff) + 1; }

void drop(std::unordered_map<std::string, entry>::iterator it) {
  cached_bytes -= it->second.file.content.length();
  for (const str& answer : it->second.file.answers) cached_bytes -= answer.length();
  if (it->second.fd >= 0) ::close(it->second.fd);
  cache().erase(it);
}

// The cached entry still names the file at its path.
bool still_current(entry& e) {
  if (e.fd < 0) return false;
  const uint64_t mark = check_mark();
  if (e.checked == mark) return true;
  struct stat st {};
  if (::fstat(e.fd, &st) != 0 || st.st_nlink == 0 || !(identity_of(st) == e.id)) return false;
  e.checked = mark;
  return true;
}

// Room for `bytes` more: the least recently used entries go.
void make_room(long bytes) {
  while (!cache().empty() &&
         (static_cast<int>(cache().size()) >= kMaxEntries || cached_bytes + bytes > kCachedBytes)) {
    auto oldest = cache().begin();
    for (auto it = cache().begin(); it != cache().end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    drop(oldest);
  }
}

// The file's bytes from its start; fewer when it is shorter than `size`.
str read_whole(int fd, int size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  int got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(size - got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  return str(bytes.data(), got);
}

constexpr int kStreamSendBuffer = 2 * kBlockBytes;

struct stream_state {
  int fd = -1;
  int64_t offset = 0;
  int64_t left = 0;
  stream_done done = nullptr;
  str block;  // over TLS: read into, then sealed from (the same buffer each time)
};

std::unordered_map<const TplSocket*, stream_state>& streams() {
  static auto* all = new std::unordered_map<const TplSocket*, stream_state>;
  return *all;
}

void end_stream(TplSocket& connection) {
  auto it = streams().find(&connection);
  if (it == streams().end()) return;
  ::close(it->second.fd);
  streams().erase(it);
  connection.setDrainCallback(nullptr);
}

// Queues blocks while the connection writes them out at once; stops when
// some wait (the drain event brings it back) or the file is out.
void refill(TplSocket* connection) {
  for (;;) {
    auto it = streams().find(connection);
    if (it == streams().end()) return;
    stream_state& s = it->second;
    if (s.left == 0) {
      const stream_done done = s.done;
      end_stream(*connection);
      if (done != nullptr) done(*connection);
      return;
    }
    if (connection->sendBufferLength() > 0) {
      // A client that reads slowly is not cut off while it keeps reading.
      connection->setIdleTimeout(30000);
      return;
    }
    ssize_t n = 0;
    str block;
    if (!connection->isTls()) {
      // Plain TCP: straight from the kernel's cache, no copy here.
      n = static_cast<ssize_t>(connection->sendFile(s.fd, s.offset, s.left));
      if (n == 0) {
        connection->setIdleTimeout(30000);
        return;
      }
    } else {
      const size_t want = static_cast<size_t>(s.left < kBlockBytes ? s.left : kBlockBytes);
      // The sealed records are a copy: once sent, the block is the
      // stream's alone again and is read into in place.
      if (s.block.length() != kBlockBytes) s.block = str('\0', kBlockBytes);
      n = ::read(s.fd, s.block.data_mut(), want);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) block = n == kBlockBytes ? s.block : s.block.left(static_cast<int>(n));
    }
    if (n <= 0) {
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "WEB: %d: file ended %ld bytes early\n", connection->id(),
                 static_cast<long>(s.left));
      end_stream(*connection);
      connection->disconnect(false);
      connection->deleteLater();
      return;
    }
    s.left -= n;
    if (!connection->isTls()) continue;
    // A failed send disconnects, whose event ends the stream (and `s`):
    // the block sent is a handle of its own.
    connection->send(block);
  }
}

}  // namespace

str http_date(time_t t) {
  struct tm tm {};
  gmtime_r(&t, &tm);
  char buf[40];
  snprintf(buf, sizeof(buf), "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[tm.tm_wday], tm.tm_mday,
           kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return str(buf);
}

bool find(const str& file, const str& dir, served_file& out) {
  const std::string path = platform_path(file.view());
  auto it = cache().find(path);
  if (it != cache().end() && it->second.dir == dir && still_current(it->second)) {
    it->second.used = ++uses;
    out = it->second.file;
    return true;
  }
  if (it != cache().end()) drop(it);
  // A link that leads out of the folder is not followed.
  if (!file_resolves_under(file, dir)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const identity id = identity_of(st);
  served_file found;
  found.size = static_cast<int64_t>(st.st_size);
  found.modified = st.st_mtime;
  found.last_modified = http_date(st.st_mtime);
  if (st.st_size <= kWholeBytes) {
    found.content = read_whole(fd, static_cast<int>(st.st_size));
    found.whole = true;
    if (found.content.length() != found.size) {
      // Changed while it was read: served as read, kept for nobody.
      ::close(fd);
      found.size = found.content.length();
      out = found;
      return true;
    }
  }
  make_room(found.content.length());
  entry e;
  e.fd = fd;
  e.id = id;
  e.dir = dir;
  e.file = found;
  e.used = ++uses;
  cached_bytes += found.content.length();
  cache()[path] = e;
  out = found;
  return true;
}

const str& kept_answer(const served_file& found, const char* line) {
  static const str none;
  for (int i = 0; i < 2; ++i)
    if (found.answer_lines[i] == line) return found.answers[i];
  return none;
}

void keep_answer(const str& file, const served_file& found, const char* line, const str& answer) {
  auto it = cache().find(platform_path(file.view()));
  if (it == cache().end()) return;
  served_file& kept = it->second.file;
  // The entry must still hold the very content the answer carries.
  if (!kept.whole || kept.content.data() != found.content.data() || kept.content.length() != found.content.length() ||
      cached_bytes + answer.length() > kCachedBytes)
    return;
  for (int i = 0; i < 2; ++i) {
    if (kept.answer_lines[i] != nullptr && kept.answer_lines[i] != line) continue;
    cached_bytes += answer.length() - kept.answers[i].length();
    kept.answer_lines[i] = line;
    kept.answers[i] = answer;
    return;
  }
}

str whole_content(const str& file, const served_file& found) { return found.whole ? found.content : file_read(file); }

void clear() {
  while (!cache().empty()) drop(cache().begin());
}

void recheck() { ++rechecks; }

bool stream(TplSocket& connection, const str& head, const str& file, int64_t size, stream_done done) {
  const int fd = ::open(platform_path(file.view()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  forget(&connection);
  stream_state s;
  s.fd = fd;
  s.left = size;
  s.done = done;
  streams()[&connection] = s;
  // Room in the kernel for a few blocks, so that it never runs dry while
  // the loop reads the next.
  connection.setSendBuffer(kStreamSendBuffer);
  connection.setDrainCallback(&refill);
  connection.send(head);
  refill(&connection);
  return true;
}

bool streaming(const TplSocket* connection) { return streams().count(connection) != 0; }

void forget(TplSocket* connection) {
  if (connection != nullptr) {
    end_stream(*connection);
    return;
  }
  while (!streams().empty()) {
    auto it = streams().begin();
    ::close(it->second.fd);
    // The socket may be going already: only its stream is dropped.
    streams().erase(it);
  }
}

}  // namespace web_files

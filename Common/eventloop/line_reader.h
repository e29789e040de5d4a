#pragma once
// Lines of a descriptor whose read may block even after poll reported it
// readable (/proc/kmsg blocks when another reader took the waiting line
// first). A thread of its own does the blocking reads and passes the
// bytes over a socket pair to the loop, which hands each complete line to
// the callback; the loop never waits on the source itself.

#include <memory>

#include "Common/eventloop/eventloop.h"
#include "core/str.h"

class LineReader {
 public:
  using callback = void (*)(const str& line, void* arg);

  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Takes over `fd` (closed once the reading ends) and starts reading; each
  // line is given with its "\n". False, with `fd` closed, when no thread or
  // socket pair could be made.
  bool start(int fd, callback cb, void* arg, const str& label);
  // Stops the deliveries. A read blocked in the thread ends with the
  // program or the source's next bytes; the thread then just ends.
  void stop();
  bool running() const { return poll_.enabled(); }

  // The longest partial line kept while waiting for its end.
  static constexpr int kMaxLine = 65536;

 private:
  static void readable(Pollset* set, void* arg);
  void deliver();

  Pollset poll_;
  int sock_ = -1;
  callback cb_ = nullptr;
  void* arg_ = nullptr;
  str partial_;
};

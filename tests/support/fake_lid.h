#pragma once
// A fake lid for tests: an LPCP client on 127.0.0.1 that records every
// message phoneapp sends, answers requests with "LPCP/1.1 200 Ok" and
// their CSeq (plus headers chosen per request), and injects events.
//
// It never blocks: pump() takes whatever has arrived. Tests drive the
// phone's event loop and call pump() in turn (see run_until).

#include <functional>

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class fake_lid {
 public:
  fake_lid() = default;
  ~fake_lid();
  fake_lid(const fake_lid&) = delete;
  fake_lid& operator=(const fake_lid&) = delete;

  // Starts a non-blocking connect to 127.0.0.1:port; false on failure.
  bool connect(int port);
  void close();
  bool connected() const { return fd_ >= 0; }
  // True once the peer closed the connection (or refused it).
  bool peer_closed() const { return peer_closed_; }

  // Reads what has arrived, frames it and answers requests.
  void pump();
  // Sends raw bytes (an event, or a message cut into pieces).
  bool send(const str& bytes);

  // Requests are answered unless this is off.
  void set_auto_answer(bool on) { auto_answer_ = on; }
  // Extra header lines (each ended by CR LF) for replies to requests whose
  // start line begins with `words`, and the status text to use.
  void set_answer(const str& words, const str& extra_headers, const str& status = "200 Ok");

  // Every message received, in order.
  const list<str>& messages() const { return messages_; }
  int count() const { return messages_.count(); }
  // The n-th message; empty past the end.
  str message(int n) const;
  // The first received message whose start line begins with `words`
  // (case ignored); empty when none.
  str find(const str& words) const;
  int count_of(const str& words) const;
  void clear() { messages_.clear(); }

  static str start_line(const str& message);
  static str header(const str& message, const str& name);

 private:
  int fd_ = -1;
  bool peer_closed_ = false;
  bool auto_answer_ = true;
  str rx_;
  list<str> messages_;
  struct answer {
    str words;
    str headers;
    str status;
  };
  list<answer> answers_;
};

// Calls step() (one pass of the phone's loop) and pumps the fake until the
// condition holds or `max_ms` of real time has passed. Returns the
// condition's last value.
bool run_until(fake_lid& lid, const std::function<void()>& step, const std::function<bool()>& done,
               int max_ms = 3000);

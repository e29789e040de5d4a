#pragma once
// The LPCP connection to lid as the subsystems of phoneapp see it. The
// phone object implements it; each subsystem that talks to lid is handed
// one at construction (tests hand a recording one).

#include "core/lpcp.h"
#include "core/str.h"

// In a namespace of its own: lid has a link object of the same name, and
// lid links this library too.
inline namespace phoneapp_side {

class lpcp_link {
 public:
  virtual ~lpcp_link() = default;
  // Hands a complete message to the connection; dropped when lid is not
  // connected.
  virtual void send(const str& message) = 0;
  // The same for a message known to be whole (lpcp_writer::frames_itself),
  // without the second look.
  virtual void send_whole(const str& message) { send(message); }
  // send_whole() for a message that may be taken back while it has not
  // left: where it stands among the bytes that wait to be written, -1 when
  // it cannot be taken back (or was dropped).
  virtual int send_withdrawable(const str& message) {
    send_whole(message);
    return -1;
  }
  // Takes back the message send_withdrawable() placed at `place` while none
  // of it has been written; false when it has (or is not there).
  virtual bool withdraw(int /*place*/, const str& /*message*/) { return false; }
  // The current CSeq number; the counter moves on by one.
  virtual int next_cseq() = 0;
  // Names the connection: lid keeps some state per connection (a stored
  // file), which a new connection must be given again. -1 while there is
  // no connection.
  virtual int connection_id() const { return -1; }
  str next_cseq_text() { return str(next_cseq(), 0); }
};

// Finishes the writer's message, appends a body whose length header the
// caller wrote itself (where Content-Length does not come last) and sends
// it. False when the writer refused a value (nothing is sent then).
bool send_message(lpcp_link& link, lpcp_writer& w, const str& body = str());

}  // namespace phoneapp_side


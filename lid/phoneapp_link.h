#pragma once
// lid's side of the LPCP/1.1 connection to phoneapp: framing of received
// bytes, dispatch by first word, replies, writes, held messages, LOG lines
// and the room flag that throttles tunnel reads.

#include <cstdarg>

#include "core/list.h"
#include "core/str.h"
#include "lid/sockets.h"

struct lpcp_link {
  int key_state = 0;
  str last_key;
  str receive_buffer;
  list<str> pending_output;  // lpcp_send messages held while not connected
  int pending_bytes = 0;
  int ethernet_state = -1;
};

lpcp_link& lpcp_link_global();
tcp_connection& lpcp_socket();
bool lpcp_socket_open();
// The LPCP connect completed: held LOG lines go out.
void lpcp_connection_established(lpcp_link& link);

extern int lid_cseq;
extern int watchdog_first_keepalive;
extern int watchdog_pause_active;
extern int watchdog_fd;
extern int restart_requested;

// Caps of what is held while no connection exists, and of a message still
// being received.
constexpr int kLogQueueCap = 256 * 1024;
constexpr int kPendingOutputCap = 256 * 1024;
constexpr int kReceiveBufferCap = 4 * 1024 * 1024;

int lpcp_next_cseq();
void lpcp_receive(lpcp_link& link, const str& bytes);
void lpcp_dispatch(lpcp_link& link, const str& message);
void lpcp_reply(lpcp_link& link, const str& request, const str& status);
void lpcp_write(lpcp_link& link, const str& message);
void lpcp_send(lpcp_link& link, const str& message);
void lpcp_flush(lpcp_link& link, const str& request);
void lpcp_log(lpcp_link& link, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void lpcp_send_log(lpcp_link& link, int level, const char* text);
// The formatting of both: an 8192-byte buffer; `also_local` writes the
// line to this program's own log too.
void lpcp_log_v(lpcp_link& link, int level, const char* format, va_list ap, bool also_local);
// Writes the held lpcp_send messages and the LOG queue ("PHONE INIT DONE").
void lpcp_write_pending(lpcp_link& link);
int lpcp_log_queue_bytes();
// Forgets held LOG lines and the room state (tests start afresh).
void lpcp_link_reset();

// The room flag of the LPCP send buffer.
bool lpcp_has_room();
void lpcp_room_disable();
void lpcp_room_enable();
// True once the running phoneapp has reported its initialisation done.
bool lpcp_phone_initialised();
void lpcp_update_room();
bool lpcp_set_room(bool room);

// Every CSeq line of the request, each with CR LF.
str request_cseq_lines(const str& request);
// Method (second word) and header of a request, by the handlers' rules.
str request_method(const str& request);
str request_word(const str& request, int index);
str request_header(const str& request, const char* name);
// The text after the request's header block, as message_body gives it.
str request_body(const str& request);
// w == word (ASCII case ignored), the lengths compared first: a chain of
// words mostly differs in them.
template <int N>
bool word_is(const str& w, const char (&word)[N]) {
  return w.length() == N - 1 && w == word;
}

// Ends lid. Tests install a hook so the process survives; the caller then
// returns.
using lid_exit_hook = void (*)(int status);
void lid_set_exit_hook(lid_exit_hook hook);
void lid_exit(int status);

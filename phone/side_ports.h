#pragma once
// The connections lid accepts for phoneapp on its side ports (the TR-069
// connection-request port and the socket-policy port). SIP closes its
// idle stream connections; these get the same treatment: each is closed
// after kIdleSeconds without data from the peer, and a port holds at most
// kMaxConnections at once (a further one closes the port's oldest).
//
// Lifetime: the idle timers carry the entry's id, never a pointer, and the
// entries go with the object.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"

class side_port_connections {
 public:
  static constexpr int kIdleSeconds = 60;
  static constexpr int kMaxConnections = 8;

  // Sends "TUNNEL TCP CLOSE" for the connection of that name.
  using close_sender = void (*)(void* context, const str& name);
  side_port_connections(close_sender send_close, void* context) : send_close_(send_close), context_(context) {}
  side_port_connections(const side_port_connections&) = delete;
  side_port_connections& operator=(const side_port_connections&) = delete;

  // A connection accepted on a side port ("<listener> <number>").
  void on_accept(const str& name);
  // Data arrived on it: its idle time starts again.
  void on_data(const str& name);
  // lid reports it closed.
  void on_closed(const str& name);
  // phoneapp closes it.
  void close(const str& name);
  // Open connections of a listener.
  int count(const str& listener) const;

 private:
  struct entry {
    int id = 0;
    str name;
    timeout idle;
  };
  static void idle_expired(void* self, void* id);
  entry* find(const str& name);
  void forget(const str& name);

  close_sender send_close_;
  void* context_;
  list<entry> entries_;
  int next_id_ = 1;
};

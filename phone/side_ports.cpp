/*
 * Keeps one entry per open side-port connection, with new ones appended, so a listener's first
 * entry is its oldest. Accept and data events start the entry's idle timer; expiry and the
 * connection limit both end in close(). A closed report for a name already forgotten changes
 * nothing.
 */
#include "phone/side_ports.h"

#include <cstdint>

#include "core/log.h"

namespace {

str listener_of(const str& name) { return name.field(0, ' '); }

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

void side_port_connections::on_accept(const str& name) {
  if (find(name) != nullptr) return;
  const str listener = listener_of(name);
  // With 8 open, a ninth accept closes the first, leaving 7 before the new entry makes it 8 again.
  // Each listener has its own limit.
  if (count(listener) >= kMaxConnections) {
    // The oldest goes: a port that idle clients fill still serves a new one.
    for (const entry& e : entries_) {
      if (listener_of(e.name) != listener) continue;
      // A copy, because close() erases the entry that e refers to and still needs the name for the
      // send.
      str oldest = e.name;
      log_printf(LOG_WARN, LOG_MOD_PHN, "%s: %d connections open, the oldest (%s) closed\n", listener.c_str(),
                 kMaxConnections, oldest.c_str());
      close(oldest);
      // The erase ends this walk: e no longer refers to a live entry.
      break;
    }
  }
  auto it = entries_.emplace_back();
  it->id = next_id_++;
  it->name = name;
  it->idle.start(__FILE__, __LINE__, __func__, kIdleSeconds * 1000, idle_expired, 0, this, id_arg(it->id));
}

void side_port_connections::on_data(const str& name) {
  if (entry* e = find(name))
    e->idle.start(__FILE__, __LINE__, __func__, kIdleSeconds * 1000, idle_expired, 0, this, id_arg(e->id));
}

void side_port_connections::on_closed(const str& name) { forget(name); }

void side_port_connections::close(const str& name) {
  forget(name);
  send_close_(context_, name);
}

int side_port_connections::count(const str& listener) const {
  int n = 0;
  for (const entry& e : entries_)
    if (listener_of(e.name) == listener) ++n;
  return n;
}

void side_port_connections::idle_expired(void* self, void* id) {
  auto* s = static_cast<side_port_connections*>(self);
  const int wanted = static_cast<int>(reinterpret_cast<intptr_t>(id));
  for (const entry& e : s->entries_) {
    // Ids are not reused for later connections, so an expiry whose entry is gone matches nothing.
    if (e.id != wanted) continue;
    str name = e.name;
    log_printf(LOG_INFO, LOG_MOD_PHN, "%s: idle for %d s, closed\n", name.c_str(), kIdleSeconds);
    s->close(name);
    return;
  }
}

side_port_connections::entry* side_port_connections::find(const str& name) {
  for (entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

void side_port_connections::forget(const str& name) {
  for (auto it = entries_.begin(); it.valid(); ++it) {
    if (it->name == name) {
      entries_.erase(it);
      return;
    }
  }
}

#include "sip/packets/sip_trace.h"

#include <cstring>

#include "core/heap.h"
#include "core/timeutil.h"

namespace {

// Copies `text` into `store`, which grows (to whole kilobytes) only for a
// longer text, and points `view` at the copy.
void keep_copy(str& store, str& view, const str& text) {
  view.clear();
  const int n = text.length();
  if (n == 0) return;
  if (store.length() < n) {
    heap_scope lives_on;  // the trace's buffers outlive any burst
    store = str('\0', (n + 1023) / 1024 * 1024);
  }
  std::memcpy(store.data_mut(), text.data(), static_cast<size_t>(n));
  view = store.substr(0, n);
}

// The decimal text of n into out (room for 12 bytes); its length.
int decimal_text(int n, char* out) {
  char reversed[12];
  int count = 0;
  unsigned long long v = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    reversed[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int length = 0;
  if (n < 0) out[length++] = '-';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

}  // namespace

str local_time_text(bool with_millis) {
  int millis = 0;
  int64_t t = local_now(&millis);
  return local_time_text(t, millis, with_millis);
}

str local_time_text(int64_t t, int millis, bool with_millis) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  time_split(t, year, month, day, hour, minute, second);
  str out = str::format("%d/%d/%d ", day, month + 1, year);
  out.append(str(hour, 2));
  out.append(':');
  out.append(str(minute, 2));
  out.append(':');
  out.append(str(second, 2));
  if (with_millis) {
    out.append(':');
    out.append(str(millis, 3));
  }
  return out;
}

sip_trace::entry* sip_trace::take(const str& packet, int direction) {
  if (!enabled) return nullptr;
  if (!flood) {
    str cseq = str::header_value(packet, str("CSeq"));
    static const char* const kQuiet[] = {"REGISTER", "SUBSCRIBE", "NOTIFY", "SERVICE"};
    for (const char* word : kQuiet) {
      int at = cseq.length() > 1 ? cseq.substr(1).find(str(word), true) : -1;
      if (at >= 0) return nullptr;
    }
  }
  entry& e = entries[next];
  e.direction = direction;
  keep_copy(e.packet_store, e.packet, packet);
  e.seconds = local_now(&e.millis);
  if (count < kSize) ++count;
  next = (next + 1) % kSize;
  return &e;
}

void sip_trace::record(const str& packet, const str& peer, int direction) {
  if (entry* e = take(packet, direction)) keep_copy(e->peer_store, e->peer, peer);
}

void sip_trace::record(const str& packet, const str& transport, const str& host, int port, int direction) {
  entry* e = take(packet, direction);
  if (e == nullptr) return;
  e->peer.clear();  // the store's only holder, so it is written in place
  char digits[16];
  const int nd = decimal_text(port, digits);
  const int n = transport.length() + 1 + host.length() + 1 + nd;
  if (e->peer_store.length() < n) {
    heap_scope lives_on;
    e->peer_store = str('\0', (n + 1023) / 1024 * 1024);
  }
  char* out = e->peer_store.data_mut();
  auto put = [&out](const char* bytes, int count) {
    if (count > 0) std::memcpy(out, bytes, static_cast<size_t>(count));
    out += count;
  };
  put(transport.data(), transport.length());
  put(":", 1);
  put(host.data(), host.length());
  put(":", 1);
  put(digits, nd);
  e->peer = e->peer_store.substr(0, n);
}

str sip_trace::entry_html(int index) const {
  if (index < 0 || index >= count) return str();
  const entry& e = entries[((next - count + index) % kSize + kSize) % kSize];
  str out(e.direction ? "<p>Received from " : "<p>Sent to ");
  out.append(e.peer);
  out.append(" at ");
  out.append(local_time_text(e.seconds, e.millis, true));
  out.append(" (");
  out.append(str(e.packet.length(), 0));
  out.append(" bytes):</p>\n<p class=\"text4\">");
  const int n = e.packet.length();
  const char* p = e.packet.data();
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '\r' || c == '\n') {
      out.append("<br>\n");
      if (i + 1 < n && (p[i + 1] == '\r' || p[i + 1] == '\n')) ++i;
    } else if (c >= 0x21 && c <= 0x7e && c != '%' && c != '&' && c != '<' && c != '>') {
      out.append(static_cast<char>(c));
    } else if (c != 0) {
      out.append("&#");
      out.append(str(static_cast<int>(c), 0));
      out.append(';');
    }
  }
  out.append("</p>");
  return out;
}

void sip_trace::clear() {
  for (entry& e : entries) e = entry();
  next = 0;
  count = 0;
}

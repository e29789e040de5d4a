// The packet trace: frames read from the capture socket become pcap
// records in a buffer bounded by bytes; the download is the classic
// little-endian pcap file with link type Ethernet.

#include <sys/time.h>

#include "webserver/web_private.h"

namespace {

void put_le32(str& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

void webserver::pcap_buffer::add(const str& record) {
  records.push_back(record);
  total += record.length();
  while (total >= kLimit && !records.empty()) {
    total -= records.begin()->length();
    records.erase(records.begin());
  }
}

str webserver::pcap_buffer::file_text() const {
  // Magic, version 2.4, zone 0, accuracy 0, snap length 65535, Ethernet.
  static const unsigned char kHeader[24] = {0xd4, 0xc3, 0xb2, 0xa1, 2, 0, 4, 0, 0, 0, 0, 0,
                                            0,    0,    0,    0,    0xff, 0xff, 0, 0, 1, 0, 0, 0};
  str out(reinterpret_cast<const char*>(kHeader), 24);
  for (const str& record : records) out += record;
  return out;
}

void webserver::on_pcap_data(TplSocket* socket, str* received) {
  auto* ws = static_cast<webserver*>(socket->context());
  if (received->empty()) return;
  if (ws != nullptr) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const uint32_t n = static_cast<uint32_t>(received->length()) & 0xffff;
    str record;
    put_le32(record, static_cast<uint32_t>(now.tv_sec));
    put_le32(record, static_cast<uint32_t>(now.tv_usec));
    put_le32(record, n);
    put_le32(record, n);
    record += *received;
    ws->capture.add(record);
  }
  received->clear();
}

int webserver::on_pcap_event(TplSocket* socket, const TplAddress*) {
  WEB_LOG(LOG_DEBUG2, "PCAP: %d %s\n", socket->id(), socket->stateName());
  return 1;
}

#pragma once
// A packet the stack put on the wire, as a send hook recorded it.

#include <string>
#include <vector>

#include "sip/message/sip_message.h"

struct wire_packet {
  std::string text, transport, host;
  int port;
  sip_message parsed() const { return sip_message(str(text.c_str())); }
  // The status code of a response, 0 for a request.
  int status() const { return parsed().status; }
  std::string first_line() const { return text.substr(0, text.find("\r\n")); }
  // The header names in the order they were written.
  std::vector<std::string> header_names() const {
    std::vector<std::string> out;
    size_t pos = text.find("\r\n") + 2;
    while (pos < text.size()) {
      size_t end = text.find("\r\n", pos);
      if (end == pos || end == std::string::npos) break;
      std::string line = text.substr(pos, end - pos);
      out.push_back(line.substr(0, line.find(':')));
      pos = end + 2;
    }
    return out;
  }
  std::string header(const char* name) const { return std::string(parsed().get_header(str(name), str()).view()); }
};

// The requests of a method among the packets, in the order they were sent.
inline std::vector<wire_packet> requests_of(const std::vector<wire_packet>& packets, const char* method) {
  std::vector<wire_packet> out;
  for (const wire_packet& p : packets)
    if (p.text.rfind(std::string(method) + " ", 0) == 0) out.push_back(p);
  return out;
}

// The responses with the status code among the packets.
inline std::vector<wire_packet> responses_of(const std::vector<wire_packet>& packets, int code) {
  std::vector<wire_packet> out;
  for (const wire_packet& p : packets)
    if (p.status() == code) out.push_back(p);
  return out;
}

#include "lid/eapol.h"

#include <sys/select.h>

#include <cerrno>
#include <cstring>

#include "crypto/digest.h"
#include "lid/lidutil.h"
#include "lid/lldp.h"
#include "platform/network.h"

namespace {

constexpr uint16_t kEapolType = 0x888E;
const unsigned char kPaeGroup[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};

constexpr int kEapRequest = 1;
constexpr int kEapSuccess = 3;
constexpr int kEapFailure = 4;
constexpr int kTypeIdentity = 1;
constexpr int kTypeNotification = 2;
constexpr int kTypeNak = 3;
constexpr int kTypeMd5 = 4;

eapol_socket g_socket;

unsigned byte_at(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

str be16(int v) { return str(static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)); }

// EAPOL header and an EAP packet of code, identifier and data.
str eap_frame(int code, int identifier, const str& data) {
  int length = 4 + data.length();
  str eap(static_cast<char>(code), 1);
  eap.append(static_cast<char>(identifier));
  eap += be16(length);
  eap += data;
  return eapol_header(length) + eap;
}

void eapol_send(eapol_socket& socket, const str& payload) {
  int sent = socket.send_frame(kEapolType, payload);
  int length = 14 + payload.length();
  if (sent < length) lid_log(6, "8021X: send %d of %d bytes\n", sent, length);
  str frame(reinterpret_cast<const char*>(socket.dest_mac), 6);
  frame.append(reinterpret_cast<const char*>(socket.own_mac), 6);
  frame += be16(kEapolType) + payload;
  lid_log(9, "8021X: sent packet: %s\n", eapol_log_text(frame).c_str());
}

}  // namespace

eapol_socket::eapol_socket(const str& device) : raw_socket(device, kPaeGroup) {}

void eapol_open_socket(const str& device) {
  if (!platform::network_owned()) {
    lid_log(6, "8021X: not on this host's network\n");
    return;
  }
  g_socket = eapol_socket(device);
  if (!g_socket.open(kEapolType) && g_socket.fd >= 0)
    lid_log(3, "8021X: bind failed %s %d\n", strerror(errno), errno);
}

eapol_socket& eapol_global_socket() { return g_socket; }
int eapol_fd() { return g_socket.fd; }

str eapol_header(int length) {
  str out(static_cast<char>(1), static_cast<char>(0));
  return out + be16(length);
}

str eap_md5_value(int identifier, const str& password, const str& challenge) {
  str input(static_cast<char>(identifier), 1);
  return md5(input + password + challenge);
}

str eapol_log_text(const str& frame) {
  // EAP type 4 (MD5-Challenge) of a request or response: the value is
  // secret-bearing and stays out of the log.
  unsigned code = byte_at(frame, 18);
  if (byte_at(frame, 15) == 0 && (code == 1 || code == 2) && byte_at(frame, 22) == kTypeMd5)
    return frame.left(23).to_hex() + "******";
  return frame.to_hex();
}

void eapol_send_start(eapol_socket& socket) {
  str start(static_cast<char>(1), static_cast<char>(1));
  eapol_send(socket, start + be16(0));
}

void eap_send_identity(eapol_socket& socket, int identifier) {
  eapol_send(socket, eap_frame(2, identifier, str(static_cast<char>(kTypeIdentity), 1) + socket.identity));
}

void eap_send_notification_response(eapol_socket& socket, int identifier) {
  eapol_send(socket, eap_frame(2, identifier, str(static_cast<char>(kTypeNotification), 1)));
}

void eap_send_nak(eapol_socket& socket, int identifier) {
  eapol_send(socket, eap_frame(2, identifier, str(static_cast<char>(kTypeNak), static_cast<char>(kTypeMd5))));
}

void eap_send_md5_response(eapol_socket& socket, int identifier, const str& challenge) {
  str value = eap_md5_value(identifier, socket.password, challenge);
  str data(static_cast<char>(kTypeMd5), static_cast<char>(value.length()));
  eapol_send(socket, eap_frame(2, identifier, data + value));
}

void eap_handle_request(eapol_socket& socket, const str& frame) {
  str eapol = frame.substr(14);
  if (eapol.length() < 4) return;
  // Only EAP-Packets carry EAP, whatever the version: an EAPOL-Key frame
  // is no EAP request.
  if (byte_at(eapol, 1) != 0) return;
  int body_length = static_cast<int>(byte_at(eapol, 2) << 8 | byte_at(eapol, 3));
  if (eapol.length() - 4 < body_length) return;
  str body = eapol.substr(4, body_length);
  while (body.length() >= 4) {
    int n = static_cast<int>(byte_at(body, 2) << 8 | byte_at(body, 3));
    if (n < 4 || n > body.length()) return;
    str packet = body.left(n);
    body = body.substr(n);
    int code = static_cast<int>(byte_at(packet, 0));
    int identifier = static_cast<int>(byte_at(packet, 1));
    int type = n > 4 ? static_cast<int>(byte_at(packet, 4)) : 0;
    if (code == kEapRequest) {
      if (type == kTypeNotification) {
        socket.state = eapol_socket::kNotificationSent;
        eap_send_notification_response(socket, identifier);
      } else if (type == kTypeIdentity) {
        if (socket.identity.empty()) continue;
        socket.state = eapol_socket::kIdentitySent;
        eap_send_identity(socket, identifier);
      } else if (type == kTypeMd5) {
        // RFC 1994: a challenge of any length; its size must fit the packet.
        int size = static_cast<int>(byte_at(packet, 5));
        if (n < 6 || 6 + size > n) return;
        socket.state = eapol_socket::kMd5Sent;
        eap_send_md5_response(socket, identifier, packet.substr(6, size));
      } else {
        lid_log(5, "8021X: EAP unsupported request:%d\n", type);
        eap_send_nak(socket, identifier);
        socket.state = eapol_socket::kNakSent;
      }
    } else if (code == kEapSuccess) {
      lid_log(0, "8021X: EAP md5 successful authenticated\n");
      socket.state = eapol_socket::kSuccess;
      lldp_send_advertisement(lldp_global_socket());
    } else if (code == kEapFailure) {
      lid_log(0, "8021X: MD5 unsuccessful authenticated\n");
      socket.state = eapol_socket::kFailure;
      lldp_send_advertisement(lldp_global_socket());
    }
  }
}

void eap_handle_request(const str& frame) { eap_handle_request(g_socket, frame); }

void eapol_receive(eapol_socket& socket) {
  if (socket.fd < 0 || socket.fd >= FD_SETSIZE) return;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket.fd, &set);
  timeval tv = {2, 0};
  int n = select(socket.fd + 1, &set, nullptr, nullptr, &tv);
  if (n < 0) {
    lid_log(3, "8021X: select failed %s %d\n", strerror(errno), errno);
    return;
  }
  if (n == 0) {
    lid_log(6, "8021X: Timeout. Received no EAP packet\n");
    return;
  }
  str frame = socket.receive(1500);
  lid_log(6, "8021X: packet_length:%d EAP received:%s\n", frame.length(), eapol_log_text(frame).c_str());
  eap_handle_request(socket, frame);
}

bool dot1x_authenticate(eapol_socket& socket, const str& identity, const str& password) {
  socket.identity = identity;
  socket.password = password;
  bool result = false;
  for (int attempt = 0; socket.fd >= 0 && attempt < 3 && !result; ++attempt) {
    socket.state = eapol_socket::kNothingSent;
    for (int step = 0; step < 4; ++step) {
      int previous = socket.state;
      if (previous == eapol_socket::kNothingSent) {
        eapol_send_start(socket);
        socket.state = eapol_socket::kStartSent;
      }
      eapol_receive(socket);
      // A Success counts only after the MD5 response.
      if (socket.state == eapol_socket::kSuccess &&
          (previous == eapol_socket::kMd5Sent || previous == eapol_socket::kSuccess)) {
        result = true;
        break;
      }
    }
  }
  lid_log(5, "8021X: EAP md5 authenticated result:%d\n", result ? 1 : 0);
  return result;
}

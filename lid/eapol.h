#pragma once
// IEEE 802.1X supplicant (EAPOL version 1) with EAP-MD5 (RFC 3748, the
// MD5-Challenge of RFC 1994), on a link-level socket towards the PAE group
// address 01:80:C2:00:00:03.

#include "core/str.h"
#include "lid/raw_socket.h"

class eapol_socket : public raw_socket {
 public:
  // The last step of the exchange.
  enum step : int {
    kNothingSent = 0,
    kStartSent = 1,
    kIdentitySent = 2,
    kNotificationSent = 3,
    kNakSent = 4,
    kMd5Sent = 5,
    kSuccess = 6,
    kFailure = 7,
  };

  eapol_socket() = default;
  explicit eapol_socket(const str& device);

  int state = kNothingSent;
  str identity;
  str password;  // never logged
};

// The process's one 802.1X socket.
void eapol_open_socket(const str& device);
eapol_socket& eapol_global_socket();
int eapol_fd();

// The blocking run of the start-up: up to 3 attempts of an EAPOL-Start and
// four 2-second receive windows; true once a Success follows an MD5
// response.
bool dot1x_authenticate(eapol_socket& socket, const str& identity, const str& password);
// Waits up to 2 seconds for one frame and handles it.
void eapol_receive(eapol_socket& socket);
// One received Ethernet frame (header included).
void eap_handle_request(eapol_socket& socket, const str& frame);
void eap_handle_request(const str& frame);

// The four EAPOL header bytes: version 1, type 0, the body length.
str eapol_header(int length);
// The MD5-Challenge response value: MD5 of identifier, secret, challenge.
str eap_md5_value(int identifier, const str& password, const str& challenge);
// Hex text of a frame for the log, the MD5 challenge or response hidden.
str eapol_log_text(const str& frame);

void eapol_send_start(eapol_socket& socket);
void eap_send_identity(eapol_socket& socket, int identifier);
void eap_send_notification_response(eapol_socket& socket, int identifier);
void eap_send_nak(eapol_socket& socket, int identifier);
void eap_send_md5_response(eapol_socket& socket, int identifier, const str& challenge);

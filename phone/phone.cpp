#include "phone/phone.h"

#include "core/pending.h"
#include "phone/media_interface.h"

phone* the_phone = nullptr;
MediaLpcp11* media_interface = nullptr;

void phone::send_lpcp(const str&) { PENDING("phone::send_lpcp"); }
int phone::next_cseq() {
  PENDING("phone::next_cseq");
  return 1;
}
void phone::send_ethernet_speed(const str&, const str&) { PENDING("phone::send_ethernet_speed"); }
void phone::reboot(int) { PENDING("phone::reboot"); }
void MediaLpcp11::SetLogLevel(int) { PENDING("MediaLpcp11::SetLogLevel"); }
void MediaLpcp11::AllowRtpOnMute(bool) { PENDING("MediaLpcp11::AllowRtpOnMute"); }

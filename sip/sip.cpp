#include "sip/sip.h"

#include "core/pending.h"
#include "sip/codec_lists.h"
#include "sip/sip_interface.h"

void sip::reboot_request(bool, bool) { PENDING("sip::reboot_request"); }
void sip::register_identities(int, bool, bool) { PENDING("sip::register_identities"); }
void sip::set_forwarding_csta(const str&, const str&, bool, const str&) { PENDING("sip::set_forwarding_csta"); }
void sip::set_do_not_disturb_csta(bool, int) { PENDING("sip::set_do_not_disturb_csta"); }
void sip_interface::close_multicast_ports() { PENDING("sip_interface::close_multicast_ports"); }
void sip_interface::open_multicast_ports() { PENDING("sip_interface::open_multicast_ports"); }
void sip_interface::close_multicast_port(const str&) { PENDING("sip_interface::close_multicast_port"); }
void sip_interface::open_multicast_port(const str&, const str&, const str&) { PENDING("sip_interface::open_multicast_port"); }
void sip_interface::update_dscp() { PENDING("sip_interface::update_dscp"); }
void sip_interface::allocate_tcp_listener() { PENDING("sip_interface::allocate_tcp_listener"); }
bool parse_sip_url(const str&, sip_url_parts&) { PENDING("parse_sip_url"); return false; }
void reset_codec_priority_lists(settings&, int) { PENDING("reset_codec_priority_lists"); }

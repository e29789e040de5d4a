/*
 * Members of four classes that each pass their own name to PENDING; those with a result then
 * return false or null, and only set_dialog_state stores anything.
 */
#include "core/pending.h"
#include "sip/sip.h"
#include "sip/sip_interface.h"

void connection::set_dialog_state(int state) {
  PENDING("connection::set_dialog_state");
  dialog_state = state;
}
connection* connection_list::find_by_call_id(const str&) {
  PENDING("connection_list::find_by_call_id");
  // On null, offer_to_leg marks no earlier leg for deletion when the call_id changed during
  // processing.
  return nullptr;
}
void sip::on_rtp_tcp_accept(const str&, const str&) { PENDING("sip::on_rtp_tcp_accept"); }
void sip::on_rtcp_tcp_accept(const str&, const str&) { PENDING("sip::on_rtcp_tcp_accept"); }
void sip::on_rtp_closed(const str&, const str&) { PENDING("sip::on_rtp_closed"); }
void sip::on_rtp_stats(const str&, const str&) { PENDING("sip::on_rtp_stats"); }
void sip::set_call_direction_tag(const str&, int) { PENDING("sip::set_call_direction_tag"); }
bool sip::is_ocs_identity(int) {
  PENDING("sip::is_ocs_identity");
  // False makes offer_to_leg set leg.srtp from user_srtp before processing a message: identity 3
  // reads entry 4, one outside 0 to 11 gives false.
  return false;
}
void sip::set_agent_state_csta(const str&) { PENDING("sip::set_agent_state_csta"); }
bool sip_interface::on_lid_command(const str&) {
  PENDING("sip_interface::on_lid_command");
  return false;
}
void sip_interface::init() { PENDING("sip_interface::init"); }
void sip_interface::start_pnp() { PENDING("sip_interface::start_pnp"); }

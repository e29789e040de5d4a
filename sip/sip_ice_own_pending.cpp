// The leg's own ICE path (candidates, relay permissions, check list, check
// steps and release) belongs to the ICE code, not built yet.

#include "core/pending.h"
#include "sip/connection_list.h"

void connection::set_local_candidates() { PENDING("connection::set_local_candidates"); }
void connection::set_remote_candidates(const list<str>&, const str&) {
  PENDING("connection::set_remote_candidates");
}
void connection::open_turn_permissions() { PENDING("connection::open_turn_permissions"); }
void connection::pair_up_ice_candidates() { PENDING("connection::pair_up_ice_candidates"); }
void connection::check_connectivity() { PENDING("connection::check_connectivity"); }
void connection::activate_best_candiate() { PENDING("connection::activate_best_candiate"); }
void connection::activate_selected_candiates(const list<str>&) { PENDING("connection::activate_selected_candiates"); }
void connection::release_inactive_candidates() { PENDING("connection::release_inactive_candidates"); }

// Services the registrar calls whose subsystems are not built yet.

#include "core/pending.h"
#include "sip/sip.h"

void sip::publish_presence(const str&, int, const str&) { PENDING("sip::publish_presence"); }
void sip::end_identity_subscriptions(int) { PENDING("sip::end_identity_subscriptions"); }
void sip::terminate_dialog_subscribers_deactivated(int) { PENDING("sip::terminate_dialog_subscribers_deactivated"); }
void sip::stop_subscription(int) { PENDING("sip::stop_subscription"); }
void sip::subscribe_shared_line(int, const str&) { PENDING("sip::subscribe_shared_line"); }
void sip::subscribe_presence_search(int, const str&) { PENDING("sip::subscribe_presence_search"); }
void sip::subscribe_as_feature_event(int, const str&, bool) { PENDING("sip::subscribe_as_feature_event"); }
void sip::send_subscribe(subscription&, int) { PENDING("sip::send_subscribe"); }
bool sip::refresh_subscription_as_needed(list<subscription>::iterator, bool, bool& remove) {
  PENDING("sip::refresh_subscription_as_needed");
  remove = false;
  return false;
}
void sip::process_aoc(connection&, const str&) { PENDING("sip::process_aoc"); }

#include "gui/action_urls/action_urls_sip_subscriber.h"

#include "gui/action_urls/action_urls.h"

action_urls_sip_subscriber::action_urls_sip_subscriber(gui_action_urls& action_urls, call_event_list& events)
    : action_urls_(action_urls), registration_(events, *this) {}

void action_urls_sip_subscriber::send_action_url(const str& event, const str& text1, const str& text2, int) {
  action_urls_.send_action_url(event, text1, text2);
}

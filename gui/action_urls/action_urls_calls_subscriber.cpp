#include "gui/action_urls/action_urls_calls_subscriber.h"

#include "gui/action_urls/action_urls.h"

action_urls_calls_subscriber::action_urls_calls_subscriber(gui_action_urls& urls, calls_event_list& events)
    : urls_(urls), registration_(events, *this) {}

void action_urls_calls_subscriber::call_action(const str& event, const str& call_id) {
  urls_.send_action_url(event, call_id, str());
}

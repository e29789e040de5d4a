/*
 * Passes each call status event on to the pushed web view with its arguments unchanged; the view
 * itself decides whether clients get anything.
 */
#include "gui/web_push/web_push_calls_subscriber.h"

#include "gui/web_push/web_push.h"

web_push_calls_subscriber::web_push_calls_subscriber(gui_web_push& push, calls_event_list& events)
    : push_(push), registration_(events, *this) {}

void web_push_calls_subscriber::call_status(const str& event, const str& call_id, const str& text,
                                            const str& free_picture, const str& ring_picture) {
  push_.push_web_call_status(event, call_id, text, free_picture, ring_picture);
}

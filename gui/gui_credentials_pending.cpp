#include "core/pending.h"
#include "gui/gui_object.h"

void gui_object::request_user_and_password(credentials_callback, void*, const str&, const str&, const str&) {
  PENDING("gui_object::request_user_and_password");
}

// Message waiting: whether messages wait for the current identity, and
// calling an identity's voice mailbox.

#include "gui/gui_object.h"
#include "phone/phone.h"

bool gui_object::has_new_messages() {
  if (the_phone == nullptr) return false;
  int i = current_identity();
  return the_phone->mwi.HasMessage(i) || the_phone->mwi.HasAccount(i);
}

void gui_object::dial_mailbox(int audio_device, int identity_index) {
  str target = the_phone != nullptr ? the_phone->mwi.GetMessageAccount(identity_index) : str();
  if (target.empty()) target = setting(aid::user_mailbox, identity_index + 1);
  if (target.empty()) return;
  dial(audio_device, target, stored_identity_address(identity_index), str());
}

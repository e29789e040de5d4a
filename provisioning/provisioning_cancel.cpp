// The user's cancel of the provisioning retries.

#include "core/log.h"
#include "provisioning/provisioning.h"
#include "provisioning/provisioning_host.h"

bool provisioning_cancel_retries(provisioning_host& host, const str& state_name, bool go_to_wizard) {
  if (!host.provisioning().is_active()) return false;
  log_printf(LOG_CRITIC, LOG_MOD_PHN, "User canceled provisioning retry attempts in %s mode!\n", state_name.c_str());
  SetProvisioningDone(host.provisioning());
  if (!go_to_wizard) return false;
  end_provisioning_attempt(host, true);
  return true;
}

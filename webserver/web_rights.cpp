// Whose request it is, and what the web user may not do: the
// administrator's pages and settings stay the administrator's, whatever
// page a form of the web user is posted to.

#include "settings/settings.h"
#include "webserver/web_private.h"

namespace {

// The administrator's login, password and mode.
const char* const kAdminSettings[] = {"web_admin_user", "admin_mode_password", "admin_mode_password_confirm",
                                      "admin_mode_login", "admin_mode"};

constexpr int kFirstIdentity = 1;
constexpr int kIdentityEnd = kIdentityCount + 1;

}  // namespace

bool webserver::admin_rights() const { return admin_login != 0 || device().admin_mode(); }

bool webserver::admin_request() const { return admin_login != 0 || (!user_login() && device().admin_mode()); }

bool webserver::admin_setting(settings& set, const str& name) {
  for (const char* n : kAdminSettings)
    if (name == n) return true;
  // The action URLs of their page.
  if (set.find_setting(name) != sid::no_setting) return name.starts_with(str("action_"));
  // The identities' settings of the line pages: the arrays of the twelve
  // identities, the dial plan's parts among them.
  if (name.starts_with(str("user_dp_exp"))) return true;
  str base, index;
  split_indexed_name(name, base, index);
  const int array = set.find_array_setting(base);
  if (array == aid::no_array_setting) return false;
  const auto& a = set.array_record(array);
  return a.first == kFirstIdentity && a.end == kIdentityEnd;
}

bool webserver::setting_reserved(const str& name) const { return user_login() && admin_setting(store(), name); }

bool webserver::refuse_setting(const str& name) const {
  if (!setting_reserved(name)) return false;
  WEB_LOG(LOG_NOTICE, "WEB: %s is the administrator's, the web user may not change it\n", name.c_str());
  return true;
}

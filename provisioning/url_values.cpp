// The "$" query values of outgoing URLs, and those of provisioning URLs:
// the running phone's, or without one the csta id, the LED text and the
// settings of the running store.

#include "provisioning/url_values.h"

#include "core/log.h"
#include "provisioning/provisioning.h"
#include "provisioning/provisioning_host.h"
#include "settings/settings.h"
#include "settings/settings_host.h"

WebUri replace_query_values(const WebUri& url, query_value_fn value_of, void* context) {
  const str& query = url.GetQuery();
  if (query.find('$') < 0) return url;
  if (log_get_level(LOG_MOD_TOOLS) >= LOG_DEBUG0)
    log_printf(LOG_DEBUG0, LOG_MOD_TOOLS, "ReplaceQueryVariables in >%s<\n", query.c_str());
  str out;
  list<str> pairs = query.tokenize(str("&"));
  for (auto it = pairs.begin(); it.valid(); ++it) {
    str name, value;
    if (!it->split_at(str("="), name, value)) name = *it;
    if (!out.empty()) out += "&";
    if (value.empty() || value[0] != '$') {
      out += *it;
      continue;
    }
    str replaced = value.length() > 1 ? value_of(context, value.substr(1)) : str();
    if (!replaced.empty() && replaced[0] == '$') replaced = str();
    // The name as it was written, the value encoded.
    WebUri tmp;
    tmp.AddQueryParameter(str("v"), replaced);
    out += name + "=" + tmp.GetQuery().substr(2);
  }
  WebUri result = url;
  result.SetQuery(out);
  if (log_get_level(LOG_MOD_TOOLS) >= LOG_DEBUG0)
    log_printf(LOG_DEBUG0, LOG_MOD_TOOLS, "ReplaceQueryVariables replaced: >%s<\n", out.c_str());
  return result;
}

str query_setting_value(settings* set, const str& name) {
  if (set == nullptr || name.empty() || settings::is_masked_name(name)) return str();
  if (set->find_setting(name) != sid::no_setting) return set->get_value_by_name(name, false);
  str base, index;
  split_indexed_name(name, base, index);
  if (base.empty() || settings::is_masked_name(base) || set->find_array_setting(base) == aid::no_array_setting)
    return str();
  return set->get_value_by_name(name, false);
}

namespace {

struct plain_context {
  settings* set;
  const str* csta_id;
  const str* led_text;
};

str plain_variable(void* context, const str& name) {
  const plain_context& c = *static_cast<const plain_context*>(context);
  if (name.equals(str("csta_id"), false)) return *c.csta_id;
  if (name.equals(str("led"), false)) return *c.led_text;
  return query_setting_value(c.set, name);
}

}  // namespace

WebUri ReplaceQueryVariables(const WebUri& url, const str& csta_id, const str& led_text) {
  if (provisioning_host* host = running_provisioning_host())
    return host->replace_query_variables(url, csta_id, led_text);
  plain_context c{running_settings(), &csta_id, &led_text};
  return replace_query_values(url, &plain_variable, &c);
}

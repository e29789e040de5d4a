// The "$" query values of outgoing URLs.

#include "provisioning/url_values.h"

#include "core/log.h"
#include "settings/settings.h"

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

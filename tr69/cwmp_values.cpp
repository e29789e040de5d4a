// The ACS's requests for the method list and for parameter values, and the
// answer to methods the client does not serve.

#include "core/log.h"
#include "settings/settings.h"
#include "tr69/cwmp_request.h"
#include "tr69/tr69.h"
#include "xml/soap.h"

namespace {

constexpr int kStreamBytes = 20000;

const char* const kRpcMethods[] = {
    "X_Qelt_Minibrowser",   "X_Qelt_Customize",       "X_Qelt_GetWebContent",   "X_Qelt_Defaults",
    "X_02A3C5_Minibrowser", "X_02A3C5_Customize",     "X_02A3C5_GetWebContent", "X_02A3C5_Defaults",
    "X_02A3C5_GetDownloadTypes", "GetRPCMethods",     "SetParameterValues",     "GetParameterValues",
    "GetParameterNames",    "GetParameterAttributes", "SetParameterAttributes", "AddObject",
    "DeleteObject",         "Reboot",                 "Download",               "Upload",
    "ScheduleInform",       "FactoryReset",
};

}  // namespace

void tr69::handle_get_rpc_methods(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 GetRPCMethods");
  str body = "<cwmp:GetRPCMethodsResponse><MethodList soap-enc:arrayType=\"xsd:string[22]\">";
  for (const char* name : kRpcMethods) body += str("\n<string>") + name + "</string>";
  body += "\n</MethodList>\n</cwmp:GetRPCMethodsResponse>";
  send_answer(request.GetCwmpId(), body);
}

str tr69::parameter_value_struct(const str& name, const str& value, const str& type) {
  str out = "<ParameterValueStruct><Name>" + name + "</Name>";
  out += type.empty() ? str("<Value>") : "<Value xsi:type=\"xsd:" + type + "\">";
  out += xml_escape(value, true, false, false);
  out += "</Value></ParameterValueStruct>";
  return out;
}

void tr69::handle_get_parameter_values(const soap_envelope& request) {
  const str id = request.GetCwmpId();
  soap_envelope answer;
  answer.AddHeader(soap_header(str("ID"), id, 1));
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 GetParameterValues");
  const cwmp_request r(request.GetBody());
  list<str> names;
  for (const xml_tree* item : r.items())
    if (item->GetTagName().equals(str("string"), false)) names.push_back(cwmp_inner(*item));
  if (names.count() > kMaxParameters) {
    resources_exceeded(id, names.count());
    return;
  }
  // Every name is looked at before anything is sent, so that no fault
  // follows a streamed piece of the answer: a full name with its value, a
  // partial path with the names it stands for (their values are read as
  // they are sent).
  struct wanted {
    str name, value;
    bool below_path;
  };
  std::vector<wanted> answered;
  for (str name : names) {
    if (name.empty()) name = str("Device.");
    if (name.equals(str("Device."), false)) {
      send_fault(9004, id);
      return;
    }
    if (name[name.length() - 1] == '.') {
      const list<str> full = params.get_names_for_partial_path(name);
      if (full.empty()) {
        handle_wrong_parameter(id);
        return;
      }
      for (const str& n : full) answered.push_back({n, str(), true});
    } else {
      const str value = params.get_parameter_value(name, true);
      if (value == "NOTFOUND") {
        handle_wrong_parameter(id);
        return;
      }
      answered.push_back({name, value, false});
    }
    if (answered.size() > static_cast<size_t>(kMaxParameters)) {
      resources_exceeded(id, static_cast<int>(answered.size()));
      return;
    }
  }
  str text = "<cwmp:GetParameterValuesResponse><ParameterList>";
  int stream = -1;
  for (const wanted& w : answered) {
    str value = w.value;
    if (w.below_path) {
      if (text.length() > kStreamBytes) {
        if (stream == -1) {
          stream = post_to_acs(answer.ToString(1) + text);
        } else {
          host_.http_chunk(stream, text, 2);
        }
        text = str();
      }
      value = params.get_parameter_value(w.name, true);
      if (value == "NOTFOUND") {
        log_printf(LOG_NOTICE, LOG_MOD_TR69, "Unknown Parameter Name :: %s", w.name.c_str());
        continue;
      }
    }
    text += parameter_value_struct(w.name, value, params.get_parameter_type(w.name));
  }
  const str end = "</ParameterList></cwmp:GetParameterValuesResponse>";
  if (stream == -1) {
    answer.SetBody(text + end);
    send_envelope(answer, false);
  } else {
    host_.http_chunk(stream, text + end + answer.ToString(2), 3);
  }
}

void tr69::handle_set_parameter_values(const soap_envelope& request) {
  const str id = request.GetCwmpId();
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 SetParameterValues");
  str key;
  struct pair_t {
    str name, value;
  };
  std::vector<pair_t> pairs;
  const cwmp_request r(request.GetBody());
  for (const xml_tree* item : r.items()) {
    if (item->GetTagName().contains(str("ParameterValueStruct"), true)) {
      const auto parts = cwmp_elements(*item);
      for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.push_back({cwmp_inner(*parts[i]), cwmp_value(*parts[i + 1])});
    } else if (item->GetTagName().equals(str("ParameterKey"), false)) {
      key = cwmp_inner(*item);
    }
  }
  for (const xml_tree* member : r.members())
    if (member->GetTagName().equals(str("ParameterKey"), false)) key = cwmp_inner(*member);
  if (pairs.size() > static_cast<size_t>(kMaxParameters)) {
    resources_exceeded(id, static_cast<int>(pairs.size()));
    return;
  }

  log_printf(9, LOG_MOD_TR69, "Will check if parameters can be applied.");
  for (const pair_t& p : pairs) {
    if (params.set_parameter_value(p.name, p.value, key, false) != kParamOk) {
      log_printf(9, LOG_MOD_TR69, "Parameter %s cannot be applied.", p.name.c_str());
      wrong_parameters.push_back(p.name);
    }
  }
  if (!wrong_parameters.empty()) {
    const str fault = set_parameter_values_fault();
    const int refused = wrong_parameters.count();
    wrong_parameters.clear();
    // Names of any length make a fault of any size: past its bound the
    // names are not listed.
    if (fault.length() > kMaxFaultBytes)
      resources_exceeded(id, refused);
    else
      send_answer(id, fault);
    return;
  }
  const pair_t* new_acs = nullptr;
  for (const pair_t& p : pairs) {
    const bool masked = params.is_masked_path(p.name);
    log_printf(LOG_DEBUG0, LOG_MOD_TR69, "SetParameterValues :: name: >%s< value: >%s<", p.name.c_str(),
               masked ? "***" : p.value.c_str());
    bool ok = true;
    if (p.name.contains(str("Device.ManagementServer.URL"), true)) {
      new_acs = &p;
      log_printf(LOG_NOTICE, LOG_MOD_TR69, "acs url changed");
    } else {
      ok = params.set_parameter_value(p.name, p.value, key, true) == kParamOk;
    }
    if (p.name.contains(str("Device.ManagementServer.URL"), true) ||
        p.name.contains(str("Device.ManagementServer.Username"), true) ||
        p.name.contains(str("Device.ManagementServer.Password"), true)) {
      inform_now = true;
      log_printf(LOG_NOTICE, LOG_MOD_TR69, "received key %s which will trigger an immediate inform", p.name.c_str());
      ok = true;
    }
    if (params.get_parameter_modifier(p.name) == kParamActive) {
      log_printf(LOG_NOTICE, LOG_MOD_TR69, "received active key %s which will trigger an immediate inform",
                 p.name.c_str());
      ok = true;
    }
    if (!ok) {
      send_fault(9005, id);
      return;
    }
  }
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "ParameterKey       :: %s", key.c_str());
  send_answer(id, str("<cwmp:SetParameterValuesResponse><Status>1</Status></cwmp:SetParameterValuesResponse>"));
  params.suppress_notify = 1;
  if (new_acs != nullptr) {
    write_setting(sid::tr69_bootstrap, str("on"));
    host_.provisioning_active();
    params.set_parameter_value(new_acs->name, new_acs->value, key, true);
  } else {
    write_setting(sid::tr69_bootstrap, str("off"));
  }
  params.suppress_notify = 0;
  request_store();
}

void tr69::handle_unsupported_method(const soap_envelope& request) {
  log_printf(0, LOG_MOD_TR69, "Error: RPC Method not supported");
  send_fault(9000, request.GetCwmpId());
}

void tr69::resources_exceeded(const str& id, int count) {
  log_printf(LOG_WARN, LOG_MOD_TR69,
             "Request %s refused with 9004: %d parameters (at most %d are taken, and a fault of at most %d bytes "
             "sent)\n",
             id.c_str(), count, kMaxParameters, kMaxFaultBytes);
  send_fault(9004, id);
}

void tr69::handle_wrong_parameter(const str& id) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Handling wrong parameter for Envelope ID %s ", id.c_str());
  send_fault(9005, id);
}

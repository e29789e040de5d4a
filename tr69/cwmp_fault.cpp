#include "tr69/cwmp_fault.h"

#include "xml/xml_tree.h"

str cwmp_fault_string(int code) {
  static const char* const kTexts[] = {"Method not supported",
                                       "Request denied (no reason specififed)",
                                       "Internal error",
                                       "Invalid arguments",
                                       "Resources exceeded.",
                                       "Invalid Parameter Name",
                                       "Invalid Parameter Type",
                                       "Invalid Parameter Value",
                                       "Attempt to set non-writable parameter",
                                       "Notification request rejected",
                                       "Download failure",
                                       "Upload failure",
                                       "File transfer authentication failure.",
                                       "Unsupported protocol for file transfer",
                                       "Download failure: unable to join multicast group.",
                                       "Download failure: unable to contact file server",
                                       "Download failure: unable to access file.",
                                       "Download failure: unable to complete download.",
                                       "Download failure: file corrupted.",
                                       "Download failure: file authentication failure."};
  const int n = static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]));
  if (code < 9000 || code >= 9000 + n) return str();
  return str(kTexts[code - 9000]);
}

str cwmp_fault_text(int code) {
  str out =
      "<soap-env:Fault><faultcode>Client</faultcode><faultstring>CWMP Fault</faultstring><soap-env:detail>"
      "<cwmp:Fault><FaultCode>";
  out += str(code, 0);
  out += "</FaultCode><FaultString>";
  out += cwmp_fault_string(code);
  out += "</FaultString></cwmp:Fault></soap-env:detail></soap-env:Fault>";
  return out;
}

str cwmp_set_parameter_values_fault(const list<str>& names, const std::function<int(const str&)>& modifier) {
  str out =
      "<soap-env:Fault><faultcode>Client</faultcode><faultstring>CWMP fault</faultstring><soap-env:detail>"
      "<cwmp:Fault><FaultCode>9003</FaultCode><FaultString>Invalid arguments</FaultString>";
  for (const str& name : names) {
    const char* code = "9005";
    const char* text = "Invalid parameter name";
    if (name.contains(str("Device.X_Qelt.X_Qelt_"), true)) {
      code = "9801";
      text = "Generic parameter handling failed. Could be generic handling is off, setting does not exist or is read-only";
    } else if (const int m = modifier(name); m == 1) {
      code = "9008";
      text = "Attempt to set a non-writable parameter";
    } else if (m == 3) {
      code = "9800";
      text = "Parameter is not supported on this phone";
    }
    out += "<SetParameterValuesFault><ParameterName>";
    out += xml_escape(name, false, false, true);
    out += "</ParameterName><FaultCode>";
    out += code;
    out += "</FaultCode><FaultString>";
    out += text;
    out += "</FaultString></SetParameterValuesFault>";
  }
  out += "</cwmp:Fault></soap-env:detail></soap-env:Fault>";
  return out;
}

bool cwmp_body_is_fault(const str& body_element) {
  const xml_tree body(body_element, true);
  if (!body.IsValid() || !body.GetName(false).equals(str("Body"), true)) return false;
  for (auto it = body.ChildrenBegin(); it != body.GetChildList().end(); ++it) {
    const str name = it->GetName(false);
    if (name.empty() || name[0] == '?' || name[0] == '!') continue;  // text, comments
    return name.equals(str("Fault"), true);
  }
  return false;
}

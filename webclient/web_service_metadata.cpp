// Reading a service's WS-MetadataExchange document: the WSDL 1.1
// definitions with their SOAP 1.1 binding, WS-Addressing endpoint
// references and WS-Policy issued-token requirements.
//
// Element names of a definitions element are matched by their full tag
// name against names built from the prefixes the definitions element
// itself declares (declarations elsewhere are not read); inside policies
// and the metadata envelope by local name. All comparisons ignore case.

#include "core/log.h"
#include "webclient/web_dispatcher.h"
#include "webclient/web_service_names.h"
#include "xml/xml_tree.h"

namespace {

str local_name(const xml_tree& e) { return e.GetName(false); }

WsdlPrefixes prefixes_of(const xml_tree& definitions) {
  WsdlPrefixes p;
  struct slot {
    const char* ns;
    str* prefix;
  } slots[] = {{ws::kWsdl, &p.wsdl},
               {ws::kWsdlSoap, &p.soap},
               {ws::kAddressing, &p.addressing},
               {ws::kPolicy, &p.policy},
               {ws::kUtility, &p.utility}};
  for (const name_value& a : definitions.GetAttributeList()) {
    if (!(a.name == "xmlns") && !a.name.contains("xmlns:", true)) continue;
    str after, before;
    str prefix = a.name.split_at(":", before, after) ? after + ":" : str();
    // The stored value keeps its quotes: single quotes match nothing.
    for (const slot& s : slots) {
      if (a.value == str("\"") + s.ns + "\"") {
        *s.prefix = prefix;
        break;
      }
    }
  }
  return p;
}

// The first child with this local name, depth first along the path.
bool text_at_path(const xml_tree& from, const char* const* path, int count, str& out) {
  if (count == 0) {
    out = from.GetText();
    return true;
  }
  for (const xml_tree& child : from.GetChildList())
    if (local_name(child) == path[0] && text_at_path(child, path + 1, count - 1, out)) return true;
  return false;
}

void read_issued_token(const xml_tree& token, WebService::Policy& policy) {
  static const char* const kIssuerPath[] = {"Metadata", "Metadata", "MetadataSection", "MetadataReference", "Address"};
  for (const xml_tree& child : token.GetChildList()) {
    str name = local_name(child);
    if (name == "Issuer") {
      text_at_path(child, kIssuerPath, 5, policy.issuer_address);
    } else if (name == "RequestSecurityTokenTemplate") {
      for (const xml_tree& t : child.GetChildList()) {
        str n = local_name(t);
        if (n == "TokenType") policy.token_type = t.GetText();
        else if (n == "KeyType") policy.key_type = t.GetText();
        else if (n == "KeySize") policy.key_size = t.GetText();
      }
    }
  }
}

// Walks ExactlyOne / All / (Endorsing|Signed)SupportingTokens / Policy /
// IssuedToken; true once the first IssuedToken was read.
bool find_issued_token(const xml_tree& element, int level, WebService::Policy& policy) {
  for (const xml_tree& child : element.GetChildList()) {
    str name = local_name(child);
    bool step = (level == 0 && name == "ExactlyOne") || (level == 1 && name == "All") ||
                (level == 2 && (name == "EndorsingSupportingTokens" || name == "SignedSupportingTokens")) ||
                (level == 3 && name == "Policy") || (level == 4 && name == "IssuedToken");
    if (!step) continue;
    if (level == 4) {
      read_issued_token(child, policy);
      return true;
    }
    if (find_issued_token(child, level + 1, policy)) return true;
  }
  return false;
}

struct names {
  str service, binding, port, operation, soap_address, soap_operation, endpoint_reference, address, policy,
      policy_reference, id;
  explicit names(const WsdlPrefixes& p)
      : service(p.wsdl + "service"),
        binding(p.wsdl + "binding"),
        port(p.wsdl + "port"),
        operation(p.wsdl + "operation"),
        soap_address(p.soap + "address"),
        soap_operation(p.soap + "operation"),
        endpoint_reference(p.addressing + "EndpointReference"),
        address(p.addressing + "Address"),
        policy(p.policy + "policy"),
        policy_reference(p.policy + "PolicyReference"),
        id(p.utility + "Id") {}
};

void read_service(const xml_tree& element, const names& n, WebService::Service& service) {
  for (const xml_tree& child : element.GetChildList()) {
    if (child.GetTagName() != n.port) continue;
    WebService::Port port;
    bool counts = false;
    for (const xml_tree& part : child.GetChildList()) {
      if (part.GetTagName() == n.soap_address) {
        port.location = part.GetAttribute("location");
        counts = true;
      } else if (part.GetTagName() == n.endpoint_reference) {
        xml_tree::const_child_iterator address = part.FindChild(n.address);
        if (address.valid()) port.endpoint_reference = address->GetText();
      }
    }
    if (counts) service.ports.insert(child.GetAttribute("name"), port);
  }
}

void read_binding(const xml_tree& element, const names& n, WebService::Binding& binding) {
  for (const xml_tree& child : element.GetChildList()) {
    if (child.GetTagName() == n.policy_reference) {
      binding.policy_reference = child.GetAttribute("URI");
    } else if (child.GetTagName() == n.operation) {
      xml_tree::const_child_iterator soap = child.FindChild(n.soap_operation);
      if (soap.valid() && soap->GetAttribute("style") == "document")
        binding.soap_actions.insert(child.GetAttribute("name"), soap->GetAttribute("soapAction"));
    }
  }
}

}  // namespace

bool ReadWsdlDefinitions(const xml_tree& definitions, WsdlDefinitions& out) {
  if (!definitions.IsValid()) return false;
  const names n(prefixes_of(definitions));
  for (const xml_tree& child : definitions.GetChildList()) {
    const str& tag = child.GetTagName();
    if (tag.empty()) continue;
    if (tag == n.service) {
      WebService::Service service;
      read_service(child, n, service);
      if (!service.ports.empty()) out.services.insert(child.GetAttribute("name"), service);
    } else if (tag == n.binding) {
      WebService::Binding binding;
      read_binding(child, n, binding);
      if (!binding.soap_actions.empty()) out.bindings.insert(child.GetAttribute("name"), binding);
    } else if (tag == n.policy) {
      WebService::Policy policy;
      find_issued_token(child, 0, policy);
      if (!policy.issuer_address.empty() && !policy.token_type.empty() && !policy.key_type.empty())
        out.policies.insert(child.GetAttribute(n.id), policy);
    }
  }
  return true;
}

bool Dispatcher::GetBindings(const str& service_name, const str& port_name, const WebService::Operation& metadata,
                             WebService::Port& port, WebService::Binding& binding, WebService::Policy& policy) {
  xml_tree root(metadata.GetResult(4), false);
  if (!root.IsValid() || local_name(root) != "Metadata") return false;
  WsdlDefinitions model;
  for (const xml_tree& section : root.GetChildList()) {
    if (local_name(section) != "MetadataSection") continue;
    for (const xml_tree& definitions : section.GetChildList())
      if (local_name(definitions) == "definitions") ReadWsdlDefinitions(definitions, model);
  }
  const WebService::Service* service = model.services.find(service_name);
  if (service == nullptr) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Dispatcher::GetBindings: service %s not found\n", service_name.c_str());
    return false;
  }
  const WebService::Port* found_port = service->ports.find(port_name);
  if (found_port == nullptr) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Dispatcher::GetBindings: port %s not found\n", port_name.c_str());
    return false;
  }
  port = *found_port;
  // The binding is looked up under the port's name.
  const WebService::Binding* found_binding = model.bindings.find(port_name);
  if (found_binding == nullptr) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "Dispatcher::GetBindings: binding %s not found\n", port_name.c_str());
    return false;
  }
  binding = *found_binding;
  if (binding.policy_reference.starts_with("#", true)) {
    const WebService::Policy* found_policy = model.policies.find(binding.policy_reference.substr(1));
    if (found_policy != nullptr) {
      policy = *found_policy;
      policy.applies_to = port.endpoint_reference;
    }
  }
  return true;
}

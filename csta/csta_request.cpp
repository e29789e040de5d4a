// Element names compare as whole tag names, without regard to ASCII case;
// values are the unescaped element texts. Attributes are never looked at.

#include "csta/csta_request.h"

#include "core/log.h"
#include "csta/csta_names.h"
#include "xml/xml_tree.h"

namespace {

using Kind = CstaParameterKind;

CstaServiceParameter parameter(std::initializer_list<const char*> path, Kind kind, bool mandatory) {
  CstaServiceParameter p;
  for (const char* name : path) p.path.push_back(str(name));
  p.kind = kind;
  p.mandatory = mandatory;
  return p;
}

list<CstaServiceParameter> build_parameters(int service) {
  switch (service) {
    case CstaService::MonitorStart:
      return {parameter({"monitorObject", "deviceObject"}, Kind::Text, true),
              parameter({"monitorType"}, Kind::Text, false)};
    case CstaService::SnapshotDevice:
      return {parameter({"snapshotObject"}, Kind::Text, true)};
    case CstaService::MakeCall:
      return {parameter({"callingDevice"}, Kind::Text, true), parameter({"calledDirectoryNumber"}, Kind::Text, true),
              parameter({"autoOriginate"}, Kind::Text, false), parameter({"reason"}, Kind::Cause, false)};
    case CstaService::AnswerCall:
      return {parameter({"callToBeAnswered"}, Kind::Connection, true)};
    case CstaService::ClearConnection:
      return {parameter({"connectionToBeCleared"}, Kind::Connection, true),
              parameter({"reason"}, Kind::Cause, false)};
    case CstaService::HoldCall:
      return {parameter({"callToBeHeld"}, Kind::Connection, true),
              parameter({"connectionReservation"}, Kind::Text, false)};
    case CstaService::RetrieveCall:
      return {parameter({"callToBeRetrieved"}, Kind::Connection, true)};
    case CstaService::ConferenceCall:
    case CstaService::TransferCall:
      return {parameter({"heldCall"}, Kind::Connection, true), parameter({"activeCall"}, Kind::Connection, true)};
    case CstaService::GenerateDigits:
      return {parameter({"connectionToSendDigits"}, Kind::Connection, true),
              parameter({"charactersToSend"}, Kind::Text, true), parameter({"digitMode"}, Kind::Text, false)};
    default:
      return {};
  }
}

const str& call_id_name() {
  static const str name("callID");
  return name;
}

const str& device_id_name() {
  static const str name("deviceID");
  return name;
}

bool is_element(const xml_tree& item) {
  const str& name = item.GetTagName();
  return !name.empty() && name[0] != '?' && name[0] != '!';
}

void log_unknown(const str& name) {
  if (log_get_level() >= 4) log_printf(4, LOG_MOD_CSTA, "found unknown parameter: '%s'\n", name.c_str());
}

// True when the element, or something below it, lies on none of the
// remaining paths. A leaf is accepted whatever paths remain.
bool check_parameter_paths(const xml_tree& element, const list<list<str>>& paths) {
  if (paths.empty()) {
    log_unknown(element.GetTagName());
    return true;
  }
  for (const xml_tree& child : element.GetChildList()) {
    if (!is_element(child)) continue;
    list<list<str>> rest;
    for (const list<str>& path : paths) {
      if (path.empty() || !(path.front() == child.GetTagName())) continue;
      list<str> tail = path;
      tail.pop_front();
      rest.push_back(tail);
    }
    if (check_parameter_paths(child, rest)) {
      log_unknown(child.GetTagName());
      return true;
    }
  }
  return false;
}

int refuse(CstaServiceData& data, int error_value) {
  data.fail(CstaCategory::Operation, error_value);
  return CstaService::ServiceUnknown;
}

// The first mandatory parameter that is missing; null when none is.
const CstaServiceParameter* missing_parameter(const xml_tree& request, const list<CstaServiceParameter>& table) {
  for (const CstaServiceParameter& p : table)
    if (p.mandatory && !request.FindPath(p.path).valid()) return &p;
  return nullptr;
}

void copy_parameter(const CstaServiceParameter& p, const xml_tree& request, CstaServiceData& data) {
  const auto element = request.FindPath(p.path);
  switch (p.kind) {
    case Kind::Connection: {
      CstaConnectionId& id = *data.connections.push_back(CstaConnectionId());
      if (!element.valid()) return;
      if (auto call = element->FindChild(call_id_name()); call.valid()) id.call_id = call->GetText();
      if (auto device = element->FindChild(device_id_name()); device.valid()) id.device_id = device->GetText();
      return;
    }
    case Kind::Text: {
      str& text = *data.devices.push_back(str());
      if (element.valid()) text = element->GetText();
      return;
    }
    case Kind::Cause:
      // An unknown name gives the sentinel 114, no cause (the converter logs it).
      if (element.valid()) data.cause = EnumStringConverter(element->GetText(), CstaEnumTable::EventCause);
      return;
  }
}

}  // namespace

void CstaServiceData::reset() { *this = CstaServiceData(); }

const list<CstaServiceParameter>& csta_service_parameters(int service) {
  static const list<CstaServiceParameter> kEmpty;
  static const list<CstaServiceParameter> kTables[] = {
      build_parameters(0), build_parameters(1), build_parameters(2),  build_parameters(3),
      build_parameters(4), build_parameters(5), build_parameters(6),  build_parameters(7),
      build_parameters(8), build_parameters(9), build_parameters(10), build_parameters(11)};
  if (service < 0 || service > CstaService::GetSwitchingFunctionDevices) return kEmpty;
  return kTables[service];
}

bool csta_has_unknown_parameter(const xml_tree& request, const list<CstaServiceParameter>& parameters) {
  list<list<str>> allowed;
  allowed.push_back(list<str>());
  for (const CstaServiceParameter& p : parameters) {
    if (p.kind != Kind::Connection) {
      allowed.push_back(p.path);
      continue;
    }
    list<str> device = p.path;
    device.push_back(device_id_name());
    allowed.push_back(device);
    list<str> call = p.path;
    call.push_back(call_id_name());
    allowed.push_back(call);
  }
  return check_parameter_paths(request, allowed);
}

int csta_parse_service_request(const xml_tree& request, CstaServiceData& data) {
  const str& tag = request.GetTagName();
  if (log_get_level() >= 9) log_printf(9, LOG_MOD_CSTA, "Received service Request '%s'\n", tag.c_str());
  const int service = EnumStringConverter(tag, CstaEnumTable::ServiceType);
  if (service < 0 || service > CstaService::GetSwitchingFunctionDevices)
    return refuse(data, CstaOperationError::ServiceNotSupported);

  const list<CstaServiceParameter>& table = csta_service_parameters(service);
  if (const CstaServiceParameter* missing = missing_parameter(request, table)) {
    if (log_get_level() >= 4)
      log_printf(4, LOG_MOD_CSTA, "discarded service '%s' cause it did not contain all mandatory parameters\n",
                 tag.c_str());
    if (log_get_level() >= 6)
      log_printf(6, LOG_MOD_CSTA, "missing this parameter: %s\n", str::join(missing->path, str("/")).c_str());
    return refuse(data, CstaOperationError::Generic);
  }
  if (csta_has_unknown_parameter(request, table)) {
    if (log_get_level() >= 4)
      log_printf(4, LOG_MOD_CSTA, "discarded service '%s' cause it contained an unknown parameter\n", tag.c_str());
    return refuse(data, CstaOperationError::ParameterNotSupported);
  }
  for (const CstaServiceParameter& p : table) copy_parameter(p, request, data);
  return service;
}

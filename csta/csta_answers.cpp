/*
 * Builds the XML that answers a service request or reports a call event. The layout builders
 * describe a document as groups of typed parameters with element paths; the layout functions keep
 * them in tables filled once, and the generators put the values of a result or an event into them
 * through ApplyLayout. Devices and connections are consumed in list order, so the order of the
 * parameters here and the order in which callers fill those lists must change together.
 */
#include "csta/csta_answers.h"

#include "core/log.h"
#include "xml/xml_tree.h"

// The extern declaration in the header has to be seen first: a const array at namespace scope
// would otherwise be local to this file.
const char kCstaEd5Namespace[] = "http://www.ecma-international.org/standards/ecma-323/csta/ed5";

namespace {

using Type = CstaXmlParamType;

list<str> path_of(std::initializer_list<const char*> names) {
  list<str> path;
  for (const char* name : names) path.push_back(str(name));
  return path;
}

CstaXmlParameter param(std::initializer_list<const char*> path, Type type, const char* default_text = "") {
  return CstaXmlParameter{path_of(path), type, str(default_text)};
}

// Leaves the paths and the repeat count at their defaults, for parameters that are written once.
CstaXmlGroup group(list<CstaXmlParameter> parameters) {
  CstaXmlGroup g;
  g.parameters = parameters;
  return g;
}

// A group for a list of like elements: repeat is -1, and the parameters describe one item under
// item_path.
CstaXmlGroup repeated(std::initializer_list<const char*> outer, std::initializer_list<const char*> item,
                      list<CstaXmlParameter> parameters) {
  CstaXmlGroup g;
  g.repeat = -1;
  g.outer_path = path_of(outer);
  g.item_path = path_of(item);
  g.parameters = parameters;
  return g;
}

// Runs while the static tables are filled, not once per answer. flat_call_state matters for
// SnapshotDevice alone; the other cases ignore it.
CstaXmlLayout answer_layout(int service, bool flat_call_state) {
  switch (service) {
    case CstaService::RequestSystemStatus:
      return {group({param({}, Type::SystemStatus, "Normal")})};
    case CstaService::MonitorStart:
      return {group({param({"monitorCrossRefID"}, Type::Text), param({"monitorExistingCalls"}, Type::Text)})};
    case CstaService::SnapshotDevice: {
      // The same state type either way; what differs is whether it sits directly in localCallState
      // or two elements deeper.
      CstaXmlParameter state = flat_call_state
                                   ? param({"localCallState"}, Type::LocalConnectionState)
                                   : param({"localCallState", "compoundCallState", "localConnectionState"},
                                           Type::LocalConnectionState);
      return {repeated({"crossRefIDorSnapshotData", "snapshotData"}, {"snapshotDeviceResponseInfo"},
                       {param({"connectionIdentifier"}, Type::ConnectionId), state})};
    }
    case CstaService::MakeCall:
      return {group({param({"callingDevice"}, Type::ConnectionId)})};
    case CstaService::ConferenceCall:
      // The first connection id goes to conferenceCall, the rest are used up in pairs of new and
      // old. Five ids thus give one conferenceCall and two list items.
      return {group({param({"conferenceCall"}, Type::ConnectionId)}),
              repeated({"connections"}, {"connectionListItem"},
                       {param({"newConnection"}, Type::ConnectionId), param({"oldConnection"}, Type::ConnectionId)})};
    case CstaService::TransferCall:
      return {group({param({"transferredCall"}, Type::ConnectionId)})};
    case CstaService::GetSwitchingFunctionDevices:
      return {group({param({"serviceCrossRefID"}, Type::Text)})};
    case CstaService::AnswerCall:
    case CstaService::ClearConnection:
    case CstaService::HoldCall:
    case CstaService::RetrieveCall:
    case CstaService::GenerateDigits:
      // No parameters: the name of the answer element says it all.
      return {};
    default:
      // Takes service 12 and any number without a case above, so the last table entry is the error
      // layout.
      return {group({param({}, Type::ErrorValue, "<unspecified/>")})};
  }
}

// "localConnectionInfo" with the state, then "cause": the end of most events.
list<CstaXmlParameter> state_and_cause(const char* default_state) {
  // The default differs by event, "hold" for Held and "null" for a cleared connection, while the
  // cause defaults to "normal" throughout.
  return {param({"localConnectionInfo"}, Type::LocalConnectionState, default_state),
          param({}, Type::Cause, "normal")};
}

// `first` is a copy, so appending to it leaves the caller's list alone. Its parameters stay ahead
// of those of `second`, which puts the state and cause last.
list<CstaXmlParameter> plus(list<CstaXmlParameter> first, const list<CstaXmlParameter>& second) {
  for (const CstaXmlParameter& p : second) first.push_back(p);
  return first;
}

CstaXmlLayout event_layout(int type) {
  // Shared by Delivered and Established, where it is the fourth device, after the called one.
  const CstaXmlParameter redirection = param({"lastRedirectionDevice"}, Type::RedirectionDeviceId);
  switch (type) {
    case CstaEventType::ServiceInitiated:
      return {group(plus({param({"initiatedConnection"}, Type::ConnectionId),
                          param({"initiatingDevice"}, Type::DeviceId)},
                         state_and_cause("initiated")))};
    case CstaEventType::Originated:
      return {group(plus({param({"originatedConnection"}, Type::ConnectionId),
                          param({"callingDevice"}, Type::DeviceId), param({"calledDevice"}, Type::DeviceId)},
                         state_and_cause("connected")))};
    // Devices are consumed as alerting, calling, called, last redirection. Established has the
    // same order with the answering device first.
    case CstaEventType::Delivered:
      return {group(plus({param({"connection"}, Type::ConnectionId), param({"alertingDevice"}, Type::DeviceId),
                          param({"callingDevice"}, Type::DeviceId), param({"calledDevice"}, Type::DeviceId),
                          redirection},
                         state_and_cause("connected")))};
    case CstaEventType::Established:
      return {group(plus({param({"establishedConnection"}, Type::ConnectionId),
                          param({"answeringDevice"}, Type::DeviceId), param({"callingDevice"}, Type::DeviceId),
                          param({"calledDevice"}, Type::DeviceId), redirection},
                         state_and_cause("connected")))};
    case CstaEventType::Failed:
      return {group(plus({param({"failedConnection"}, Type::ConnectionId), param({"failingDevice"}, Type::DeviceId),
                          param({"callingDevice"}, Type::DeviceId), param({"calledDevice"}, Type::DeviceId)},
                         state_and_cause("fail")))};
    case CstaEventType::ConnectionCleared:
      return {group(plus({param({"droppedConnection"}, Type::ConnectionId), param({"releasingDevice"}, Type::DeviceId)},
                         state_and_cause("null")))};
    case CstaEventType::Held:
      return {group(plus({param({"heldConnection"}, Type::ConnectionId), param({"holdingDevice"}, Type::DeviceId)},
                         state_and_cause("hold")))};
    case CstaEventType::Retrieved:
      return {group(plus({param({"retrievedConnection"}, Type::ConnectionId),
                          param({"retrievingDevice"}, Type::DeviceId)},
                         state_and_cause("connected")))};
    // The first two connection ids are the old calls, those after them go in pairs to the list
    // items. State and cause need a group of their own because they follow the repeated part.
    case CstaEventType::Conferenced:
      return {group({param({"primaryOldCall"}, Type::ConnectionId), param({"secondaryOldCall"}, Type::ConnectionId),
                     param({"conferencingDevice"}, Type::DeviceId)}),
              repeated({"conferenceConnections"}, {"connectionListItem"},
                       {param({"newConnection"}, Type::ConnectionId), param({"oldConnection"}, Type::ConnectionId)}),
              group(state_and_cause("connected"))};
    case CstaEventType::Transferred: {
      // Filled by hand because repeated() would set repeat to -1. This group has paths but no
      // parameters.
      CstaXmlGroup connections;
      connections.outer_path = path_of({"transferredConnections"});
      connections.item_path = path_of({"connectionListItem"});
      return {group({param({"primaryOldCall"}, Type::ConnectionId), param({"secondaryOldCall"}, Type::ConnectionId),
                     param({"transferringDevice"}, Type::DeviceId), param({"transferredToDevice"}, Type::DeviceId)}),
              connections, group(state_and_cause("null"))};
    }
    // Has no state and cause at its end, unlike the other events.
    case CstaEventType::DigitsGenerated:
      return {group({param({"connection"}, Type::ConnectionId), param({"digitGeneratedList"}, Type::Text)})};
    default:
      return {};
  }
}

xml_tree document_root(const str& name) {
  xml_tree root(name, str());
  root.SetAttribute(str("xmlns"), str(kCstaEd5Namespace));
  return root;
}

}  // namespace

// The position in the table is the service number, so the entries must stay in numeric order. The
// tables are built on the first call and live until the program ends, which lets callers keep the
// reference.
const CstaXmlLayout& ServiceResponseLayout(int service, bool flat_call_state) {
  static const CstaXmlLayout kLayouts[] = {
      answer_layout(0, false), answer_layout(1, false), answer_layout(2, false), answer_layout(3, false),
      answer_layout(4, false), answer_layout(5, false), answer_layout(6, false), answer_layout(7, false),
      answer_layout(8, false), answer_layout(9, false), answer_layout(10, false), answer_layout(11, false),
      answer_layout(12, false)};
  static const CstaXmlLayout kFlatSnapshot = answer_layout(CstaService::SnapshotDevice, true);
  // The table holds the nested form of SnapshotDevice, so the flat one has to be picked before the
  // lookup.
  if (service == CstaService::SnapshotDevice && flat_call_state) return kFlatSnapshot;
  // Keeps the index inside the 13 entries: -1 and 40 both become 12, the error layout.
  if (service < 0 || service > CstaService::ServiceUnknown) service = CstaService::ServiceUnknown;
  return kLayouts[service];
}

// Indexed by event type like the service table. A type out of range, say 15, becomes 11, whose
// layout is empty.
const CstaXmlLayout& EventLayout(int type) {
  static const CstaXmlLayout kLayouts[] = {event_layout(0), event_layout(1), event_layout(2), event_layout(3),
                                           event_layout(4), event_layout(5), event_layout(6), event_layout(7),
                                           event_layout(8), event_layout(9), event_layout(10), event_layout(11)};
  if (type < 0 || type > CstaEventType::None) type = CstaEventType::None;
  return kLayouts[type];
}

xml_tree GenerateServiceAnswer(int service, const CstaServiceData& result, const csta_legacy& legacy) {
  // A failed result changes the service number itself, so the element name and the layout below
  // both turn into those of the error answer.
  if (service < 0 || service > CstaService::ServiceUnknown || result.failed()) service = CstaService::ServiceUnknown;
  const str name = service == CstaService::ServiceUnknown
                       ? str("CSTAErrorCode")
                       : csta_enum_name(CstaEnumTable::ServiceType, service) + str("Response");
  if (log_get_level() >= 9) log_printf(9, LOG_MOD_CSTA, "Generating service answer '%s'\n", name.c_str());
  xml_tree root = document_root(name);
  CstaXmlValues values(result.states, result.connections, result.devices);
  values.cause = result.cause;
  // Set for service answers; GenerateEvent leaves it at its default.
  values.use_reason = true;
  values.system_status = result.system_status;
  values.error_category = result.error_category;
  values.error_value = result.error_value;
  // Fills root in place. The level-one legacy setting selects the flat call state, which changes
  // the SnapshotDevice answer alone.
  ApplyLayout(ServiceResponseLayout(service, legacy.is_one()), values, root);
  if (result.extra_xml.empty()) return root;
  // The extra text may hold several elements, so it is parsed into a nameless tree and placed
  // beside the answer, not inside it.
  xml_tree extra;
  extra.SetInnerXml(result.extra_xml);
  xml_tree fragment;
  fragment.AddChild(root);
  fragment.AddChild(extra);
  return fragment;
}

str GenerateEvent(const CstaEventData& event, const csta_legacy& legacy) {
  // None is refused along with the numbers out of range, so the name lookup below sees 0 to 10.
  if (event.type < 0 || event.type >= CstaEventType::None) return str();
  xml_tree root = document_root(csta_event_name(event.type, legacy.level()) + str("Event"));
  // Added ahead of the layout's elements so that it comes first in the document; the layouts do
  // not contain it.
  root.AddChild(xml_tree(str("monitorCrossRefID"), event.monitor_cross_ref_id));
  // An event has a single state, wrapped in a list because the values take the same lists as a
  // service answer.
  CstaXmlValues values(list<int>{event.state}, event.connections, event.devices);
  values.cause = event.cause;
  return ApplyLayout(EventLayout(event.type), values, root);
}

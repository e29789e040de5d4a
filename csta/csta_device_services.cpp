// The CSTA services that do not act on a call: RequestSystemStatus,
// MonitorStart, SnapshotDevice and GetSwitchingFunctionDevices.

#include "csta/call_control.h"
#include "csta/csta_answers.h"
#include "csta/csta_monitors.h"
#include "csta/csta_services.h"
#include "xml/xml_tree.h"

namespace {

// One snapshotDeviceResponseInfo: the call's connection and state.
void add_connection_with_state(const CallControl::CallDevice& call, const str& call_id, CstaServiceData& result) {
  csta_add_connection(call.device, call_id, result);
  result.states.push_back(csta_local_state(call.state));
}

// The device's calls that have no CSTA ids yet get one common id: the
// connected ones from the first up to the first in another state.
void join_new_connected_calls(const list<unsigned>& channels, csta_call_context& c) {
  if (!connection_id_for(c.connection_ids, channels.front(), false).empty()) return;
  list<unsigned> connected;
  for (unsigned channel : channels) {
    CallControl::CallDevice call;
    call.call_id = static_cast<int>(channel);
    if (c.call_control.get_call_device(call, false) != CallControl::Ok || call.state != CallControl::Connected) break;
    connected.push_back(channel);
  }
  if (!connected.empty()) make_connection_id(c.connection_ids, connected);
}

}  // namespace

void csta_request_system_status(const CstaServiceData&, CstaServiceData& result) {
  result.reset();
  result.system_status = 5;  // normal
}

void csta_monitor_start(const CstaServiceData& request, csta_reply_sink* reply, const str& reply_context,
                        IdentityDevices& devices, csta_monitor_table& monitors, CstaServiceData& result) {
  csta_check_parameter_counts(request, result, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  if (result.failed()) return;
  const str& device = request.devices.front();
  bool known = false;
  for (const str& own : devices.identity_device_list())
    if (devices.same_device_address(device, own)) known = true;
  if (!known) return result.fail(CstaCategory::Operation, CstaOperationError::InvalidCallingDeviceID);
  str id;
  switch (monitors.add(reply, reply_context, device, id)) {
    case csta_monitor_table::add_result::added:
      result.devices.push_back(id);
      return;
    case csta_monitor_table::add_result::no_reply:
      // Events could never reach the application.
      return result.fail(CstaCategory::Operation, CstaOperationError::ServiceNotSupported);
    case csta_monitor_table::add_result::full:
      return result.fail(CstaCategory::SystemResourceAvailability, CstaSystemError::OverallMonitorLimitExceeded);
  }
}

void csta_snapshot_device(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  result.reset();
  for (const str& device : request.devices) {
    list<unsigned> channels;
    c.call_control.calls_of_device(device, channels);
    if (channels.empty()) continue;
    join_new_connected_calls(channels, c);
    for (const str& id : connection_ids_for(c.connection_ids, channels)) {
      CallControl::CallDevice call;
      call.call_id = static_cast<int>(connection_numbers_of(c.connection_ids, id).front());
      const CallControl::Result read = c.call_control.get_call_device(call, false);
      if (read != CallControl::Ok) return csta_error_from_call_result(read, result);
      add_connection_with_state(call, id, result);
    }
  }
}

str csta_switching_function_devices(const str& service_cross_ref_id, const list<str>& devices) {
  xml_tree root(str("SwitchingFunctionDevices"), str());
  root.SetAttribute(str("xmlns"), str(kCstaEd5Namespace));
  root.AddChild(xml_tree(str("serviceCrossRefID"), service_cross_ref_id));
  root.AddChild(xml_tree(str("lastSegment"), str("true")));
  xml_tree list_element(str("deviceList"), str());
  for (const str& device : devices) {
    xml_tree entry(str("device"), str());
    entry.AddChild(xml_tree(str("deviceID"), device));
    list_element.AddChild(entry);
  }
  root.AddChild(list_element);
  return root.ToString(true);
}

void csta_get_switching_function_devices(const CstaServiceData& request, csta_reply_sink* reply,
                                         const str& reply_context, IdentityDevices& devices,
                                         CstaServiceData& result) {
  csta_check_parameter_counts(request, result, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  if (result.failed()) return;
  const str id = "GSFD" + str(csta_next_service_cross_ref(), 0);
  const str document = csta_switching_function_devices(id, devices.identity_device_list());
  if (reply != nullptr) {
    reply->send_csta(reply_context, document);
  } else {
    // The answer carries the list after its own element.
    result.extra_xml = xml_tree(document, true).ToString(false);
  }
  result.devices.push_back(id);
}

// The CSTA services that act on calls, and the frame every service starts
// with: the result reset, the request's list sizes checked, CallControl
// results turned into CSTA errors.

#include "core/log.h"
#include "csta/call_control.h"
#include "csta/csta_services.h"

namespace {

using Result = CallControl::Result;

// The channels of a connection, narrowed by its device when asked.
list<unsigned> channels_of(const CstaConnectionId& connection, csta_call_context& c, bool narrow) {
  // A copy of the registry's list, so narrowing it does not change the registry. An unknown
  // connection id gives an empty list, as does a device that matches none of the calls; the
  // services answer both with NoSuchCall.
  list<unsigned> channels = connection_numbers_of(c.connection_ids, connection.call_id);
  if (narrow) c.call_control.keep_calls_of_device(connection.device_id, channels);
  return channels;
}

// Neither this nor device() tests the index: the count check of the service must have passed
// first.
const CstaConnectionId& connection(const CstaServiceData& request, int index) { return *request.connections.at(index); }
const str& device(const CstaServiceData& request, int index) { return *request.devices.at(index); }

// The frame of the services whose request holds connections only.
bool checked(const CstaServiceData& request, CstaServiceData& result, int devices_max, int connections, int cause) {
  // `connections` is both minimum and maximum, so the count must match exactly, while devices are
  // optional up to devices_max. States, a system status and an error are not accepted.
  csta_check_parameter_counts(request, result, 0, devices_max, connections, connections, 0, 0, cause, 0, 0);
  return !result.failed();
}

// The one channel a transfer partner stands for: its channels, narrowed by
// its device only when there are several. -1 with the error set.
int transfer_channel(const CstaConnectionId& connection, csta_call_context& c, CstaServiceData& result) {
  // With "7|9" and a device that fits call 9 alone, the result is 9. A single channel is taken
  // without looking at the device.
  list<unsigned> channels = connection_numbers_of(c.connection_ids, connection.call_id);
  if (channels.count() >= 2) c.call_control.keep_calls_of_device(connection.device_id, channels);
  if (channels.empty()) {
    csta_error_from_call_result(CallControl::NoSuchCall, result);
    return -1;
  }
  // The device fits several calls, so there is no telling which one to transfer.
  if (channels.count() >= 2) {
    csta_error_from_call_result(CallControl::WrongState, result);
    return -1;
  }
  return static_cast<int>(channels.front());
}

}  // namespace

// --- the frame ----------------------------------------------------------------------

bool csta_check_count(int min, int max, int actual, CstaServiceData& result) {
  // A negative bound means no limit on that side. Too few gives Generic, too many
  // ParameterNotSupported: with bounds 1 and 2, a count of 0 fails the first way and 3 the second.
  if (min >= 0 && actual < min) {
    result.fail(CstaCategory::Operation, CstaOperationError::Generic);
    return false;
  }
  if (max >= 0 && actual > max) {
    result.fail(CstaCategory::Operation, CstaOperationError::ParameterNotSupported);
    return false;
  }
  return true;
}

void csta_check_parameter_counts(const CstaServiceData& request, CstaServiceData& result, int devices_min,
                                 int devices_max, int connections_min, int connections_max, int states_min,
                                 int states_max, int cause, int system_status, int error) {
  // Clears the answer before anything is read from the request, so the two must be separate
  // objects. Services rely on this reset when they test failed() afterwards.
  result.reset();
  // The first check that fails decides the error, since each one returns at once: states, then
  // connections, then devices.
  if (!csta_check_count(states_min, states_max, request.states.count(), result)) return;
  if (!csta_check_count(connections_min, connections_max, request.connections.count(), result)) return;
  if (!csta_check_count(devices_min, devices_max, request.devices.count(), result)) return;
  // Presence is checked as a count of 0 or 1. A `cause` of 0 forbids one, 1 demands one and -1
  // accepts either; with 0, a request that has a cause counts 1 and fails as
  // ParameterNotSupported.
  if (!csta_check_count(cause, cause, request.cause < CstaCause::None ? 1 : 0, result)) return;
  if (!csta_check_count(system_status, system_status, request.system_status < 9 ? 1 : 0, result)) return;
  csta_check_count(error, error, request.failed() ? 1 : 0, result);
}

// Ok leaves the result as it is, so a service can end by passing on whatever code CallControl gave
// it.
void csta_error_from_call_result(int code, CstaServiceData& result) {
  switch (code) {
    case CallControl::Ok:
      return;
    case CallControl::NoChannel:
      return result.fail(CstaCategory::SystemResourceAvailability, CstaSystemError::ResourceBusy);
    case CallControl::UnknownDevice:
      return result.fail(CstaCategory::Operation, CstaOperationError::InvalidCallingDeviceID);
    case CallControl::NotSameDevice:
      return result.fail(CstaCategory::Operation, CstaOperationError::NotSameDevice);
    case CallControl::Refused:
      // The GUI did not do it: no success for the application.
      return result.fail(CstaCategory::Operation, CstaOperationError::RequestIncompatibleWithObject);
    case CallControl::NetworkDown:
      return result.fail(CstaCategory::SystemResourceAvailability, CstaSystemError::NetworkOutOfService);
    case CallControl::NoSuchCall:
      return result.fail(CstaCategory::Operation, CstaOperationError::InvalidCallID);
    case CallControl::WrongState:
      return result.fail(CstaCategory::StateIncompatibility, CstaStateError::InvalidConnectionState);
    case CallControl::EmptyNumber:
      return result.fail(CstaCategory::Operation, CstaOperationError::InvalidParameterValue);
    default:
      return result.fail(CstaCategory::Operation, CstaOperationError::Generic);
  }
}

void csta_add_connection(const str& device, const str& call_id, CstaServiceData& result) {
  result.connections.push_back(CstaConnectionId{device, call_id});
}

// --- the call services ----------------------------------------------------------------

void csta_make_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  // Any reason is accepted: the phone has no use for it.
  csta_check_parameter_counts(request, result, 2, 3, 0, 0, 0, 0, -1, 0, 0);
  if (result.failed()) return;
  // Device 0 is the caller and device 1 the number. The caller may be empty, and then the GUI
  // picks the identity.
  const str& calling = device(request, 0);
  const bool prompt = request.devices.back().equals("prompt", 6);
  int channel = 0;
  const Result made = c.call_control.make_call(calling, device(request, 1), prompt, channel);
  // Leaves before a connection id is created, so a failed call adds no entry to the registry.
  if (made != CallControl::Ok) return csta_error_from_call_result(made, result);
  CallControl::CallDevice call;
  call.call_id = channel;
  const str call_id = connection_id_for(c.connection_ids, static_cast<unsigned>(channel), true);
  // Reads the device back from the call, because the request may have named none. If the call is
  // already gone, the device from the request is reported.
  csta_add_connection(c.call_control.get_call_device(call, true) == CallControl::Ok ? call.device : calling, call_id,
                      result);
}

void csta_answer_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  if (!checked(request, result, 0, 1, 0)) return;
  const list<unsigned> channels = channels_of(connection(request, 0), c, false);
  if (channels.empty()) return csta_error_from_call_result(CallControl::NoSuchCall, result);
  // A ringing call is answered on its own, so of several channels under one id the first is taken.
  csta_error_from_call_result(c.call_control.answer_call(static_cast<int>(channels.front())), result);
}

void csta_clear_connection(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  if (!checked(request, result, 0, 1, -1)) return;
  // Narrowing lets one leg of a conference be dropped: for "7|9" with the far end of 9 as device,
  // call 9 is ended and 7 stays.
  const list<unsigned> channels = channels_of(connection(request, 0), c, true);
  // The cause has no effect on the clearing; a value from 1 to 113 other than NormalClearing is
  // merely logged.
  if (request.cause >= 1 && request.cause <= 113 && request.cause != CstaCause::NormalClearing &&
      log_get_level() >= 5)
    log_printf(5, LOG_MOD_CSTA, "ignoring event-cause (%d) at in clear connection service\n", request.cause);
  if (channels.empty()) return csta_error_from_call_result(CallControl::NoSuchCall, result);
  csta_error_from_call_result(c.call_control.clear_connections(channels), result);
}

void csta_hold_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  if (!checked(request, result, 1, 1, 0)) return;
  const list<unsigned> channels = channels_of(connection(request, 0), c, true);
  if (channels.empty()) return csta_error_from_call_result(CallControl::NoSuchCall, result);
  csta_error_from_call_result(c.call_control.hold_call(channels, 0), result);
}

void csta_retrieve_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  if (!checked(request, result, 0, 1, 0)) return;
  const list<unsigned> channels = channels_of(connection(request, 0), c, true);
  if (channels.empty()) return csta_error_from_call_result(CallControl::NoSuchCall, result);
  // The channels go over together, not one by one, because retrieving them as a group is what
  // makes them a conference again.
  csta_error_from_call_result(c.call_control.retrieve_call(channels), result);
}

void csta_conference_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  if (!checked(request, result, 0, 2, 0)) return;
  // Connection 0 is the held side and connection 1 the active one; both must yield a channel
  // before anything is changed. Held 7 and active 9 become 9, 7 in `joined`.
  list<unsigned> joined = channels_of(connection(request, 0), c, true);
  if (joined.empty()) return csta_error_from_call_result(CallControl::NoSuchCall, result);
  list<unsigned> active = channels_of(connection(request, 1), c, true);
  if (active.empty()) return csta_error_from_call_result(CallControl::NoSuchCall, result);
  // The active channels go before the last held one: (active, held) for one each.
  for (unsigned channel : active) joined.insert(joined.rbegin(), channel);

  // Devices and old ids are collected before the calls are joined: joining may change the
  // channels, and make_connection_id takes the call ids out of their old entries. A failure in
  // this loop leaves the calls as they were.
  list<CallControl::CallInfo> infos;
  list<str> old_ids;
  for (unsigned channel : joined) {
    CallControl::CallInfo& info = *infos.push_back(CallControl::CallInfo());
    info.call_id = static_cast<int>(channel);
    const Result read = c.call_control.get_call_info(info, true);
    if (read != CallControl::Ok) return csta_error_from_call_result(read, result);
    old_ids.push_back(connection_id_for(c.connection_ids, channel, true));
  }
  const Result joined_up = c.call_control.conference_calls(joined);
  if (joined_up != CallControl::Ok) return csta_error_from_call_result(joined_up, result);

  str conference = connection_id_for(c.connection_ids, joined.front(), true);
  // If the first call still has its old id, nothing has given the conference one yet, so a new one
  // is made: calls 9 and 7 get "9|7". An id that has already changed is kept.
  if (conference == old_ids.front()) conference = make_connection_id(c.connection_ids, joined);
  const str& local = infos.front().device;
  // The order follows the ConferenceCall layout: first the conference itself, then pairs of new
  // and old id, beginning with this phone's own.
  csta_add_connection(local, conference, result);
  csta_add_connection(local, conference, result);
  csta_add_connection(local, old_ids.front(), result);
  // At legacy level one this phone gets a second pair, for the last of the old calls.
  if (c.legacy.is_one()) {
    csta_add_connection(local, conference, result);
    csta_add_connection(local, old_ids.back(), result);
  }
  // Both lists were filled in the same loop, so they have equal length and the iterator keeps
  // step. For 9 and 7 this adds the far ends with "9|7" and "9", then "9|7" and "7".
  auto old_id = old_ids.begin();
  for (const CallControl::CallInfo& info : infos) {
    csta_add_connection(info.remote_device, conference, result);
    csta_add_connection(info.remote_device, *old_id, result);
    ++old_id;
  }
}

void csta_transfer_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  if (!checked(request, result, 0, 2, 0)) return;
  const int held = transfer_channel(connection(request, 0), c, result);
  // transfer_channel has already put the error into the result.
  if (held < 0) return;
  const int active = transfer_channel(connection(request, 1), c, result);
  if (active < 0) return;
  // Read before the transfer, after which the channel may no longer exist. The outcome is ignored:
  // without the call, the answer has an empty device.
  CallControl::CallInfo info;
  info.call_id = active;
  (void)c.call_control.get_call_info(info, true);
  const Result transferred = c.call_control.transfer_calls(held, active);
  if (transferred != CallControl::Ok) return csta_error_from_call_result(transferred, result);
  // The far end of the held call now talks to the active call's far end, on
  // the call the active call's id names.
  csta_add_connection(info.remote_device, connection(request, 1).call_id, result);
}

void csta_generate_digits(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result) {
  // The device list carries other things here: entry 0 holds the digits, the optional entry 1 the
  // digit mode.
  csta_check_parameter_counts(request, result, 1, 2, 1, 1, 0, 0, 0, 0, 0);
  if (result.failed()) return;
  if (request.devices.count() == 2) {
    const str& mode = device(request, 1);
    if (!mode.empty() && mode != "DTMF")
      return result.fail(CstaCategory::Operation, CstaOperationError::DigitModeOutOfRange);
  }
  // Not narrowed, since the devices of this request are not device addresses.
  const list<unsigned> channels = channels_of(connection(request, 0), c, false);
  if (channels.empty()) return csta_error_from_call_result(CallControl::NoSuchCall, result);
  csta_error_from_call_result(c.call_control.send_digits(device(request, 0), channels), result);
}

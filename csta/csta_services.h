#pragma once
// The CSTA services, as the request entry runs them: each takes the parsed
// request and writes its outcome into `result`, whose error fields tell a
// failure. Call ids are ids of the connection-id list; the services turn
// them into the phone's channel ids and back.

#include "core/list.h"
#include "core/str.h"
#include "csta/connection_ids.h"
#include "csta/csta_names.h"
#include "csta/csta_request.h"

class CallControl;
class IdentityDevices;
class csta_monitor_table;
class csta_reply_sink;

// Everything the call services act on.
struct csta_call_context {
  CallControl& call_control;
  connection_id_registry& connection_ids;
  csta_legacy legacy;
};

// --- the frame of every service ---------------------------------------------------
// Resets the result, then checks the request's list sizes (a negative limit
// is no limit) and whether a cause, a system status and an error are
// present (0 or 1; negative: either); the first failure is set in result.
void csta_check_parameter_counts(const CstaServiceData& request, CstaServiceData& result, int devices_min,
                                 int devices_max, int connections_min, int connections_max, int states_min,
                                 int states_max, int cause, int system_status, int error);
// One limit: operation generic below min, parameterNotSupported above max.
bool csta_check_count(int min, int max, int actual, CstaServiceData& result);
// The CSTA error of a CallControl result (nothing for Ok).
void csta_error_from_call_result(int code, CstaServiceData& result);
void csta_add_connection(const str& device, const str& call_id, CstaServiceData& result);

// --- call services -----------------------------------------------------------------
void csta_make_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
void csta_answer_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
void csta_clear_connection(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
void csta_hold_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
void csta_retrieve_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
void csta_conference_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
void csta_transfer_call(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
void csta_generate_digits(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);

// --- device, monitor and system services ----------------------------------------------
void csta_request_system_status(const CstaServiceData& request, CstaServiceData& result);
// Starts a monitor on one of the phone's devices in the table.
void csta_monitor_start(const CstaServiceData& request, csta_reply_sink* reply, const str& reply_context,
                        IdentityDevices& devices, csta_monitor_table& monitors, CstaServiceData& result);
void csta_snapshot_device(const CstaServiceData& request, csta_call_context& c, CstaServiceData& result);
// With a reply sink the device list is sent through it at once; without,
// it follows the answer element.
void csta_get_switching_function_devices(const CstaServiceData& request, csta_reply_sink* reply,
                                         const str& reply_context, IdentityDevices& devices,
                                         CstaServiceData& result);
// The SwitchingFunctionDevices document (with its XML declaration).
str csta_switching_function_devices(const str& service_cross_ref_id, const list<str>& devices);

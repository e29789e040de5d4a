#pragma once
// The monitors of the CSTA server: each reports the events of one of the
// phone's devices to the application that started it, through the reply
// sink and context that came with its MonitorStart request. A monitor ends
// when the SIP dialog it was started on ends.
//
// The table belongs to the phone object: a rebuilt phone has a new SIP
// stack whose dialogs are numbered anew, so no monitor outlives the dialog
// it names. The monitorCrossRefIDs count on over the whole process, so an
// application never meets an id twice.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class CallControl;

// How texts the phone sends on its own (events, the device list) reach the
// application: SIP sends each in an INFO on the dialog the context numbers.
class csta_reply_sink {
 public:
  virtual ~csta_reply_sink() = default;
  virtual void send_csta(const str& reply_context, const str& xml_text) = 0;
};

struct csta_monitor_details {
  csta_reply_sink* reply = nullptr;  // not owned; lives as long as the phone object
  str reply_context;                 // for SIP the dialog's connection number in decimal
  str device;                        // the monitored device as the request named it
};

class csta_monitor_table {
 public:
  // Monitors at the most, over all applications.
  static constexpr int kMaxMonitors = 32;

  enum class add_result { added, no_reply, full };

  csta_monitor_table() = default;
  csta_monitor_table(const csta_monitor_table&) = delete;
  csta_monitor_table& operator=(const csta_monitor_table&) = delete;

  // Starts a monitor and puts its new monitorCrossRefID into `id`. A
  // request that brought no way to send events (no_reply), or one past the
  // limit (full), starts none and leaves `id` alone.
  [[nodiscard]] add_result add(csta_reply_sink* reply, const str& reply_context, const str& device, str& id);
  // False when there is no monitor of that id.
  bool remove(const str& id);
  // Removes every monitor started with that context; how many went.
  int remove_context(const str& reply_context);
  // The ids of the monitors of the device (CallControl::same_device), in
  // key order.
  list<str> monitors_of_device(const CallControl& call_control, const str& device) const;
  const csta_monitor_details* find(const str& id) const { return monitors_.find(id); }
  int count() const { return monitors_.count(); }
  bool empty() const { return monitors_.empty(); }
  void clear() { monitors_.clear(); }

 private:
  smap<str, csta_monitor_details> monitors_;
};

// The process-wide counters: the next monitorCrossRefID (43 first) and the
// next service cross-reference number of GetSwitchingFunctionDevices (4711
// first). They are never reset, also not when the phone object is rebuilt.
int csta_next_monitor_cross_ref();
int csta_next_service_cross_ref();

/*
 * Receives CSTA requests as text, runs the matching service and returns the answer, and passes
 * phone events on to the event reporting. handle_request looks inside an optional SOAP envelope,
 * answer_of checks trust, parses and checks the disabled flag in that order, run_service
 * dispatches, and soap_answer wraps the answer again if the request came wrapped. Services and
 * event callbacks share the connection id registry and the monitor table. Whenever that table may
 * have become empty or non-empty, sync_monitor_subscriptions has to run, since two of the four
 * event subscriptions exist only while there are monitors.
 */
#include "csta/csta_monitor.h"

#include "core/log.h"
#include "csta/call_control.h"
#include "csta/csta_answers.h"
#include "csta/csta_services.h"
#include "csta/event_monitor.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "xml/soap.h"
#include "xml/xml_tree.h"

namespace {

// Given with the DialogStateChanged subscription, which is why on_dialog_state does not look at
// its value argument.
constexpr int kDialogTerminated = 5;

bool is_element(const xml_tree& item) {
  // Nodes that are not elements show an empty name or one starting with '?' or '!'. The test for
  // empty has to come before name[0] is read.
  const str& name = item.GetTagName();
  return item.IsValid() && !name.empty() && name[0] != '?' && name[0] != '!';
}

// The first element of the envelope's Body; null when it holds none.
xml_tree* body_element(soap_xml& envelope) {
  for (auto it = envelope.BodyBegin(); it.valid(); ++it)
    if (is_element(*it)) return &*it;
  return nullptr;
}

// The default namespace of an answer element becomes the declaration of
// the "csta" prefix.
void declare_csta_prefix(xml_tree& element) {
  // The scan can stop at the first plain xmlns, as an element declares it at most once.
  for (auto it = element.AttributesBeginMutable(); it.valid(); ++it) {
    if (it->name == "xmlns") {
      it->name = "xmlns:csta";
      return;
    }
  }
}

// The answer as it travels in a SOAP body: the envelope's version, copies
// of the request's header elements, every element prefixed "csta", an
// error answer as the fault "CSTA Error".
str soap_answer(soap_xml& request_envelope, xml_tree& answer) {
  soap_xml envelope(request_envelope.GetVersion());
  for (auto it = request_envelope.HeaderBegin(); it.valid(); ++it)
    if (is_element(*it)) envelope.AddHeader(*it);
  answer.AddNamespacePrefix(str("csta"), str(), true, true, false, false);
  // An empty root name marks a fragment: answer elements without a common parent, each with its
  // own namespace declaration to rename.
  const bool fragment = answer.GetTagName().empty();
  if (fragment) {
    for (xml_tree& child : answer.GetChildList())
      if (is_element(child)) declare_csta_prefix(child);
  } else {
    declare_csta_prefix(answer);
  }
  // Compared without the prefix, as the tree already carries "csta" here. A fragment has no name
  // to compare and goes into the Body.
  if (!fragment && answer.GetName(false) == "CSTAErrorCode")
    envelope.AddFault(soap_xml::kClient, str("CSTA Error"), answer);
  else
    envelope.AddBody(answer);
  return envelope.ToString(true);
}

}  // namespace

CstaMonitor::CstaMonitor(CallControl& call_control, EventMonitor& event_monitor, IdentityDevices& identity_devices,
                         settings& store)
    : call_control_(call_control), event_monitor_(event_monitor), identity_devices_(identity_devices), store_(store) {
  // These two stay for the whole life of the object, with or without monitors, so the reporting
  // also hears of calls that begin before the first monitor.
  event_monitor_.Subscribe(EventMonitor::CallStateChanged, -1, &CstaMonitor::on_call_state, this, str());
  event_monitor_.Subscribe(EventMonitor::CallAction, -1, &CstaMonitor::on_call_action, this, str());
}

CstaMonitor::~CstaMonitor() {
  event_monitor_.Unsubscribe(EventMonitor::CallStateChanged, -1, &CstaMonitor::on_call_state, this, str());
  event_monitor_.Unsubscribe(EventMonitor::CallAction, -1, &CstaMonitor::on_call_action, this, str());
  // Emptying the table is what makes the sync drop the two subscriptions that depend on monitors;
  // otherwise their callbacks would keep a pointer to a destroyed object.
  monitors_.clear();
  sync_monitor_subscriptions();
}

// Read from the store on each call, so a changed setting applies from the next request or event.
csta_legacy CstaMonitor::legacy() { return csta_legacy{store_.get_value(sid::csta_legacy_control)}; }

str CstaMonitor::handle_request(const str& text, csta_reply_sink* reply, const str& reply_context,
                                csta_trust trust) {
  xml_tree document(text, true);
  soap_xml envelope(document);
  // A text that is no SOAP envelope is taken as the request element itself and answered without
  // wrapping.
  if (!envelope.IsValid()) return answer_of(document, reply, reply_context, trust).ToString(true);
  xml_tree* element = body_element(envelope);
  xml_tree empty_request;  // a Body without a request: no service
  xml_tree answer = answer_of(element != nullptr ? *element : empty_request, reply, reply_context, trust);
  return soap_answer(envelope, answer);
}

// The answer element (or fragment) of one request element.
xml_tree CstaMonitor::answer_of(xml_tree& element, csta_reply_sink* reply, const str& reply_context,
                                csta_trust trust) {
  // Refused requests are answered from `request`; `result` is filled only by run_service.
  CstaServiceData request;
  CstaServiceData result;
  // The request's own prefix goes; names with other prefixes keep theirs.
  const str prefix = element.GetNamespacePrefix();
  if (!prefix.empty()) element.ChangeNamespacePrefix(str(), prefix, true);

  // Comes before the service parsing, so an untrusted request is refused without its service or
  // parameters being looked at.
  if (trust != csta_trust::trusted) {
    if (log_get_level() >= 5) log_printf(5, LOG_MOD_CSTA, "CSTA Request denied cause its source is not trusted\n");
    request.fail(CstaCategory::Operation, CstaOperationError::SecurityViolation);
    return GenerateServiceAnswer(CstaService::ServiceUnknown, request, legacy());
  }
  const int service = csta_parse_service_request(element, request);
  if (disabled_) {
    if (log_get_level() >= 6) log_printf(6, LOG_MOD_CSTA, "CSTA Request denied cause disabled via setting\n");
    return GenerateServiceAnswer(CstaService::ServiceUnknown, request, legacy());
  }
  if (service < 0 || service >= CstaService::ServiceUnknown)
    return GenerateServiceAnswer(CstaService::ServiceUnknown, request, legacy());
  run_service(service, request, reply, reply_context, result);
  // The service may have started the first monitor. Syncing before the answer is built means its
  // events are watched by the time the application learns the monitor's id.
  sync_monitor_subscriptions();
  return GenerateServiceAnswer(service, result, legacy());
}

void CstaMonitor::run_service(int service, const CstaServiceData& request, csta_reply_sink* reply,
                              const str& reply_context, CstaServiceData& result) {
  // What the call services share. The two services that send texts later take the reply sink and
  // its context instead.
  csta_call_context c{call_control_, connection_ids, legacy()};
  switch (service) {
    case CstaService::RequestSystemStatus:
      return csta_request_system_status(request, result);
    case CstaService::MonitorStart:
      return csta_monitor_start(request, reply, reply_context, identity_devices_, monitors_, result);
    case CstaService::SnapshotDevice:
      return csta_snapshot_device(request, c, result);
    case CstaService::MakeCall:
      return csta_make_call(request, c, result);
    case CstaService::AnswerCall:
      return csta_answer_call(request, c, result);
    case CstaService::ClearConnection:
      return csta_clear_connection(request, c, result);
    case CstaService::HoldCall:
      return csta_hold_call(request, c, result);
    case CstaService::RetrieveCall:
      return csta_retrieve_call(request, c, result);
    case CstaService::ConferenceCall:
      return csta_conference_call(request, c, result);
    case CstaService::TransferCall:
      return csta_transfer_call(request, c, result);
    case CstaService::GenerateDigits:
      return csta_generate_digits(request, c, result);
    case CstaService::GetSwitchingFunctionDevices:
      return csta_get_switching_function_devices(request, reply, reply_context, identity_devices_, result);
    // A service number in range but without a case is still answered, with an operation error.
    default:
      return result.fail(CstaCategory::Operation, CstaOperationError::ServiceNotSupported);
  }
}

void CstaMonitor::sync_monitor_subscriptions() {
  const bool want = !monitors_.empty();
  // Acts only when the table turns empty or non-empty. A second monitor finds both sides true and
  // returns, so nothing is subscribed twice and monitoring_started runs once per monitored period.
  if (want == watching_monitor_events_) return;
  watching_monitor_events_ = want;
  if (want) events_.monitoring_started();
  event_monitor_.SetSubscription(want, EventMonitor::DialogStateChanged, kDialogTerminated,
                                 &CstaMonitor::on_dialog_state, this, str());
  event_monitor_.SetSubscription(want, EventMonitor::NumberEntryStarted, 0, &CstaMonitor::on_number_entry, this,
                                 str());
}

// The event monitor calls back through a plain function, so the object arrives as the untyped
// pointer given at subscription.
void CstaMonitor::on_call_state(void* self, int value, const str& argument, const str&) {
  CstaMonitor& m = *static_cast<CstaMonitor*>(self);
  m.events_.on_call_state_changed(value, argument, m.legacy());
}

void CstaMonitor::on_call_action(void* self, int value, const str& argument, const str&) {
  CstaMonitor& m = *static_cast<CstaMonitor*>(self);
  m.events_.on_call_action(value, argument, m.legacy());
}

// A SIP dialog ended: every monitor started on it goes.
void CstaMonitor::on_dialog_state(void* self, int, const str& argument, const str&) {
  CstaMonitor& m = *static_cast<CstaMonitor*>(self);
  // The argument is compared with the stored reply contexts, so both must write a dialog's number
  // the same way. If nothing was removed, the table cannot have become empty.
  if (m.monitors_.remove_context(argument) > 0) m.sync_monitor_subscriptions();
}

void CstaMonitor::on_number_entry(void* self, int, const str&, const str&) {
  CstaMonitor& m = *static_cast<CstaMonitor*>(self);
  m.events_.on_number_entry_started(m.legacy());
}

/*
 * Translates between the numbers the CSTA code works with and the names that stand in the XML. In
 * each string table a name's position is its value, and the last entry is a sentinel for unknown.
 * kTables collects the tables under their table number, and EnumStringConverter serves both
 * directions on it, the sign of the value choosing which. The other lookup functions wrap it and
 * settle negative values, invalid tables and one event name that depends on the legacy level.
 * csta_local_state stands apart and maps call states by a switch.
 */
#include "csta/csta_names.h"

#include "core/log.h"

namespace {

// Values 0 to 6 are states and 7 is the sentinel. The layout engine takes only 0 to 6 from a
// record, so the name at 7 does not reach a document that way.
const char* const kLocalConnectionState[] = {"null", "initiated", "alerting", "connected",
                                             "hold", "queued",    "fail",     "maxLocalConnectionState"};

// In an error answer these become element names, with the error's own name as content. The
// sentinel at 8 equals the "no error" value that CstaXmlValues starts with.
const char* const kErrorCategory[] = {"operation",
                                      "security",
                                      "stateIncompatibility",
                                      "systemResourceAvailibility",
                                      "subscribedResourceAvailability",
                                      "performanceManagement",
                                      "privateData",
                                      "privateErrorCode",
                                      "unspecified"};

// Positions 0 to 113 are causes; the sentinel at 114 is the same 114 that means no cause in
// CstaXmlValues. A name inserted in the middle shifts all later ones: put before "busy", it would
// make 14 mean something else.
const char* const kEventCause[] = {
    "aCDBusy", "aCDForward", "aCDSaturated", "activation", "activeParticipation", "alertTimeExpired", "alternate",
    "autoWork", "babble", "badAttribute", "badGrammar", "badURI", "badVoice", "blocked", "busy", "busyOverflow",
    "calendarOverflow", "callBack", "callCancelled", "callForward", "callForwardImmediate", "callForwardBusy",
    "callForwardNoAnswer", "callNotAnswered", "callPickup", "campOn", "campOnTrunks", "capacityOverflow",
    "characterCountReached", "conference", "consultation", "destDetected", "destNotObtainable", "destOutOfOrder",
    "distributed", "distributionDelay", "doNotDisturb", "dTMFDigitDetected", "duplicateDTMF", "durationExceeded",
    "earlyStop", "emptyQueue", "endOfMessageDetected", "enteringDistribution", "forcedPause", "forcedTransition",
    "incompatibleDestination", "interdigitTimeout", "intrude", "invalidAccountCode", "invalidConnection",
    "invalidConnectionState", "invalidNumberFormat", "joinCall", "keyOperation", "keyOperationInUse", "lockout",
    "maintenance", "makeCall", "makeConnection", "makePredictiveCall", "maxTimeout", "messageDurationExceeded",
    "messageSizeExceeded", "multipleAlerting", "multipleQueuing", "networkCongestion", "networkDialling",
    "networkNotObtainable", "networkOutOfOrder", "networkSignal", "newCall", "nextMessage", "noAvailableAgents",
    "normal", "normalClearing", "noAudioSaved", "noQueue", "noRule", "noSpeechDetected",
    "notAvailableBearerService", "notSupportedBearerService", "numberChanged", "numberUnallocated", "outOfGrammar",
    "overflow", "override", "park", "pathReplacement", "queueCleared", "queueTimeOverflow", "recall", "recallBusy",
    "recallForwarded", "recallNoAnswer", "recallResourcesNotAvailable", "redirected", "remainsInQueue",
    "reorderTone", "reserved", "resourcesNotAvailable", "selectedTrunkBusy", "silentParticipation",
    "singleStepConference", "singleStepTransfer", "speechDetected", "suspend", "switchingFunctionTerminated",
    "terminationCharacterReceived", "timeout", "transfer", "trunksBusy", "unauthorisedBearerService",
    "unknownOverflow", "maxEventCause"};

// csta_event_name tests for type 9, so "Transferred" has to keep its position. The last event is
// DigitsGenerated at 10.
const char* const kEventType[] = {"ServiceInitiated", "Originated", "Delivered",       "Established",
                                  "Failed",           "ConnectionCleared", "Held",     "Retrieved",
                                  "Conferenced",      "Transferred",       "DigitsGenerated", "MaxEventType"};

// Values 0 to 192 are errors and 193 is the sentinel. The names start in lower case, unlike those
// of the other five error tables, and are written into the XML exactly as they stand here.
const char* const kOperationError[] = {
    "generic", "atLeastOneConditionalParameterNotProvided", "featureAlreadySet", "invalidMsgID",
    "invalidParameterValue", "invalidAccountCode", "invalidAgentGroup", "invalidAgentIdentifier",
    "invalidAgentPassword", "invalidAgentState", "invalidAlertTime", "invalidAllocationState", "invalidAuthCode",
    "invalidAutoAnswer", "invalidBitRate", "invalidButtonIdentifier", "invalidCallType", "invalidConnectionRate",
    "invalidConsultPurpose", "invalidCorrelatorData", "invalidCrossRefID", "invalidDelayTolerance",
    "invalidDestination", "invalidDestinationDetect", "invalidDoNotDisturb", "invalidEscapeCrossRefID",
    "invalidFeature", "invalidFile", "invalidFlowDirection", "invalidForwardingDestination",
    "invalidForwardingFlag", "invalidForwardingType", "invalidHookswitchType", "invalidHookswitchComponent",
    "invalidLampMode", "invalidLampID", "invalidMessageWaitingSetting", "invalidMicrophoneGain",
    "invalidMicrophoneMute", "invalidMonitorCrossRefID", "invalidMonitorFilter", "invalidMonitorObject",
    "invalidMonitorType", "invalidNumberOFChannels", "invalidParticipationType", "invalidRemainRetry",
    "invalidRingCount", "invalidRingPattern", "invalidRingVolume", "invalidRouteingAlgorithm",
    "invalidRouteingCrossRefID", "invalidRouteRegistrationCrossRefID", "invalidSpeakerVolume",
    "invalidSpeakerMute", "invalidSwitchingSubdomainCharsType", "invalidObjectType", "invalidActiveCallObject",
    "invalidCalledDeviceObjectType", "invalidCallingDeviceObjectType", "invalidCallToBePickedUpObjectType",
    "invalidCallToDivertObjectType", "invalidCallToParkObjectType", "invalidDestinationDeviceObject",
    "invalidHeldCallObject", "invalidMonitorObjectType", "invalidParkToObjectType", "messageIDRequired",
    "notDifferentDevices", "notSameDevice", "objectNotKnown", "invalidCallID", "invalidActiveCallID",
    "invalidHeldCallID", "invalidConnectionID", "invalidActiveConnectionID", "invalidHeldConnectionID",
    "invalidDeviceID", "invalidActiveDeviceID", "invalidCalledDeviceID", "invalidCallingDeviceID",
    "invalidCallToParkDeviceID", "invalidDestinationDeviceID", "invalidDivertingDeviceID", "invalidHeldDeviceID",
    "invalidParkToDeviceID", "invalidPickUpDeviceID", "parameterNotSupported", "accountCodeNotSupported",
    "agentGroupNotSupported", "agentPasswordNotSupported", "agentStateNotSupported", "alertTimeNotSupported",
    "allocationNotSupported", "authorisationCodeNotSupported", "autoAnswerNotSupported", "bitRateNotSupported",
    "buttonNotSupported", "callTypeNotSupported", "charactersToSendNotSupported", "connectionRateNotSupported",
    "connectionReservationNotSupported", "consultPurposeNotSupported", "correlatorDataNotSupported",
    "delayToleranceNotSupported", "destinationDetectNotSupported", "digitModeNotSupported",
    "errorValueNotSupported", "flowDirectionNotSupported", "forwardingDestinationNotSupported",
    "lampNotSupported", "monitorTypeNotSupported", "numberOfChannelsNotSupported", "parameterTypeNotSupported",
    "priorityNotSupported", "privateDataNotSupported", "pulseDurationNotSupported", "pulseRateNotSupported",
    "remainRetryNotSupported", "ringCountNotSupported", "routeUsedNotSupported", "securityNotSupported",
    "swSubdomainCCIETypeNotSupported", "toneDurationNotSupported", "sysStatRegIDNotSupported",
    "userDataNotSupported", "privilegeViolationSpecifiedDevice", "privilegeViolationActiveDevice",
    "privilegeViolationCalledDevice", "privilegeViolationCallingDevice", "privilegeViolationCallToParkDevice",
    "privilegeViolationDestinationDevice", "privilegeViolationOnDivertingDevice", "privilegeViolationHeldDevice",
    "privilegeViolationOnParkToDevice", "privilegeViolationPickUpDevice", "routeingTimerExpired",
    "requestIncompatibleWithObject", "requestIncompatibleWithConnection",
    "requestIncompatibleWithActiveConnection", "requestIncompatibleWithHeldConnection",
    "requestIncompatibleWithDevice", "requestIncompatibleWithCalledDevice", "requestIncompatibleWithCallingDevice",
    "requestIncompatibleWithSubjectDevice", "requestIncompatibleWithActiveDevice",
    "requestIncompatibleWithCallToParkDevice", "requestIncompatibleWithDestinationDevice",
    "requestIncompatibleWithDivertingDevice", "requestIncompatibleWithHeldDevice", "requestIncompatibleWithMedia",
    "requestIncompatibleWithParkToDevice", "requestIncompatibleWithPickupDevice", "serviceNotSupported",
    "securityViolation", "valueOutOfRange", "agentStateOutOfRange", "alertTimeOutOfRange", "allocationOutOfRange",
    "autoAnswerOutOfRange", "bitRateOutOfRange", "callTypeOutOfRange", "connectionRateOutOfRange",
    "connectionReservoationOutOfRange", "consultPurposeOutOfRange", "correlatorDataOutOfRange",
    "delayToleranceOutOfRange", "destinationDetectOutOfRange", "digitModeOutOfRange", "doNotDisturbOutOfRange",
    "flowDirectionOutOfRange", "forwardingFlagOutOfRange", "forwardingTypeOutOfRange",
    "hookswitchComponentOutOfRange", "hookswitchTypeOutOfRange", "lampModeOutOfRange",
    "messageWaitingSettingOutOfRange", "micGainOutOfRange", "micMuteOutOfRange", "monitorTypeOutOfRange",
    "numberOfChannelsOutOfRange", "participationTypeOutOfRange", "pulseDurationOutOfRange",
    "pulseRateOutOfRange", "ringCountOutOfRange", "ringPatternOutOfRange", "ringVolumnOutOfRange",
    "routeingAlgorithmOutOfRange", "speakerMuteOutOfRange", "speakerVolumeOutOfRange",
    "switchingCcittTypeOutOfRange", "systemStatusOutOfRange", "toneCharacterOutOfRange",
    "toneDurationOutOfRange", "maxOperationError"};

// Two errors, 0 and 1, then the sentinel. "Generic" also opens the security, state, subscription
// and system tables, so a name says little without its error category.
const char* const kPerformanceError[] = {"Generic", "PerformanceLimitExceeded", "MaxPerforrmanceError"};

// Values 0 to 3 are errors and 4 is the sentinel.
const char* const kSecurityError[] = {"Generic", "SequenceNumberViolated", "TimeStampViolated",
                                      "SecurityInfoViolated", "MaxSecurityError"};

// Twelve services at 0 to 11. A text that is not listed converts to 12, the position of
// ServiceUnknown.
const char* const kServiceType[] = {"RequestSystemStatus", "MonitorStart",   "SnapshotDevice",
                                    "MakeCall",            "AnswerCall",     "ClearConnection",
                                    "HoldCall",            "RetrieveCall",   "ConferenceCall",
                                    "TransferCall",        "GenerateDigits", "GetSwitchingFunctionDevices",
                                    "ServiceUnknown"};

// Values 0 to 27 are errors, for example 16 NoActiveCall and 21 NoHeldCall; 28 is the sentinel.
const char* const kStateError[] = {"Generic",
                                   "InvalidObjectState",
                                   "InvalidDeviceState",
                                   "ConnectedCallExists",
                                   "InvalidActiveDeviceState",
                                   "InvalidCalledDeviceState",
                                   "InvalidCallingDeviceState",
                                   "InvalidCallToParkDeviceState",
                                   "InvalidDestinationDeviceState",
                                   "InvalidDivertingDeviceState",
                                   "InvalidHeldDeviceState",
                                   "InvalidParkToDeviceState",
                                   "InvalidConnectionState",
                                   "InvalidActiveConnectionState",
                                   "InvalidConnectionIDForActiveCall",
                                   "InvalidHeldConnectionState",
                                   "NoActiveCall",
                                   "NoCallToAnswer",
                                   "NoCallToClear",
                                   "NoCallToComplete",
                                   "NoConnectionToClear",
                                   "NoHeldCall",
                                   "IncorrectMsgState",
                                   "BeginningOfMsg",
                                   "EndOfMsg",
                                   "MsgSuspended",
                                   "NotAbleToPlay",
                                   "NotAbleToResume",
                                   "MaxStateError"};

// A new error has to go before the last entry, because the sentinel is found by being last; it
// would then move from 5 to 6.
const char* const kSubscribeError[] = {"Generic",
                                       "ObjectMonitorLimitExceeded",
                                       "TrunkLimitExceeded",
                                       "OutstandingReqLimitExceeded",
                                       "ObjectRegistrationLimitExceeded",
                                       "MaxSubscribeError"};

// Values 0 to 30 are errors. A larger number is lowered to 31 and shows as MaxSystemError, so the
// lookup does not read past the array.
const char* const kSystemError[] = {"Generic",
                                    "ResourceBusy",
                                    "InternalResourceBusy",
                                    "ClassifierBusy",
                                    "NoMediaChannelsAvailable",
                                    "ChannelsInUseForBridgedDevices",
                                    "ChannelsInUseForData",
                                    "ToneDetectorBusy",
                                    "ToneGeneratorBusy",
                                    "NetworkBusy",
                                    "ResourceOutOfService",
                                    "DeviceOutOfService",
                                    "ActiveDeviceOutOfService",
                                    "CalledDeviceOutOfService",
                                    "CallingDeviceOutOfService",
                                    "CallToParkDeviceOutOfService",
                                    "DestinationDeviceOutOfService",
                                    "DivertingDeviceOutOfService",
                                    "HeldDeviceOutOfService",
                                    "ParkToDeviceOutOfService",
                                    "PickupDeviceOutOfService",
                                    "NetworkOutOfService",
                                    "OtherResourceOutOfService",
                                    "ResourceLimitExceeded",
                                    "OverallMonitorLimitExceeded",
                                    "ConferenceMemberLimitExceeded",
                                    "RegistrationLimitExceeded",
                                    "ConferenceResourceCannotBeSatisfied",
                                    "MaxDevicesExceeded",
                                    "StartTimeOutOfRange",
                                    "DurationExceeded",
                                    "MaxSystemError"};

// Nine statuses, 0 to 8. The layout engine compares with a literal 9 and uses 9 for none, so a
// status added here means changing those places too.
const char* const kSystemStatus[] = {"disabled",        "partiallyDisabled", "enabled",
                                     "initializing",    "messagesLost",      "normal",
                                     "overloadImminent", "overloadReached",  "overloadRelieved",
                                     "MaxSystemStatus"};

// A bare pointer forgets the array's length, so the two travel together. The names are not owned;
// they point at the static arrays above.
struct name_table {
  const char* const* names;
  int count;  // the sentinel is names[count - 1]
};

// Takes the array by reference so that N is deduced from it and cannot disagree with the table.
template <int N>
constexpr name_table table_of(const char* const (&names)[N]) {
  return name_table{names, N};
}

// Each table holds its largest value plus one names.
static_assert(sizeof kLocalConnectionState / sizeof(char*) == 8);
// These checks pin the number of names. A dropped string, or a forgotten comma that joins two
// literals into one, stops the build; two swapped names go unnoticed.
static_assert(sizeof kErrorCategory / sizeof(char*) == 9);
static_assert(sizeof kEventCause / sizeof(char*) == 115);
static_assert(sizeof kEventType / sizeof(char*) == 12);
static_assert(sizeof kOperationError / sizeof(char*) == 194);
static_assert(sizeof kPerformanceError / sizeof(char*) == 3);
static_assert(sizeof kSecurityError / sizeof(char*) == 5);
static_assert(sizeof kServiceType / sizeof(char*) == 13);
static_assert(sizeof kStateError / sizeof(char*) == 29);
static_assert(sizeof kSubscribeError / sizeof(char*) == 6);
static_assert(sizeof kSystemError / sizeof(char*) == 32);
static_assert(sizeof kSystemStatus / sizeof(char*) == 10);

// The order must follow CstaEnumTable, whose value is the index. Too many entries do not compile;
// too few would leave a table with null names and a count of 0.
constexpr name_table kTables[kCstaEnumTables] = {
    table_of(kLocalConnectionState), table_of(kErrorCategory), table_of(kEventCause),
    table_of(kEventType),            table_of(kOperationError), table_of(kPerformanceError),
    table_of(kSecurityError),        table_of(kServiceType),    table_of(kStateError),
    table_of(kSubscribeError),       table_of(kSystemError),    table_of(kSystemStatus)};

// Guards the indexing of kTables, as table numbers arrive as plain ints.
bool valid_table(int table) { return table >= 0 && table < kCstaEnumTables; }

}  // namespace

// Works in two directions. A value of 0 or more is looked up, its name goes into `text` and 0 is
// returned; a negative value makes `text` the input and its position the result. For the local
// connection states, 4 puts "hold" into `text`, while -1 with "hold" returns 4. Callers must know
// which direction they asked for, as 0 is also the position of the first name.
int EnumStringConverter(int value, str& text, int table) {
  if (!valid_table(table)) {
    if (log_get_level() >= 7) log_printf(7, LOG_MOD_CSTA, "EnumStringConverter() was called with invalid type\n");
    // Overwrites `text` in both directions, so a name passed in is lost. The -1 cannot be mistaken
    // for a position.
    text = "unknown";
    return -1;
  }
  const name_table& t = kTables[table];
  const int sentinel = t.count - 1;
  if (value >= 0) {
    // The sentinel itself is accepted silently; anything larger is logged and lowered. For the
    // connection states 9 becomes 7, "maxLocalConnectionState".
    if (value > sentinel) {
      if (log_get_level() >= 7)
        log_printf(7, LOG_MOD_CSTA, "EnumStringConverter() had to fix out-of-bound enum value\n");
      value = sentinel;
    }
    text = t.names[value];
    return 0;
  }
  // The sentinel's own name is left out of the comparison: a text that spells it is logged as
  // unrecognised and still yields the sentinel's number.
  for (int i = 0; i < sentinel; ++i)
    if (text == t.names[i]) return i;
  if (log_get_level() >= 5) log_printf(5, LOG_MOD_CSTA, "found unrecognizable keyword '%s' in xml\n", text.c_str());
  // An unknown name gives no negative result; callers recognise it by comparing with
  // csta_enum_sentinel.
  return sentinel;
}

int EnumStringConverter(const str& text, int table) {
  // The converter takes a writable reference and replaces the text when the table is invalid, so
  // the caller's constant string needs a copy.
  str copy = text;
  return EnumStringConverter(-1, copy, table);
}

// Overload resolution picks this one for a writable string, which then does become "unknown" when
// the table is invalid.
int EnumStringConverter(str& text, int table) { return EnumStringConverter(-1, text, table); }

str csta_enum_name(int table, int value) {
  str text;
  // A negative value would switch the converter to looking up the empty text, so the sentinel
  // replaces it: -1 for the system status becomes 9, "MaxSystemStatus". An invalid table has no
  // sentinel; 0 is passed on instead and the result is "unknown".
  if (valid_table(table) && value < 0) value = kTables[table].count - 1;
  EnumStringConverter(value < 0 ? 0 : value, text, table);
  return text;
}

// For event causes this is 114. The -1 for an invalid table equals what the converter returns for
// one, so a comparison of the two reads as unknown there as well.
int csta_enum_sentinel(int table) { return valid_table(table) ? kTables[table].count - 1 : -1; }

str csta_event_name(int type, int legacy_level) {
  // Type 9 is the position of "Transferred" in the event table. From legacy level 3 up it is
  // written with a single r; the other types ignore the level.
  if (type == 9 && legacy_level >= 3) return str("Transfered");
  return csta_enum_name(CstaEnumTable::EventType, type);
}

// Adding 1 to the state would not do. States 0 to 3 do map to the CSTA states one position further
// on, but 4 becomes Fail and skips "queued", which no call state maps to. Other numbers, negative
// ones included, count as Null.
int csta_local_state(int connection_state) {
  switch (connection_state) {
    case 0:
      return CstaState::Initiated;
    case 1:
      return CstaState::Alerting;
    case 2:
      return CstaState::Connected;
    case 3:
      return CstaState::Hold;
    case 4:
      return CstaState::Fail;
    default:
      return CstaState::Null;
  }
}

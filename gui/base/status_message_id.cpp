#include "gui/base/status_message_id.h"

namespace {

const char* const kNames[StatusMessageId::kEnd] = {
    "PhoneHasFirmwareUpdate",
    "FirmwareUpdateFailed",
    "PhoneWantsToUpdate",
    "EthernetUnplugged",
    "PhoneWantsReboot",
    "PhoneHasDisabledSipStack",
    "PhoneHasVpnError",
    "PhoneHasLowMemory",
    "PhoneRefusedHugeXcapSync",
    "CurrentIdentityIsNotRegistered",
    "Identity01IsNotRegistered",
    "Identity02IsNotRegistered",
    "Identity03IsNotRegistered",
    "Identity04IsNotRegistered",
    "Identity05IsNotRegistered",
    "Identity06IsNotRegistered",
    "Identity07IsNotRegistered",
    "Identity08IsNotRegistered",
    "Identity09IsNotRegistered",
    "Identity10IsNotRegistered",
    "Identity11IsNotRegistered",
    "Identity12IsNotRegistered",
    "PhoneIsWaitingForCallCompletion",
    "PhoneKnowsCallCanBeCompleted",
    "CurrentIdentityForewardsWhenBusy",
    "CurrentIdentityForewardsAfterTimeout",
    "CurrentIdentityForewardsAlways",
    "CurrentIdentityIsDnd",
    "PhoneWaitsOnNtpServer",
    "PhoneCannotReachNtpServer",
    "PhoneHasNoHttpPassword",
    "PhoneHasNoAdminPassword",
    "PhoneIsLocked",
    "PhoneHasIncomingPublicAnnouncement",
    "CurrentIdentityHasTextMessages",
    "CurrentIdentityHasVoiceMessages",
    "PhoneHasTextMessages",
    "PhoneHasVoiceMessages",
    "PhoneHasMissedCalls",
    "ServerMessageToBeShownDirectly",
    "DfksFailed",
    "IPv4Conflict",
    "PhoneProvisioningStarting",
    "PhoneProvisioningInProgress",
    "PhoneProvisioningFailed",
    "Identity01ExtendedRegInfo",
    "Identity02ExtendedRegInfo",
    "Identity03ExtendedRegInfo",
    "Identity04ExtendedRegInfo",
    "Identity05ExtendedRegInfo",
    "Identity06ExtendedRegInfo",
    "Identity07ExtendedRegInfo",
    "Identity08ExtendedRegInfo",
    "Identity09ExtendedRegInfo",
    "Identity10ExtendedRegInfo",
    "Identity11ExtendedRegInfo",
    "Identity12ExtendedRegInfo",
    "MaxStatusMessageId",
};

}  // namespace

str StatusMessageId::Separator() { return "::"; }
str StatusMessageId::TypeName() { return "StatusMessageId"; }
str StatusMessageId::Namespace() { return str(); }
str StatusMessageId::QualifiedTypeName() { return "StatusMessageId"; }

str StatusMessageId::ToString(int value) {
  if (value < 0 || value >= kEnd) return str();
  return kNames[value];
}

str StatusMessageId::ToQualifiedString(int value) {
  if (value < 0 || value >= kEnd) return str();
  return QualifiedTypeName() + Separator() + kNames[value];
}

int StatusMessageId::FromString(const str& name) {
  if (name.empty()) return kEnd;
  for (int v = 0; v < kEnd; ++v)
    if (name == kNames[v]) return v;
  return kEnd;
}

int StatusMessageId::FromQualifiedString(const str& name) {
  if (name.empty()) return kEnd;
  for (int v = 0; v < kEnd; ++v)
    if (name == ToQualifiedString(v)) return v;
  return kEnd;
}

int StatusMessageId::Next(int value) {
  if (value >= 0 && value < kEnd - 1) return value + 1;
  if (value == kEnd) return 0;
  return kEnd;
}

int StatusMessageId::Previous(int value) {
  if (value > 0 && value < kEnd) return value - 1;
  if (value == 0) return kEnd;
  return kEnd - 1;
}

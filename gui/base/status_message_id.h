#pragma once
// The status messages the phone can show its user. Their names are what
// the settings status_msgs_that_* list and key actions name.

#include "core/str.h"

struct StatusMessageId {
  enum Value : int {
    PhoneHasFirmwareUpdate = 0,
    FirmwareUpdateFailed = 1,
    PhoneWantsToUpdate = 2,
    EthernetUnplugged = 3,
    PhoneWantsReboot = 4,
    PhoneHasDisabledSipStack = 5,
    PhoneHasVpnError = 6,
    PhoneHasLowMemory = 7,
    PhoneRefusedHugeXcapSync = 8,
    CurrentIdentityIsNotRegistered = 9,
    Identity01IsNotRegistered = 10,
    Identity02IsNotRegistered = 11,
    Identity03IsNotRegistered = 12,
    Identity04IsNotRegistered = 13,
    Identity05IsNotRegistered = 14,
    Identity06IsNotRegistered = 15,
    Identity07IsNotRegistered = 16,
    Identity08IsNotRegistered = 17,
    Identity09IsNotRegistered = 18,
    Identity10IsNotRegistered = 19,
    Identity11IsNotRegistered = 20,
    Identity12IsNotRegistered = 21,
    PhoneIsWaitingForCallCompletion = 22,
    PhoneKnowsCallCanBeCompleted = 23,
    CurrentIdentityForewardsWhenBusy = 24,
    CurrentIdentityForewardsAfterTimeout = 25,
    CurrentIdentityForewardsAlways = 26,
    CurrentIdentityIsDnd = 27,
    PhoneWaitsOnNtpServer = 28,
    PhoneCannotReachNtpServer = 29,
    PhoneHasNoHttpPassword = 30,
    PhoneHasNoAdminPassword = 31,
    PhoneIsLocked = 32,
    PhoneHasIncomingPublicAnnouncement = 33,
    CurrentIdentityHasTextMessages = 34,
    CurrentIdentityHasVoiceMessages = 35,
    PhoneHasTextMessages = 36,
    PhoneHasVoiceMessages = 37,
    PhoneHasMissedCalls = 38,
    ServerMessageToBeShownDirectly = 39,
    DfksFailed = 40,
    IPv4Conflict = 41,
    PhoneProvisioningStarting = 42,
    PhoneProvisioningInProgress = 43,
    PhoneProvisioningFailed = 44,
    Identity01ExtendedRegInfo = 45,
    Identity02ExtendedRegInfo = 46,
    Identity03ExtendedRegInfo = 47,
    Identity04ExtendedRegInfo = 48,
    Identity05ExtendedRegInfo = 49,
    Identity06ExtendedRegInfo = 50,
    Identity07ExtendedRegInfo = 51,
    Identity08ExtendedRegInfo = 52,
    Identity09ExtendedRegInfo = 53,
    Identity10ExtendedRegInfo = 54,
    Identity11ExtendedRegInfo = 55,
    Identity12ExtendedRegInfo = 56,
    MaxStatusMessageId = 57
  };
  // The end value follows the last named value and has no name.
  static constexpr int kEnd = 58;

  static str Separator();           // "::"
  static str TypeName();            // "StatusMessageId"
  static str Namespace();           // empty
  static str QualifiedTypeName();   // "StatusMessageId"
  // The name of 0..57 ("StatusMessageId::" in front for the qualified
  // form); the empty text for any other value.
  static str ToString(int value);
  static str ToQualifiedString(int value);
  // The value whose name equals the text (ASCII case ignored); End() for the
  // empty text or no match. The qualified form takes only qualified names.
  static int FromString(const str& name);
  static int FromQualifiedString(const str& name);
  // Walks 0..57 in order, End() after 57 and before 0.
  static int Next(int value);
  static int Previous(int value);
  static int First() { return Next(kEnd); }
  static int Last() { return Previous(kEnd); }
  static bool IsValid(int value) { return First() <= value && value <= Last(); }
  static int End() { return kEnd; }
};

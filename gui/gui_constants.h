#pragma once
// Constant words and records that the GUI shares with the SIP stack, the
// settings store, the phone book and the web pages. Built before main
// runs.

#include "core/list.h"
#include "core/str.h"
#include "gui/phonebook/tbook_filter.h"

// Dialog-package words (the dialog list and dialog notifications).
extern const str kDialogIdle;       // "idle"
extern const str kDialogConfirmed;  // "confirmed"
extern const str kDialogInitiator;  // "initiator"

// Phone-book group codes and number kinds.
extern const str kMemberAlias;  // "Member_Alias"
extern const str kMaster;       // "MASTER"
extern const str kNumberKindSip;
extern const str kNumberKindMobile;
extern const str kNumberKindFixed;
extern const str kNumberKindHome;
extern const str kNumberKindBusiness;


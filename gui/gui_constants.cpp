#include "gui/gui_constants.h"

const str kDialogIdle = "idle";
const str kDialogConfirmed = "confirmed";
const str kDialogInitiator = "initiator";

const str kMemberAlias = "Member_Alias";
const str kMaster = "MASTER";
const str kNumberKindSip = "sip";
const str kNumberKindMobile = "mobile";
const str kNumberKindFixed = "fixed";
const str kNumberKindHome = "home";
const str kNumberKindBusiness = "business";


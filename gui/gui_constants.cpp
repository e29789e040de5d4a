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

const tbook_filter kTbookFilterDeny = {4, "deny", 0};
const tbook_filter kTbookFilterTrue = {20, "true", 1};
const tbook_filter kTbookFilterMemberAlias = {6, "Member_Alias", 0};

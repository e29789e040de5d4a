#include "tr69/tr69.h"

#include "core/pending.h"
#include "tr69/provisioning.h"

tr69::tr69() { params.set_host(&phone_param_host()); }

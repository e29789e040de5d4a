#include "core/pending.h"
#include "tr69/tr69.h"

void tr69::request_session() { PENDING("tr69::request_session"); }

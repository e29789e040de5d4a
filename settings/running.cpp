#include "settings/settings_host.h"

namespace {
settings* running = nullptr;
}

settings* running_settings() { return running; }

running_settings_registration::running_settings_registration(settings* store) : store_(store), previous_(running) {
  running = store;
}

running_settings_registration::~running_settings_registration() {
  if (running == store_) running = previous_;
}

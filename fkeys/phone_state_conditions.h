#pragma once
// The LED conditions of the phone states.

class PhoneStateConditions {
 public:
  void Reload();
};

#pragma once
// Handlers that run only while their owner lives: web answers, the
// minibrowser, the presence model and the contact stores keep what they
// are handed beyond the object that handed it. The owner keeps the guard
// as a member; a handler made by it does nothing (and returns a default
// value) once the owner is gone.

#include <memory>

template <typename T>
class alive_guard {
 public:
  explicit alive_guard(T& owner) : self_(std::make_shared<T*>(&owner)) {}

  // f(owner, args...) while the owner lives.
  template <typename F>
  auto wrap(F f) const {
    return [alive = std::weak_ptr<T*>(self_), f](auto&&... args) {
      using result = decltype(f(**alive.lock(), args...));
      if (auto self = alive.lock()) return f(**self, args...);
      return result();
    };
  }

 private:
  std::shared_ptr<T*> self_;
};

// Runs an action on an object when the guard is made and another when its
// last reference is released; marks one unit of work (a scan) that several
// threads hold.
#pragma once

#include "refer.h"

template <class T>
class do_when_born_and_dead : public refer {
 public:
  using action = void (*)(T* obj, void* param);

  do_when_born_and_dead(T* obj, action born, action dead, void* param)
      : obj_(obj), param_(param), dead_(dead) {
    if (born) born(obj_, param_);
  }

 protected:
  ~do_when_born_and_dead() override {
    if (dead_) dead_(obj_, param_);
  }

 private:
  T* obj_;
  void* param_;
  action dead_;
};

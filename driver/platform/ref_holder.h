// An owning holder of one reference to a reference-counted object (one with
// add_ref() and release()): the reference is released when the holder goes,
// so an owner is a member or a local of this type, never a bare pointer
// whose release is left to the reader to find.
#pragma once

#include <utility>

template <class T>
class ref_holder {
 public:
  ref_holder() = default;

  // Takes over a reference the caller already holds (e.g. the first one of
  // an object it just made).
  static ref_holder adopt(T* object) {
    ref_holder holder;
    holder.object_ = object;
    return holder;
  }
  // Takes a reference of its own.
  static ref_holder share(T* object) {
    if (object) object->add_ref();
    return adopt(object);
  }

  ref_holder(const ref_holder& other) : object_(other.object_) {
    if (object_) object_->add_ref();
  }
  ref_holder(ref_holder&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // The new object is held before the old one is released.
  ref_holder& operator=(ref_holder other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ref_holder() {
    if (object_) object_->release();
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  void reset() { ref_holder().swap(*this); }
  // Hands the reference to the caller, who releases it.
  T* detach() { return std::exchange(object_, nullptr); }
  void swap(ref_holder& other) noexcept { std::swap(object_, other.object_); }

 private:
  T* object_ = nullptr;
};

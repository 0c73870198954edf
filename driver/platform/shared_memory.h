// A named memory object that marks a device as held by one process of the
// machine. The first object to take a key is its creator and writes its
// holder text ("<program>(pid: N)") into it; every later object with the same
// key, in this process or another, is not the creator and can read that
// text. The kernel lets go of the key when the creator closes or dies.
#pragma once

#include <cstdint>
#include <string>

#include "refer.h"

class shared_memory : public refer {
 public:
  shared_memory(uint64_t key, uint32_t size);

  // Creates or opens the object "scanner_0x%08x-%08x" of the key.
  void init();

  bool is_creator() const { return creator_; }
  // The object's descriptor, -1 when it could not be created or opened.
  int handle() const { return handle_; }
  uint32_t size() const { return size_; }
  // The holder text written by the creator; empty when there is none.
  std::string holder_text() const;

  // The object's name, behind an optional prefix from KX_SHM_PREFIX that
  // keeps parallel test runs apart.
  static std::string name_of(uint64_t key);

 protected:
  ~shared_memory() override;

 private:
  uint64_t key_;
  int handle_ = -1;
  bool creator_ = true;
  uint32_t size_;
};

// The exceptions of the source's TWAIN layer.
#pragma once

#include <exception>

namespace Twpp {

class Exception : public std::exception {
 public:
  const char* what() const noexcept override { return "General TWPP error."; }
};

class TypeException : public Exception {
 public:
  const char* what() const noexcept override { return "Invalid type."; }
};

// Every capability exception answers the triplet with TWCC_BADVALUE.
class CapabilityException : public Exception {
 public:
  const char* what() const noexcept override { return "Capability handling error."; }
};

class ContainerException : public CapabilityException {
 public:
  const char* what() const noexcept override { return "Unexpected container."; }
};

class DataException : public CapabilityException {
 public:
  const char* what() const noexcept override { return "No data."; }
};

}  // namespace Twpp

// The device models by name, under a lock.
#include "model_registry.h"

#include <map>
#include <mutex>

namespace kxsim {

namespace {
// Keeps a map from model name to factory and builds models from it; both statics are created on
// first use, so registrations during library load find them ready.
std::mutex& registry_lock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, model_factory>& registry() {
  static std::map<std::string, model_factory> factories;
  return factories;
}
}  // namespace

void register_model(const std::string& name, model_factory factory) {
  std::lock_guard<std::mutex> lock(registry_lock());
  // A second registration under the same name replaces the first.
  registry()[name] = std::move(factory);
}

std::unique_ptr<model> make_model(const std::string& name, const nlohmann::json& entry,
                                  std::string* error) {
  // The factory is copied out so that it runs without the lock held.
  model_factory factory;
  {
    std::lock_guard<std::mutex> lock(registry_lock());
    auto it = registry().find(name);
    if (it != registry().end()) factory = it->second;
  }
  if (!factory) {
    if (error) *error = "unknown model " + name;
    return nullptr;
  }
  return factory(entry, error);
}

}  // namespace kxsim

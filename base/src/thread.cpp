// The thread exports.
#include <pthread.h>

#include <new>

#include "KxBase.h"
#include "alt_stack.h"

struct KxThread_ {
  pthread_t handle{};
  KxThreadFunc func = nullptr;
  void* param = nullptr;
};

namespace {

// The record of the library thread running here, if any.
thread_local KxThread_* t_current = nullptr;

void* threadMain(void* arg) {
  auto* thread = static_cast<KxThread_*>(arg);
  t_current = thread;
  kxbase::AltStack altStack;
  thread->func(thread, thread->param);
  return nullptr;
}

}  // namespace

extern "C" KXBASE_API int KxBase_OpenThread(KxThreadFunc func, void* param, KxThread* thread) {
  if (!func || !thread) return KXBASE_ERR_INVALIDARG;
  // The record exists before the thread starts, so the thread may use its handle at once.
  auto* record = new (std::nothrow) KxThread_;
  if (!record) return KXBASE_ERR_FAIL;
  record->func = func;
  record->param = param;
  if (pthread_create(&record->handle, nullptr, threadMain, record) != 0) {
    delete record;
    return KXBASE_ERR_FAIL;
  }
  *thread = record;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_CloseThread(KxThread thread) {
  if (!thread) return KXBASE_ERR_INVALIDARG;
  // Joining itself would wait for ever.
  if (t_current == thread) return KXBASE_ERR_FAIL;
  if (pthread_join(thread->handle, nullptr) != 0) return KXBASE_ERR_FAIL;
  delete thread;
  return KXBASE_ERR_OK;
}

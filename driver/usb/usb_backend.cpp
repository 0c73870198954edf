// The libusb-style calls over the context, the devices and their handles.
#include "provider_select.h"
#include "usbscan_context.h"
#include "usbscan_device.h"

namespace usbscan {

int libusb_init(libusb_context** ctx) {
  if (!ctx) return LIBUSB_ERROR_INVALID_PARAM;
  *ctx = nullptr;
  int error = 0;
  std::shared_ptr<provider> p = select_provider(&error);
  // A provider that is missing without an error code still gives a failure, so 0 is returned only
  // with a context made.
  if (!p) return error ? error : LIBUSB_ERROR_OTHER;
  return libusb_init_with(std::move(p), ctx);
}

// The context takes over this reference to the provider. On a bad argument `*ctx` is not written;
// libusb_init has already set it to null for its own callers.
int libusb_init_with(std::shared_ptr<provider> p, libusb_context** ctx) {
  if (!ctx || !p) return LIBUSB_ERROR_INVALID_PARAM;
  *ctx = new usbscan_context(std::move(p));
  return 0;
}

void libusb_exit(libusb_context* ctx) { delete ctx; }

std::string backend_name(libusb_context* ctx) { return ctx ? ctx->backend()->name() : ""; }

int libusb_hotplug_register_callback(libusb_context* ctx, libusb_hotplug_callback_fn fn,
                                     void* user_data, libusb_hotplug_callback_handle* handle) {
  if (!ctx || !fn) return LIBUSB_ERROR_INVALID_PARAM;
  libusb_hotplug_callback_handle h = ctx->register_callback(fn, user_data);
  // The handle is optional, but a caller that passes null has nothing to deregister with later.
  if (handle) *handle = h;
  return 0;
}

void libusb_hotplug_deregister_callback(libusb_context* ctx,
                                        libusb_hotplug_callback_handle handle) {
  if (ctx) ctx->deregister_callback(handle);
}

int libusb_handle_events(libusb_context* ctx) {
  return ctx ? ctx->handle_events() : LIBUSB_ERROR_INVALID_PARAM;
}

// Returns its argument, null included, so a caller can take the reference and store the pointer in
// one expression.
libusb_device* libusb_ref_device(libusb_device* dev) {
  if (dev) dev->ref();
  return dev;
}

void libusb_unref_device(libusb_device* dev) {
  if (dev) dev->unref();
}

int libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  if (!dev || !desc) return LIBUSB_ERROR_INVALID_PARAM;
  *desc = dev->device_descriptor();
  return 0;
}

const libusb_config_descriptor* libusb_get_config_descriptor(libusb_device* dev, uint8_t index) {
  return dev ? dev->config(index) : nullptr;
}

int libusb_get_device_address(libusb_device* dev) { return dev ? dev->address() : -1; }

// A null device gives a default-constructed record, as there is no error code to return.
usb_device_info libusb_get_device_info(libusb_device* dev) {
  return dev ? dev->info() : usb_device_info();
}

int libusb_lock_device(libusb_device* dev, std::unique_ptr<device_lock>& out,
                       std::string& holder, std::string& where) {
  if (!dev) return LIBUSB_ERROR_INVALID_PARAM;
  return dev->lock(out, holder, where);
}

int libusb_open(libusb_device* dev, libusb_device_handle** handle) {
  // The output pointer is checked first so that it can be cleared before the device is checked: a
  // null device then leaves a null handle, not a stale one.
  if (!handle) return LIBUSB_ERROR_INVALID_PARAM;
  *handle = nullptr;
  if (!dev) return LIBUSB_ERROR_INVALID_PARAM;
  return dev->open(handle);
}

void libusb_close(libusb_device_handle* handle) {
  if (!handle) return;
  {
    // Waits for the transfers in flight.
    std::unique_lock<std::shared_mutex> guard(handle->guard);
    // A transfer that was waiting for the guard finds `io` empty afterwards and answers "no
    // device". The block ends here because the guard must be released before the handle that
    // contains it is deleted.
    handle->io.reset();
  }
  // The order matters: the device must drop its record of the handle while the handle's reference
  // still keeps the device alive, and unref() may give up the last one. After the delete no call
  // may use the handle.
  handle->dev->forget(handle);
  handle->dev->unref();
  delete handle;
}

namespace {
// Transfers on a handle whose device left answer "no device" without
// reaching the provider.
template <typename Fn>
int with_io(libusb_device_handle* handle, Fn fn) {
  if (!handle) return LIBUSB_ERROR_INVALID_PARAM;
  // Shared, so a control transfer can run while a bulk read blocks on the same handle. It is held
  // until `fn` returns, which is what makes libusb_close wait.
  std::shared_lock<std::shared_mutex> guard(handle->guard);
  // Checked only at the start: if the device leaves during the transfer, the provider's own code
  // is returned, and the next call answers "no device".
  if (!handle->io || !handle->dev->online()) return LIBUSB_ERROR_NO_DEVICE;
  return fn(*handle->io);
}
}  // namespace

int libusb_control_transfer(libusb_device_handle* handle, uint8_t request_type, uint8_t request,
                            uint16_t value, uint16_t index, uint8_t* data, uint16_t length,
                            unsigned timeout_ms) {
  return with_io(handle, [&](device_handle& io) {
    return io.control(request_type, request, value, index, data, length, timeout_ms);
  });
}

int libusb_bulk_transfer(libusb_device_handle* handle, uint8_t endpoint, uint8_t* data,
                         int length, int* transferred, unsigned timeout_ms) {
  // Starts at 0 so that a call refused by with_io reports no bytes, and gives the provider a valid
  // pointer even when the caller passed none.
  int moved = 0;
  int rc = with_io(handle, [&](device_handle& io) {
    return io.bulk(endpoint, data, length, &moved, timeout_ms);
  });
  // Written on failure too: a read that times out after 30 of 100 bytes must report those 30.
  if (transferred) *transferred = moved;
  return rc;
}

int libusb_interrupt_transfer(libusb_device_handle* handle, uint8_t endpoint, uint8_t* data,
                              int length, int* transferred, unsigned timeout_ms) {
  int moved = 0;
  int rc = with_io(handle, [&](device_handle& io) {
    return io.interrupt(endpoint, data, length, &moved, timeout_ms);
  });
  if (transferred) *transferred = moved;
  return rc;
}

// Unlike the transfers, this does not ask whether the device is online; a handle already emptied
// by libusb_close is silently skipped.
void libusb_set_timeout(libusb_device_handle* handle, unsigned timeout_ms) {
  if (!handle) return;
  std::shared_lock<std::shared_mutex> guard(handle->guard);
  if (handle->io) handle->io->set_timeout(timeout_ms);
}

}  // namespace usbscan

/* A front end written in C that knows the driver only through its public
 * header and dlopen: initialise, enumerate, open, unplug, replug, close and
 * uninitialise over the emulator, whose control socket it drives itself.
 *
 * usage: scanner_client <library> full|shipped|describe
 * Answers 0 when every step gave what the driver promises; "describe" prints
 * the description of SCANNER_ERR_INVALID_PARAMETER after initialising. */
#define _POSIX_C_SOURCE 200809L
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "kx_scanner.h"

/* Plays a C front end against the driver library, binding each driver function by name at run
   time. Events come in through on_event, which may run on another thread; it counts them under a
   mutex and wakes the main thread, which waits for a count before it checks the state that should
   follow. The full run opens a device, unplugs and replugs it through the emulator's control
   socket, and expects the same handle to work again before it closes and uninitialises. The first
   failed check ends the run with result 1. */
typedef int (*initialize_fn)(kx_scanner_event_callback);
typedef void (*uninitialize_fn)(void);
typedef int (*enum_fn)(scanner_info*, int*);
typedef int (*open_fn)(kx_scanner**, const char*);
typedef int (*close_fn)(kx_scanner*, bool);
typedef int (*status_fn)(kx_scanner*);
typedef const char* (*describe_fn)(int);

/* Guards the counters and last_handle together, so a waiter that sees a new count also sees the
   handle stored with it. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
/* These only grow, and a reconnection counts as an arrival too, so a wait for a reconnection has
   to use its own counter. */
static int arrivals, departures, reconnections, events;
static kx_scanner* last_handle;

static int on_event(kx_scanner* handle, int code, void* data, unsigned* len, void* reserved) {
  (void)len;
  (void)reserved;
  pthread_mutex_lock(&lock);
  ++events;
  if (code == SCANNER_EVENT_DEVICE_ARRIVED) {
    ++arrivals;
    if (((const device_event_info*)data)->reconnected) ++reconnections;
  } else if (code == SCANNER_EVENT_DEVICE_LEFT) {
    ++departures;
  }
  if (code == SCANNER_EVENT_DEVICE_ARRIVED || code == SCANNER_EVENT_DEVICE_LEFT)
    last_handle = handle;
  pthread_cond_broadcast(&changed);
  pthread_mutex_unlock(&lock);
  /* The manager also asks through the callback whether images may be transferred asynchronously,
     and 0 means yes. */
  return 0;
}

/* Waits until *counter reaches at least `count`, for at most 10 seconds. */
static int wait_count(int* counter, int count) {
  struct timespec until;
  /* The condition variable has default attributes and so measures against the realtime clock. The
     deadline is absolute: wake-ups for other events do not extend the wait. */
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += 10;
  int ok = 1;
  pthread_mutex_lock(&lock);
  while (*counter < count && ok)
    ok = pthread_cond_timedwait(&changed, &lock, &until) == 0;
  /* Looked at once more, because the count may be reached just as the time runs out; that still
     passes. */
  ok = *counter >= count;
  pthread_mutex_unlock(&lock);
  return ok;
}

static kx_scanner* handle_of_last_event(void) {
  pthread_mutex_lock(&lock);
  kx_scanner* h = last_handle;
  pthread_mutex_unlock(&lock);
  return h;
}

/* One command to the emulator's control socket; 1 when it answered "ok". */
static int emulator(const char* command) {
  const char* path = getenv("KX_SIM_CONTROL");
  struct sockaddr_un addr;
  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  /* The path must leave room for its terminator, or the strcpy below would run past the field. */
  if (!path || strlen(path) >= sizeof addr.sun_path) return 0;
  strcpy(addr.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  char answer[64] = {0};
  size_t got = 0;
  /* Each step runs only if the one before it worked, and a partly written command counts as a
     failure. */
  int ok = connect(fd, (struct sockaddr*)&addr, sizeof addr) == 0 &&
           write(fd, command, strlen(command)) == (ssize_t)strlen(command) &&
           write(fd, "\n", 1) == 1;
  /* Reads single bytes up to the newline, the end of the stream or 63 characters. The last byte of
     the zeroed buffer is never written, so the answer stays terminated. */
  while (ok && got < sizeof answer - 1) {
    ssize_t n = read(fd, answer + got, 1);
    if (n <= 0 || answer[got] == '\n') break;
    got += (size_t)n;
  }
  close(fd);
  return ok && strncmp(answer, "ok", 2) == 0;
}

/* Returns from the function it stands in, so it fits only functions whose result 1 means failure,
   and a failed check skips the closing and uninitialising that would follow. */
#define CHECK(cond)                                               \
  do {                                                            \
    if (!(cond)) {                                                \
      fprintf(stderr, "scanner_client:%d: %s\n", __LINE__, #cond); \
      return 1;                                                   \
    }                                                             \
  } while (0)

static int describe(void* lib) {
  initialize_fn initialize = (initialize_fn)dlsym(lib, "kx_scanner_initialize");
  uninitialize_fn uninitialize = (uninitialize_fn)dlsym(lib, "kx_scanner_uninitialize");
  describe_fn description = (describe_fn)dlsym(lib, "kx_scanner_err_description");
  CHECK(initialize && uninitialize && description);
  /* Runs without a callback; the description is asked for between initialising and uninitialising. */
  CHECK(initialize(NULL) == 0);
  printf("%s\n", description(SCANNER_ERR_INVALID_PARAMETER));
  uninitialize();
  return 0;
}

static int run(void* lib, int full) {
  initialize_fn initialize = (initialize_fn)dlsym(lib, "kx_scanner_initialize");
  uninitialize_fn uninitialize = (uninitialize_fn)dlsym(lib, "kx_scanner_uninitialize");
  enum_fn enumerate = (enum_fn)dlsym(lib, "kx_scanner_enum");
  open_fn open_device = (open_fn)dlsym(lib, "kx_scanner_open");
  close_fn close_device = (close_fn)dlsym(lib, "kx_scanner_close");
  status_fn get_status = (status_fn)dlsym(lib, "kx_scanner_get_status");
  CHECK(initialize && uninitialize && enumerate && open_device && close_device && get_status);

  CHECK(initialize(on_event) == 0);
  /* The first arrival is reported by the driver in its own time, so enumerating without this wait
     could still find an empty list. */
  CHECK(wait_count(&arrivals, 1));
  int count = 0;
  /* With no array the call answers the number of devices and the insufficient-memory status; the
     count of 1 then serves as the room for the next call. */
  CHECK(enumerate(NULL, &count) == SCANNER_ERR_INSUFFICIENT_MEMORY && count == 1);
  scanner_info info[1];
  CHECK(enumerate(info, &count) == 0 && count == 1);

  kx_scanner* h = NULL;
  /* The short run opens and closes without unplugging. Any mode word other than "describe" and
     "full" leads here. */
  if (!full) {
    CHECK(open_device(&h, info[0].name) == 0 && h != NULL);
    CHECK(close_device(h, 1) == 0);
    uninitialize();
    return 0;
  }
  CHECK(open_device(&h, info[0].name) == 0 && h != NULL);

  CHECK(emulator("unplug dev"));
  CHECK(wait_count(&departures, 1));
  /* The departure must name the open handle, which stays valid while its device is away. */
  CHECK(handle_of_last_event() == h);
  CHECK(get_status(h) == SCANNER_ERR_DEVICE_NOT_FOUND);

  CHECK(emulator("plug dev"));
  /* Waiting for another arrival would not be enough: a device that came back but could not be
     reopened counts as an arrival without the reconnected flag. */
  CHECK(wait_count(&reconnections, 1));
  CHECK(handle_of_last_event() == h);
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int status;
  /* The event may come before the object is idle and online again, so the status is polled without
     a pause. Only whole seconds are compared: from 5.9 the limit is reached at 15.0, after 9.1
     seconds. */
  do {
    status = get_status(h);
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while (status != 0 && now.tv_sec - start.tv_sec < 10);
  CHECK(status == 0);

  CHECK(close_device(h, true) == 0);
  uninitialize();

  /* Nothing listens any more. */
  pthread_mutex_lock(&lock);
  /* Taken after uninitialising, so events sent up to that point are allowed; the unplug that
     follows must not add one by the time the emulator has answered. */
  int seen = events;
  pthread_mutex_unlock(&lock);
  CHECK(emulator("unplug dev"));
  pthread_mutex_lock(&lock);
  int after = events;
  pthread_mutex_unlock(&lock);
  CHECK(after == seen);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: scanner_client <library> full|shipped|describe\n");
    return 2;
  }
  /* With immediate binding a library that lacks a symbol fails here with a message, not later in
     the middle of a run. */
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "scanner_client: %s\n", dlerror());
    return 1;
  }
  int rc = strcmp(argv[2], "describe") == 0 ? describe(lib) : run(lib, strcmp(argv[2], "full") == 0);
  /* The driver stays loaded until exit, as with a front end that binds it
   * once: its process-wide records live as long as the process. */
  if (rc == 0) fprintf(stderr, "scanner_client: ok\n");
  return rc;
}

// A program that crashes the way the main program would, leaving its dump and fault address in a folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "KxBase.h"

namespace {

// Unmapped and not null, so that the hardware, not a sanitizer, notices.
volatile int* volatile g_nowhere = reinterpret_cast<volatile int*>(8);
std::string g_folder;
std::string g_dump;
std::string g_address_file;

// Runs inside the crash handler: only async-signal-safe calls.
void on_crash(void* fault_address, void*) {
    KxBase_MakeCrashFile(g_dump.c_str());
    char text[19] = "0x";
    auto value = reinterpret_cast<uintptr_t>(fault_address);
    for (int i = 17; i >= 2; --i) {
        text[i] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    }
    const int fd = ::open(g_address_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, text, 18);
        ::close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    g_folder = argv[1];
    g_dump = g_folder + "/crash.dmp";
    g_address_file = g_folder + "/crash.txt";
    KxBase_RegisterCrashFunc(on_crash, nullptr);
    return *g_nowhere;
}

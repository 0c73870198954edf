// The FreshProbe program.
#include "fresh_probe.h"
#include "program_main.h"

// Exits with fresh_probe's result, 2 or 0, for the joined arguments.
int main(int argc, char** argv) {
    return kx::installer::fresh_probe(kx::installer::joined_arguments(argc, argv));
}

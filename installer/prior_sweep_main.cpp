// The PriorSweep program.
#include "prior_sweep.h"
#include "program_main.h"

// Exits with prior_sweep's result for the joined arguments, program name excluded.
int main(int argc, char** argv) {
    return kx::installer::prior_sweep(kx::installer::joined_arguments(argc, argv));
}

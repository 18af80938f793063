// The saturation stage's oversampled loop built a second time, eight lanes wide with AVX2 and FMA (the
// build gives this file those instructions on x86-64); the engine runs it only where the processor has them.
#define CELVANE_EIGHT_LANES 1
#include "SaturationLanes.cpp"

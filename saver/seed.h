// The saver's seed: the clock's second and the process, so that savers started together differ.
#pragma once

#include <stdint.h>

// One seed from both; two processes of the same second, or one process in two seconds, get different seeds.
uint32_t SaverSeed(uint32_t clockSeconds, uint32_t processId);

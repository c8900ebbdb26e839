#pragma once
// The capture's random positions come from the C library's generator, seeded
// with the time. Values are kept to 0..32767 on every platform, so positions
// and boundaries do not depend on the C library's RAND_MAX.

namespace capture {

void SeedRandom();  // srand(time(NULL))
int Random15();     // 0 to 32767

} // namespace capture

/*
 * Wraps std::rand and keeps its low 15 bits, so 32768 becomes 0.
 */
#include "CrtRandom.h"

#include <cstdlib>
#include <ctime>

namespace capture {

void SeedRandom()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int Random15()
{
    return std::rand() & 0x7FFF;
}

} // namespace capture

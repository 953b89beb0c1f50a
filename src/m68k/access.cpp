#include "m68k/access.h"

#include <cstdio>
#include <cstdlib>

namespace vorla::m68k::access {

// The class table admits #imm only where a handler takes the value itself, so asking for
// its address is a fault in this program, not in the emulated one.
void immediate_has_no_address()
{
    std::fputs("immediate has no address\n", stderr);
    std::abort();
}

}

#include "app/startup.h"

#include <cstdio>

namespace vorla::app {

void run(std::vector<std::string> const&)
{
    std::fputs("vorla: the window is not built yet; try --shot\n", stderr);
}

}

/*
 * Entry point: runs main_entry on the collected arguments and returns its result.
 */
#include "app/startup.h"

int main(int argc, char** argv)
{
    return vorla::app::main_entry(vorla::app::collect_args(argc, argv));
}

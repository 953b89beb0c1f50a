#pragma once

// The headless screenshot mode: runs a script against the front end and writes a PNG.

#include "core/result.h"

#include <string>
#include <vector>

namespace vorla::app {

// `arguments`: everything after "--shot". The error is the text shown after "shot failed: ".
Status<std::string> run_shot(std::vector<std::string> const& arguments);

}

// Prints a decoded definition in the source text of tools/rsc/source.h, so that the
// output of dumprsc compiles back to the same bytes.
#pragma once

#include <string>

#include "window/definitions/definition.h"

namespace cantaro::rsc {

// The module as source text: "resource NAME "REFERENCE"" followed by every record.
std::string PrintModule(const std::string& name, const std::string& reference,
                        const window::Definition& definition);

}  // namespace cantaro::rsc

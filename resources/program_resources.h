// The program's own resources, compiled into the executable from resources/ by tools/rsc:
// the window and report definitions ("DABDUMP", KRD001_RSC ... KRD009_RSC, KRD_SF_RSC),
// the pictures ("IMAGE": KRD95_GIF, KRD95S_GIF, TRUMPET_GIF) and the icons ("ICON":
// WINPYR_ICO, EXIT_ICO and the built-in set named by decimal identifier, 32512 ... 32533
// and 32640 ... 32646). The run-time message texts are registered by values/.
#pragma once

#include <span>

#include "platform/resource.h"

namespace cantaro::resources {

// The compiled-in table (static storage; valid for the life of the process).
std::span<const platform::ResourceEntry> ProgramResources();

// Registers the table with platform::RegisterResources. Call once at start-up.
void RegisterProgramResources();

}  // namespace cantaro::resources

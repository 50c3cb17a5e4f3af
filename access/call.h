// Calling a driver: every record operation reaches the driver that serves its
// declaration by operation code (vdb/driver/driver.h lists the codes).
//
// A thread file is first replaced by the calling thread's instance (thread_instance.h);
// a key operation goes to the key's file with the key (its thread instance) as first
// argument. Text arguments are pushed on the string stack by the caller before the call
// and text results are left on it. After a successful open the file is entered in the
// open-file registry, after a successful close it leaves it (open_files.h).
// Failures are posted to the error state (values/error.h); the caller reads it at once.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "access/declarations.h"

namespace cantaro::access {

// Sends `operation` with `args` to the driver of `file`. Returns the driver's value.
int32_t CallFile(int32_t operation, FileDecl* file, std::initializer_list<DriverArg> args = {});

// Sends `operation` for `key` (first argument) and `args` to the key's file.
int32_t CallKey(int32_t operation, KeyDecl* key, std::initializer_list<DriverArg> args = {});

// A key's address as a driver argument.
inline DriverArg KeyArg(KeyDecl* key) { return reinterpret_cast<DriverArg>(key); }

}  // namespace cantaro::access

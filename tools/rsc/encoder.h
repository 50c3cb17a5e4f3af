// Turns a parsed module (tools/rsc/source.h) into the bytes of a "DABDUMP" resource:
// the source reference, its NUL, then the body laid out as window/definitions/definition_format.h
// describes. Every string, use descriptor, font, pen and chain a record refers to is
// written just before that record; children follow their parent depth first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/rsc/source.h"

namespace cantaro::rsc {

// Encodes `module`. On failure returns false and sets `error` ("line N: message").
bool EncodeModule(const SourceModule& module, std::vector<uint8_t>& out, std::string& error);

// Parses and encodes in one step.
bool CompileModule(const std::string& text, std::string& name, std::vector<uint8_t>& out,
                   std::string& error);

}  // namespace cantaro::rsc

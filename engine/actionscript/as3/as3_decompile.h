// The DoABC entry point: every ABC block is parsed while its tag is read, and each trait of each of its scripts
// becomes an AS3 script item of the catalogue.
#pragma once

#include <cstddef>
#include <cstdint>

class CInputScript;

// Parses the payload of a DoABC tag (for code 82 its name string, then the ABC block; for 72 the block alone,
// as doc.m_CurrentTag tells) into a model the document owns, and registers one script item per script trait,
// numbered from 0 across the block. Returns the number of items registered.
uint32_t DecompileAbc(CInputScript& doc, const uint8_t* payload, size_t length);

// Makes DecompileAbc the parser of DoABC tags. Idempotent.
void RegisterAbcDecompiler();

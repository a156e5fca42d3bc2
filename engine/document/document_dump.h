// The values of every record of a document as stable text (see CRecordDump).
#pragma once

#include <string>

class CInputScript;

std::string DumpDocument(const CInputScript& doc);

// orvanta-language FILE: writes the program's English texts as a language file, every key once in table order
// (the file the program writes on its first start), for the Langs/ folder the program is installed with.
#include <cstdio>

#include "gui/core/globals.h"
#include "gui/core/multi_langs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvanta-language FILE\n");
    return 2;
  }
  globals::LanguageFilePath = QString::fromLocal8Bit(argv[1]);
  LanguageTable().ResetToEnglish();
  if (!WriteDefaultLanguageFile()) {
    std::fprintf(stderr, "orvanta-language: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

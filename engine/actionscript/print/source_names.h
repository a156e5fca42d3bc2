// Names from a movie as a source can spell them. A compiler or a tool may give a class or a package a name no
// identifier is (an embedded asset's class "logo_png$c69e...-1382321820", a file's own package "<#internal a.as>");
// the text prints it in a form the language reads, the same at every place it stands, and says what it was.
#pragma once

#include <string>
#include <string_view>

// The name with each character no identifier holds made '_', and a '_' before a leading digit; an identifier
// (and "") as it is.
std::string SourceName(std::string_view name);
// A package name (a.b.c, or "" for the unnamed package) as the package line gives it: one that is not a dotted
// identifier prints as the unnamed package, with a comment that says what it was.
std::string PackageLineName(const std::string& package);

// A candidate's path as the diagnostics tool shows it: converted to UTF-8, each control byte as
// its control picture, so that a path that runs back over zero bytes and line breaks stays on one
// line of output.
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

// Appends the shown form of `path` (code page 932 bytes) to `out`. A path of ASCII bytes alone,
// as most are, is copied without a conversion and without an allocation beyond `out`'s own.
void AppendDisplayPath(std::string_view path, std::string& out);

}  // namespace ravelko

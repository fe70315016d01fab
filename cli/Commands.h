#pragma once

// What marrowick-convert does, one function per kind of run, each over the
// options parsed whole. Each returns the exit status; a failure throws.

#include "cli/Options.h"

namespace marrowick {

// A price list: of INPUTs, or of a download (--fetch); of only the bonds'
// symbols with --bonds. 130 when Ctrl-C ended the download.
int RunPriceList(const Options& options);
// The report of the bonds (--bonds --report) from INPUTs or a download.
int RunReport(const Options& options);
// The plan of the bonds (--bonds --plan) from INPUTs.
int RunPlan(const Options& options);
// The tax year of the bonds (--bonds --tax-year) from INPUTs.
int RunTaxYear(const Options& options);

}  // namespace marrowick

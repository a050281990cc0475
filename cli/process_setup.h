// What quillet-convert settles about its own process before it converts
// anything. Each platform has its own file.
#pragma once

namespace quillet {

// Makes the process safe to convert in:
// - standard input, output and error that are closed are opened on the
//   null device, so that no file a conversion opens takes the place of
//   the report and has report lines written into it;
// - a reader of the report that goes away makes the report's writes fail,
//   which is reported, instead of ending the process halfway through a
//   conversion;
// - the signals that end the process remove the temporary files of the
//   conversions under way first.
// Returns false when that cannot be done; nothing may be converted then.
bool PrepareProcess();

// The most conversions at once that the process's limit of open files
// allows, so that no conversion fails for want of a file descriptor.
unsigned JobsTheOpenFileLimitAllows();

}  // namespace quillet
